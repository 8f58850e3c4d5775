#pragma once
// Fuzz entries for the SV resource readers of both generations: each loads a test printer's model with
// one of its resources replaced by the input, plans a page on it and prints a small page.

#include <cstddef>
#include <cstdint>

#include "rasterconv/model.h"

class TestClient;

// The weave resource the shipped generation-E head names for mode 1.
inline constexpr uint32_t kShippedModeOneWeave = 0x201;

// The resources every entry of a generation starts from: the test printer (format 2, or format 4 for
// generation E, whose test weave also stands under the shipped head's mode-1 number).
void InstallFuzzPrinter(QomaGeneration generation, TestClient& client);

int FuzzSvModelDefinition(const uint8_t* data, size_t size);
int FuzzSvInkTable(const uint8_t* data, size_t size);
int FuzzSvWeave(const uint8_t* data, size_t size);

// Generation E: the format-4 head, ink table and weave resource.
int FuzzSvModelDefinitionE(const uint8_t* data, size_t size);
int FuzzSvInkTableE(const uint8_t* data, size_t size);
int FuzzSvWeaveE(const uint8_t* data, size_t size);
