#pragma once
// The hand-held instrument through its maker's SDK library: one process-wide
// binding of the library's twelve entries, the loader that checks the instrument
// and sets its measurement options, and the seven small functions the plug-in
// exports for its measurement.

#include <cstdint>

#include "measure/core/i1_entries.h"

#define OXI1_EXPORT extern "C" __attribute__((visibility("default")))

// Loader results.
inline constexpr uint8_t kSdkLoaded = 0;
inline constexpr uint8_t kSdkNotLoaded = 1;  // library, entry point or instrument missing
inline constexpr uint8_t kSdkWrongDevice = 100;

// Loads the library at path and prepares the instrument; it is left in spot mode.
uint8_t LoadEyeOneSdk(const char* path);
// True while the library is loaded.
bool EyeOneSdkLoaded();

// Key states of OXi1_KeyPressed.
inline constexpr uint8_t kKeyMeasure = 0;
inline constexpr uint8_t kKeyWait = 1;
inline constexpr uint8_t kKeyInstrumentError = 2;
inline constexpr uint8_t kKeyOtherError = 3;

inline constexpr int kInfoSlots = kI1InfoSlots;
inline constexpr int kInfoSlotBytes = kI1InfoSlotBytes;

OXI1_EXPORT uint8_t OXi1_Close();
OXI1_EXPORT uint8_t OXi1_Calibrate();
OXI1_EXPORT uint8_t OXi1_KeyPressed();
OXI1_EXPORT uint8_t OXi1_LabScan(float* samples[], int n, int* got);
OXI1_EXPORT uint8_t OXi1_LabSpot(float lab[3]);
OXI1_EXPORT uint8_t OXi1_GetInfo(char info[kInfoSlots][kInfoSlotBytes]);
OXI1_EXPORT uint8_t OXi1_SetScanMethod(int spot);
