/*
 * Wraps the chart reader's SDK library, which is loaded at run time and called through a
 * process-wide table of function pointers. Load binds the entries, checks the connection and sends
 * the colour options; SetChartDefinition then sends the geometry and keeps a copy, which
 * ReadAllPatches needs for its loop limits. The connected_ flag guards the device calls, so they
 * answer kIsisNotConnected instead of reaching the library while it is 0. Wrapper codes are turned
 * into plug-in results by MapReaderResult.
 */
#include "measure/reader/isis_wrapper.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "common/xcr_param.h"

namespace {

using IntFn = int (*)();
using SetOptionFn = int (*)(const char*, const char*);
using GetOptionFn = int (*)(const char*, char*, int);
using TriggerFn = int (*)(int);
using TriStimulusFn = int (*)(float*, int, int);

// The entries, process-wide; used only while the library is loaded.
struct IsisEntries {
    IntFn isConnected = nullptr;
    SetOptionFn setOption = nullptr;
    GetOptionFn getOption = nullptr;
    IntFn isChartInserted = nullptr;
    IntFn triggerPreScan = nullptr;
    TriggerFn triggerMeasurement = nullptr;
    TriStimulusFn getTriStimulus = nullptr;
    IntFn moveHome = nullptr;
} gIsis;

template <typename Fn>
bool Bind(platform::Module& library, Fn& slot, const char* name) {
    // The slot is overwritten even when the name is not found, so a pointer from an earlier
    // library does not stay behind.
    slot = library.Function<Fn>(name);
    return slot != nullptr;
}

bool BindAll(platform::Module& library) {
    bool ok = Bind(library, gIsis.isConnected, "ISIS_IsConnected");
    // Bind stands left of && on purpose: the other way round, the first missing entry would skip
    // the remaining binds and leave their slots unset.
    ok = Bind(library, gIsis.setOption, "ISIS_SetOption") && ok;
    ok = Bind(library, gIsis.getOption, "ISIS_GetOption") && ok;
    ok = Bind(library, gIsis.isChartInserted, "ISIS_IsChartInserted") && ok;
    ok = Bind(library, gIsis.triggerPreScan, "ISIS_TriggerPreScan") && ok;
    ok = Bind(library, gIsis.triggerMeasurement, "ISIS_TriggerMeasurement") && ok;
    ok = Bind(library, gIsis.getTriStimulus, "ISIS_GetTriStimulus") && ok;
    ok = Bind(library, gIsis.moveHome, "ISIS_MoveHome") && ok;
    return ok;
}

// Load sends these from top to bottom and stops at the first one refused.
constexpr const char* kColourOptions[][2] = {
    {"ColorSpaceDescription.Type", "CIELab"}, {"Colorimetric.Illumination", "D50"},
    {"Colorimetric.Observer", "TwoDegree"},   {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"}, {"Colorimetric.DensityFilterMode", "Auto"},
    {"ChartType", "0"},
};

// A reader call: 2 when not connected, 1 when the SDK reports failure.
int Call(uint8_t connected, int sdkResult) {
    // The SDK call is an argument and has already run when this test is made, so callers must
    // check connected_ themselves before they evaluate it.
    if (connected == 0) return kIsisNotConnected;
    return sdkResult != 0 ? kIsisFailed : kIsisOk;
}

}  // namespace

OXTRi1iSis::~OXTRi1iSis() {
    Close();
}

// Failures inside the try block are thrown as error codes, so they all meet at the single Close
// below, and other exceptions become kIsisUnexpected.
int OXTRi1iSis::Load(const char* path) {
    int code = kIsisOk;
    try {
        if (library_.IsLoaded()) Unload();
        if (path == nullptr || !library_.Load(path)) throw kIsisNotLoaded;
        // An entry missing from the library would be called through a null pointer.
        if (!BindAll(library_)) throw kIsisNotLoaded;
        // This also sets connected_, without which SetOption would refuse the colour options that
        // follow.
        if (IsConnected() != kIsisOk) throw kIsisNotConnected;
        for (const auto& option : kColourOptions) {
            if (const int result = SetOption(option[0], option[1]); result != kIsisOk) throw static_cast<i1iSis_ErrCode>(result);
        }
    } catch (i1iSis_ErrCode error) {
        code = error;
    } catch (...) {
        code = kIsisUnexpected;
    }
    if (code != kIsisOk) Close();
    return code;
}

// The order matters: the reset needs both connected_ and the loaded library, so the flag is
// cleared and the library freed after it. A second Close sends nothing.
int OXTRi1iSis::Close() {
    if (connected_ != 0) {
        SetOption("Reset", "All");
        connected_ = 0;
    }
    Unload();
    chart_.reset();
    return kIsisOk;
}

int OXTRi1iSis::Unload() {
    library_.Free();
    return kIsisOk;
}

int OXTRi1iSis::IsConnected() {
    if (!library_.IsLoaded()) return kIsisNotConnected;
    // The SDK answers 0 for connected, the reverse of the flag kept here.
    connected_ = gIsis.isConnected() == 0 ? 1 : 0;
    return connected_ != 0 ? kIsisOk : kIsisNotConnected;
}

// The connection is checked before the arguments, so a null key on an unconnected reader gives
// kIsisNotConnected. A refusal by the SDK comes back as kIsisBadArgument, not kIsisFailed.
int OXTRi1iSis::SetOption(const char* key, const char* value) {
    if (connected_ == 0) return kIsisNotConnected;
    if (key == nullptr || value == nullptr) return kIsisBadArgument;
    return gIsis.setOption(key, value) != 0 ? kIsisBadArgument : kIsisOk;
}

// The flag is inverted on its way out: a nonzero flag sends "0" for both options, zero sends "1".
// If the first option is refused, the second is not sent.
int OXTRi1iSis::SetMeasurementFlow(uint8_t flag) {
    const char* value = flag != 0 ? "0" : "1";
    if (const int result = SetOption("MeasurementFlow", value); result != kIsisOk) return result;
    return SetOption("IlluminationMode", value);
}

int OXTRi1iSis::SetChartDefinition(const ChartGeometry* geometry) {
    // Checked before chart_ is touched, so a refused geometry leaves the earlier chart in place.
    if (geometry == nullptr || geometry->patchCount == 0 || geometry->rows == 0 || geometry->columns == 0)
        return kIsisBadArgument;
    try {
        if (!chart_) chart_ = std::make_unique<ChartGeometry>();
        *chart_ = *geometry;
        const auto count = [](uint32_t value) {
            char text[32] = {};
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
            return std::string(text);
        };
        // %f writes six decimals, so a patch width of 6 is sent as 6.000000.
        const auto length = [](float value) {
            char text[32] = {};
            std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
            return std::string(text);
        };
        // The pairs own their strings, which keeps c_str() valid while the loop below sends them.
        const std::pair<const char*, std::string> options[] = {
            {"NumberOfRows", count(geometry->rows)},
            {"NumberOfColumns", count(geometry->columns)},
            {"ChartSizeX", length(geometry->chartWidth)},
            {"PatchSizeX", length(geometry->patchWidth)},
            {"PatchSizeY", length(geometry->patchHeight)},
            {"LargeBarSizeX", length(geometry->barWidth)},
            {"LargeBarSizeY", length(geometry->barHeight)},
            {"DistToLargeBar", length(geometry->paperEdgeToBar)},
            {"DistToFirstLineY", length(geometry->barToFirstLine)},
            {"MarkerDistance", length(geometry->markerDistance)},
            {"DistToFirstField", length(geometry->markerToPatch)},
        };
        for (const auto& [key, value] : options) {
            if (const int result = SetOption(key, value.c_str()); result != kIsisOk) return result;
        }
        return kIsisOk;
    } catch (const std::bad_alloc&) {
        return kIsisNoMemory;
    } catch (...) {
        return kIsisUnexpected;
    }
}

// Not a plain yes or no: 0 means inserted, 1 (SDK answer 7) means still waiting, and other values
// are errors. ExecuteDialog::Work depends on this.
int OXTRi1iSis::IsChartInserted() {
    if (connected_ == 0) return kIsisNotConnected;
    switch (gIsis.isChartInserted()) {
        case 0:
            return 0;
        case 7:
            return 1;
        default:
            return kIsisUnexpected;
    }
}

int OXTRi1iSis::TriggerPreScan() {
    // The conditional keeps the SDK entry from being called without a connection; the check inside
    // Call would come too late.
    return connected_ == 0 ? kIsisNotConnected : Call(connected_, gIsis.triggerPreScan());
}

int OXTRi1iSis::TriggerMeasurement(int mode) {
    return connected_ == 0 ? kIsisNotConnected : Call(connected_, gIsis.triggerMeasurement(mode));
}

int OXTRi1iSis::MoveHome() {
    return connected_ == 0 ? kIsisNotConnected : Call(connected_, gIsis.moveHome());
}

int OXTRi1iSis::GetTriStimulus(float lab[3], int row, int column) {
    if (lab == nullptr) return kIsisBadArgument;
    return connected_ == 0 ? kIsisNotConnected : Call(connected_, gIsis.getTriStimulus(lab, row, column));
}

int OXTRi1iSis::ReadAllPatches(float* samples[], uint32_t count, uint32_t* read) {
    // These refusals leave *read as it was. For a chart of 6 patches a count of 5 is refused,
    // while 8 is accepted and the last two samples stay untouched.
    if (samples == nullptr || read == nullptr || !chart_ || count < chart_->patchCount) return kIsisBadArgument;
    *read = 0;
    uint32_t done = 0;
    // Patches are numbered down each column, index = c * rows + r, so with 2 rows index 3 is row
    // 1, column 1. The patch count can end the last column early: 10 rows, 5 columns and 48
    // patches stop after row 7 of column 4.
    for (uint32_t c = 0; c < chart_->columns && done < chart_->patchCount; ++c) {
        for (uint32_t r = 0; r < chart_->rows && done < chart_->patchCount; ++r) {
            float lab[3] = {};
            // On a failure *read gives the number of patches already stored, and the failing one
            // is not copied.
            if (const int result = GetTriStimulus(lab, static_cast<int>(r), static_cast<int>(c)); result != kIsisOk) {
                *read = done;
                return result;
            }
            std::copy(lab, lab + 3, samples[done++]);
        }
    }
    *read = done;
    return kIsisOk;
}

int MapReaderResult(int code) {
    switch (code) {
        case kIsisOk:
            return kXcrSuccess;
        case kIsisNotConnected:
            return kXcrNoInstrumentLibrary;
        case kIsisNoMemory:
            return kXcrOutOfMemory;
        case kIsisNotLoaded:
            return kXcrMissingFile;
        case kIsisBadArgument:
            return kXcrInvalidCall;
        case kIsisUnexpected:
            return kXcrInternal;
        // Takes in kIsisFailed and codes that have no case of their own.
        default:
            return kXcrInstrumentError;
    }
}
