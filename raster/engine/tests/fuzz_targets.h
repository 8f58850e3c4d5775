#pragma once
// Fuzz entries of the engine's readers. Each takes any bytes and must neither crash nor read beyond
// them; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzHeaderTable(const uint8_t* data, size_t size);
int FuzzUnpack(const uint8_t* data, size_t size);
int FuzzLevelTable(const uint8_t* data, size_t size);
// The lookup-table colour engine built from fixed resources with one part taken from the bytes: the
// colour table, the source profile, or the calibration file of option 560.
int FuzzColourTable(const uint8_t* data, size_t size);
int FuzzProfile(const uint8_t* data, size_t size);
int FuzzCalibrationFile(const uint8_t* data, size_t size);
// Method 0 set up with its resource list, threshold matrix or level table taken from the bytes.
int FuzzMethod0Resources(const uint8_t* data, size_t size);
// The ic_data block of the text-configured colour engine.
int FuzzIcData(const uint8_t* data, size_t size);
// The text-configured colour engine with its header table or its tagged colour table from the bytes.
int FuzzIcHeaderTable(const uint8_t* data, size_t size);
int FuzzIcColourTable(const uint8_t* data, size_t size);
// Method 2 set up with its dot table, dither matrix, calibration header or calibration tables from the
// bytes (byte 0 picks which), then its information block read back.
int FuzzMethod2Resources(const uint8_t* data, size_t size);
