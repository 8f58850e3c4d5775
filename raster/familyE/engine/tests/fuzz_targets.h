#pragma once
// Fuzz entries of the family-E engine's resource readers; each returns 0.

#include <cstddef>
#include <cstdint>

int FuzzFamilyESelectTable(const uint8_t* data, size_t size);
int FuzzFamilyEDotTable(const uint8_t* data, size_t size);
int FuzzFamilyEDotTablePipelineA(const uint8_t* data, size_t size);
int FuzzFamilyEScreen(const uint8_t* data, size_t size);
int FuzzFamilyECorrection(const uint8_t* data, size_t size);
int FuzzFamilyEColour(const uint8_t* data, size_t size);
int FuzzFamilyEInkTable(const uint8_t* data, size_t size);
