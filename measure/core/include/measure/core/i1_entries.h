#pragma once
// What the hand-held instrument and the scanning table share of their maker's SDK:
// the entries the seven OXi1_ functions call, and those functions' bodies over a
// binding. Each plug-in keeps its own binding and exports the functions over it.

#include <cstdint>

struct I1Entries {
    using IntFn = int (*)();
    using TriStimulusFn = int (*)(float*, int);
    using SetOptionFn = int (*)(const char*, const char*);
    using GetOptionFn = const char* (*)(const char*);

    IntFn keyPressed = nullptr;
    IntFn availableSamples = nullptr;
    IntFn calibrate = nullptr;
    IntFn trigger = nullptr;
    TriStimulusFn getTriStimulus = nullptr;
    SetOptionFn setOption = nullptr;
    GetOptionFn getOption = nullptr;
};

// The colour options both instruments are set to, in the order they are sent.
inline constexpr const char* kI1ColourOptions[][2] = {
    {"Colorimetric.Illumination", "D50"},      {"Colorimetric.Observer", "TwoDegree"},
    {"ColorSpaceDescription.Type", "CIELab"},  {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"}, {"Colorimetric.DensityFilterMode", "Auto"},
};

inline constexpr int kI1InfoSlots = 8;
inline constexpr int kI1InfoSlotBytes = 32;

uint8_t I1Calibrate(const I1Entries& sdk);
uint8_t I1KeyPressed(const I1Entries& sdk);
uint8_t I1LabScan(const I1Entries& sdk, float* samples[], int n, int* got);
uint8_t I1LabSpot(const I1Entries& sdk, float lab[3]);
uint8_t I1GetInfo(const I1Entries& sdk, char info[kI1InfoSlots][kI1InfoSlotBytes]);
uint8_t I1SetScanMethod(const I1Entries& sdk, int spot);
