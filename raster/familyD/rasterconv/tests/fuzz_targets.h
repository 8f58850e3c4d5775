#pragma once
// Fuzz entries for the three SV resource readers: each loads a test printer's model with one of its
// resources replaced by the input.

#include <cstddef>
#include <cstdint>

int FuzzSvModelDefinition(const uint8_t* data, size_t size);
int FuzzSvInkTable(const uint8_t* data, size_t size);
int FuzzSvWeave(const uint8_t* data, size_t size);

// Generation E: the weave resource (format 4) of the generation-E test printer replaced by the input.
int FuzzSvWeaveE(const uint8_t* data, size_t size);
