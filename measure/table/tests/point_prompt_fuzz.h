#pragma once
// Fuzz entry: the registration prompt formatted from any text of the plug-in's
// Localize.ini.

#include <cstddef>
#include <cstdint>

int FuzzPointPrompt(const uint8_t* data, size_t size);
