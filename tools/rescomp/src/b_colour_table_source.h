#pragma once
// Family-B colour tables: the tagged colour table of colour_table_source.h, which for family B must
// carry an "encoding" statement (the "encd" tag the family's engine requires) and one of the
// family's method-1 channel counts: 1, 4, 8 or 10 inks and spare channels.

#include <cstdint>
#include <string>
#include <vector>

bool WriteFamilyBColourTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
