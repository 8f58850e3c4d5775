#include "measure/handheld/eyeone_sdk.h"

#include <cstring>

#include "platform/module.h"

namespace {

using IntFn = int (*)();
using TriStimulusFn = int (*)(float*, int);
using SpectrumFn = int (*)(float*, int);
using DensityFn = int (*)(float*, int);
using SubstrateFn = int (*)(const float*);
using SetOptionFn = int (*)(const char*, const char*);
using GetOptionFn = const char* (*)(const char*);

// The binding: one a process, used by one thread at a time (the host before and
// after the measurement dialog, its worker while it runs).
struct Sdk {
    platform::Module library;
    IntFn isConnected = nullptr;
    IntFn keyPressed = nullptr;
    IntFn availableSamples = nullptr;
    IntFn calibrate = nullptr;
    IntFn trigger = nullptr;
    SpectrumFn getSpectrum = nullptr;
    TriStimulusFn getTriStimulus = nullptr;
    DensityFn getDensity = nullptr;
    DensityFn getDensities = nullptr;
    SubstrateFn setSubstrate = nullptr;
    SetOptionFn setOption = nullptr;
    GetOptionFn getOption = nullptr;
} gSdk;

template <typename Fn>
bool Bind(Fn& slot, const char* name) {
    slot = gSdk.library.Function<Fn>(name);
    return slot != nullptr;
}

bool BindAll() {
    bool ok = Bind(gSdk.isConnected, "I1_IsConnected");
    ok = Bind(gSdk.keyPressed, "I1_KeyPressed") && ok;
    ok = Bind(gSdk.availableSamples, "I1_GetNumberOfAvailableSamples") && ok;
    ok = Bind(gSdk.calibrate, "I1_Calibrate") && ok;
    ok = Bind(gSdk.trigger, "I1_TriggerMeasurement") && ok;
    ok = Bind(gSdk.getSpectrum, "I1_GetSpectrum") && ok;
    ok = Bind(gSdk.getTriStimulus, "I1_GetTriStimulus") && ok;
    ok = Bind(gSdk.getDensity, "I1_GetDensity") && ok;
    ok = Bind(gSdk.getDensities, "I1_GetDensities") && ok;
    ok = Bind(gSdk.setSubstrate, "I1_SetSubstrate") && ok;
    ok = Bind(gSdk.setOption, "I1_SetOption") && ok;
    ok = Bind(gSdk.getOption, "I1_GetOption") && ok;
    return ok;
}

constexpr const char* kColourOptions[][2] = {
    {"Colorimetric.Illumination", "D50"},      {"Colorimetric.Observer", "TwoDegree"},
    {"ColorSpaceDescription.Type", "CIELab"},  {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"}, {"Colorimetric.DensityFilterMode", "Auto"},
};

void SetModeOptions(const char* mode) {
    gSdk.setOption("MeasurementMode", mode);
    for (const auto& option : kColourOptions) gSdk.setOption(option[0], option[1]);
}

}  // namespace

bool EyeOneSdkLoaded() {
    return gSdk.library.IsLoaded();
}

uint8_t LoadEyeOneSdk(const char* path) {
    OXi1_Close();
    if (path == nullptr || !gSdk.library.Load(path)) return kSdkNotLoaded;
    // A library without one of the entries would be called through a null pointer.
    if (!BindAll() || gSdk.isConnected() != 0) {
        OXi1_Close();
        return kSdkNotLoaded;
    }
    const char* type = gSdk.getOption("DeviceType");
    if (type == nullptr || std::memcmp(type, "EyeOne", 7) != 0) {
        OXi1_Close();
        return kSdkWrongDevice;
    }
    SetModeOptions("ScanningReflectance");
    SetModeOptions("SingleReflectance");
    return kSdkLoaded;
}

uint8_t OXi1_Close() {
    gSdk.library.Free();
    return 0;
}

uint8_t OXi1_Calibrate() {
    if (gSdk.setOption("MeasurementMode", "ScanningReflectance") != 0) return 1;
    if (gSdk.calibrate() != 0) return 1;
    gSdk.setOption("MeasurementMode", "SingleReflectance");
    return gSdk.calibrate() != 0 ? 1 : 0;
}

uint8_t OXi1_KeyPressed() {
    switch (gSdk.keyPressed()) {
        case 0:
            return kKeyMeasure;
        case 2:
            return kKeyInstrumentError;
        case 4:
            return kKeyWait;
        default:
            return kKeyOtherError;
    }
}

uint8_t OXi1_LabScan(float* samples[], int n, int* got) {
    if (gSdk.setOption("Recognition", "yes") != 0) return 1;
    if (gSdk.trigger() != 0) return 1;
    const int available = gSdk.availableSamples();
    for (int i = 0; i < available && i < n; ++i) {
        float lab[3] = {};
        gSdk.getTriStimulus(lab, i);
        std::memcpy(samples[i], lab, sizeof lab);
    }
    if (n < available) {
        *got = n;
        return 0;
    }
    *got = available;
    return available != n ? 1 : 0;
}

uint8_t OXi1_LabSpot(float lab[3]) {
    if (gSdk.trigger() != 0) return 1;
    float sample[3] = {};
    gSdk.getTriStimulus(sample, 0);
    std::memcpy(lab, sample, sizeof sample);
    return 0;
}

uint8_t OXi1_GetInfo(char info[kInfoSlots][kInfoSlotBytes]) {
    static constexpr const char* kKeys[kInfoSlots] = {
        "Version",
        "SerialNumber",
        "PhysicalFilter",
        "Colorimetric.Illumination",
        "Colorimetric.Observer",
        "ColorSpaceDescription.Type",
        "Colorimetric.WhiteBase",
        "Colorimetric.DensityStandard"};
    for (int slot = 0; slot < kInfoSlots; ++slot) {
        const char* value = gSdk.getOption(kKeys[slot]);
        // A longer text is cut to the slot, which always keeps its terminator.
        std::memset(info[slot], 0, kInfoSlotBytes);
        if (value != nullptr) std::strncpy(info[slot], value, kInfoSlotBytes - 1);
    }
    const char* filter = std::strcmp(info[2], "2") == 0 ? "UVCut" : std::strcmp(info[2], "1") == 0 ? "no" : "unknown";
    std::memset(info[2], 0, kInfoSlotBytes);
    std::strcpy(info[2], filter);
    return 0;
}

uint8_t OXi1_SetScanMethod(int spot) {
    return gSdk.setOption("MeasurementMode", spot != 0 ? "SingleReflectance" : "ScanningReflectance") != 0 ? 1
                                                                                                          : 0;
}
