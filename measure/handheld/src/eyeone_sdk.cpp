#include "measure/handheld/eyeone_sdk.h"

#include <cstring>

#include "measure/core/i1_entries.h"
#include "platform/module.h"

namespace {

using IntFn = int (*)();
using SpectrumFn = int (*)(float*, int);
using DensityFn = int (*)(float*, int);
using SubstrateFn = int (*)(const float*);

// The binding: one a process, used by one thread at a time (the host before and
// after the measurement dialog, its worker while it runs).
struct Sdk {
    platform::Module library;
    IntFn isConnected = nullptr;
    I1Entries entries;
    SpectrumFn getSpectrum = nullptr;
    DensityFn getDensity = nullptr;
    DensityFn getDensities = nullptr;
    SubstrateFn setSubstrate = nullptr;
} gSdk;

template <typename Fn>
bool Bind(Fn& slot, const char* name) {
    slot = gSdk.library.Function<Fn>(name);
    return slot != nullptr;
}

bool BindAll() {
    bool ok = Bind(gSdk.isConnected, "I1_IsConnected");
    ok = Bind(gSdk.entries.keyPressed, "I1_KeyPressed") && ok;
    ok = Bind(gSdk.entries.availableSamples, "I1_GetNumberOfAvailableSamples") && ok;
    ok = Bind(gSdk.entries.calibrate, "I1_Calibrate") && ok;
    ok = Bind(gSdk.entries.trigger, "I1_TriggerMeasurement") && ok;
    ok = Bind(gSdk.getSpectrum, "I1_GetSpectrum") && ok;
    ok = Bind(gSdk.entries.getTriStimulus, "I1_GetTriStimulus") && ok;
    ok = Bind(gSdk.getDensity, "I1_GetDensity") && ok;
    ok = Bind(gSdk.getDensities, "I1_GetDensities") && ok;
    ok = Bind(gSdk.setSubstrate, "I1_SetSubstrate") && ok;
    ok = Bind(gSdk.entries.setOption, "I1_SetOption") && ok;
    ok = Bind(gSdk.entries.getOption, "I1_GetOption") && ok;
    return ok;
}

void SetModeOptions(const char* mode) {
    gSdk.entries.setOption("MeasurementMode", mode);
    for (const auto& option : kI1ColourOptions) gSdk.entries.setOption(option[0], option[1]);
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
    const char* type = gSdk.entries.getOption("DeviceType");
    // Compared with its terminator, stopping at the first difference: a shorter text is never read
    // beyond its end.
    if (type == nullptr || std::strncmp(type, "EyeOne", 7) != 0) {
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
    return I1Calibrate(gSdk.entries);
}

uint8_t OXi1_KeyPressed() {
    return I1KeyPressed(gSdk.entries);
}

uint8_t OXi1_LabScan(float* samples[], int n, int* got) {
    return I1LabScan(gSdk.entries, samples, n, got);
}

uint8_t OXi1_LabSpot(float lab[3]) {
    return I1LabSpot(gSdk.entries, lab);
}

uint8_t OXi1_GetInfo(char info[kInfoSlots][kInfoSlotBytes]) {
    return I1GetInfo(gSdk.entries, info);
}

uint8_t OXi1_SetScanMethod(int spot) {
    return I1SetScanMethod(gSdk.entries, spot);
}
