/*
 * Wraps the instrument driver's entry points, reached through the table sdk, in small operations
 * that return 0 on success. I1Calibrate ends by asking for the spot mode and I1SetScanMethod
 * switches between the modes; the scan and spot calls set no mode themselves.
 */
#include "measure/core/i1_entries.h"

#include <cstring>

// Both modes are calibrated in turn, scanning first; a failure there returns before the spot mode
// is tried.
uint8_t I1Calibrate(const I1Entries& sdk) {
    if (sdk.setOption("MeasurementMode", "ScanningReflectance") != 0) return 1;
    if (sdk.calibrate() != 0) return 1;
    sdk.setOption("MeasurementMode", "SingleReflectance");
    return sdk.calibrate() != 0 ? 1 : 0;
}

uint8_t I1KeyPressed(const I1Entries& sdk) {
    switch (sdk.keyPressed()) {
        case 0:
            return 0;  // pressed
        case 2:
            return 2;  // instrument error
        case 4:
            return 1;  // not pressed
        default:
            return 3;
    }
}

uint8_t I1LabScan(const I1Entries& sdk, float* samples[], int n, int* got) {
    if (sdk.setOption("Recognition", "yes") != 0) return 1;
    if (sdk.trigger() != 0) return 1;
    const int available = sdk.availableSamples();
    for (int i = 0; i < available && i < n; ++i) {
        float lab[3] = {};
        sdk.getTriStimulus(lab, i);
        std::memcpy(samples[i], lab, sizeof lab);
    }
    // Too few samples is an error, too many is not: with n 20, 24 available gives got 20 and
    // result 0, while 18 gives got 18 and result 1.
    if (n < available) {
        *got = n;
        return 0;
    }
    *got = available;
    return available != n ? 1 : 0;
}

uint8_t I1LabSpot(const I1Entries& sdk, float lab[3]) {
    if (sdk.trigger() != 0) return 1;
    float sample[3] = {};
    sdk.getTriStimulus(sample, 0);
    std::memcpy(lab, sample, sizeof sample);
    return 0;
}

uint8_t I1GetInfo(const I1Entries& sdk, char info[kI1InfoSlots][kI1InfoSlotBytes]) {
    static constexpr const char* kKeys[kI1InfoSlots] = {
        "Version",
        "SerialNumber",
        "PhysicalFilter",
        "Colorimetric.Illumination",
        "Colorimetric.Observer",
        "ColorSpaceDescription.Type",
        "Colorimetric.WhiteBase",
        "Colorimetric.DensityStandard"};
    for (int slot = 0; slot < kI1InfoSlots; ++slot) {
        const char* value = sdk.getOption(kKeys[slot]);
        // A longer text is cut to the slot, which always keeps its terminator.
        std::memset(info[slot], 0, kI1InfoSlotBytes);
        if (value != nullptr) std::strncpy(info[slot], value, kI1InfoSlotBytes - 1);
    }
    // The pointer refers to a literal, not to the slot, so the slot can be cleared before the
    // copy. A null option left the slot empty and so ends as "unknown".
    const char* filter = std::strcmp(info[2], "2") == 0 ? "UVCut" : std::strcmp(info[2], "1") == 0 ? "no" : "unknown";
    std::memset(info[2], 0, kI1InfoSlotBytes);
    std::strcpy(info[2], filter);
    return 0;
}

uint8_t I1SetScanMethod(const I1Entries& sdk, int spot) {
    return sdk.setOption("MeasurementMode", spot != 0 ? "SingleReflectance" : "ScanningReflectance") != 0 ? 1 : 0;
}
