#pragma once
// The key-table text block of family B's text-configured colour engine, written unchanged once it
// reads as the engine reads it. Lines of the form "@check MODE MEDIA SUBTYPE HRES VRES BITS" are
// comments to the engine; each names a job for which the table must select a row.

#include <cstdint>
#include <string>
#include <vector>

bool WriteFamilyBKeyTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
