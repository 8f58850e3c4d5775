#pragma once
// Family-B header tables: written unchanged once the engine's reader accepts them and their version is
// one the family-B colour engine reads (500 or later).

#include <cstdint>
#include <string>
#include <vector>

bool WriteFamilyBHeaderTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
