#pragma once
// Fuzz entries of family D's engine resources; each returns 0.

#include <cstddef>
#include <cstdint>

int FuzzFamilyDScreen(const uint8_t* data, size_t size);
int FuzzFamilyDScreenPhases(const uint8_t* data, size_t size);
int FuzzFamilyDDotOrder(const uint8_t* data, size_t size);
int FuzzFamilyDHeaderTable(const uint8_t* data, size_t size);
// The text-configured colour engine's readers: header table, ic_data block, option-512 id rows.
int FuzzFamilyDIcHeaderTable(const uint8_t* data, size_t size);
int FuzzFamilyDIcData(const uint8_t* data, size_t size);
int FuzzFamilyDIcRows(const uint8_t* data, size_t size);
