#pragma once
// The key-table text block of family B's text-configured colour engine, written unchanged once it
// reads as the engine reads it. Lines of the form "@check MODE MEDIA SUBTYPE HRES VRES BITS" are
// comments to the engine; each names a job for which the table must select a row.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cm_ic.h"

// A key table read under an engine's header rules: written unchanged when every "@check" job selects
// a row.
bool WriteCheckedKeyTableBlock(const CmIcHeaderRules& rules, const std::string& text, std::vector<uint8_t>* block,
                               std::string* error);
bool WriteFamilyBKeyTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
