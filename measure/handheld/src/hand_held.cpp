/*
 * Carries one chart measurement from the host's call to its result. It loads the instrument
 * library unless the run is a simulation, prompts the operator, calibrates, derives the filter and
 * loads the targets. These are spread over sheet-wide arrays together with the identification
 * patches, and a modal dialog works on the arrays through a request that only borrows them.
 * Afterwards the identification patches are stripped again. A step that fails returns its code at
 * once, which is why the library is released by a destructor.
 */
#include "measure/handheld/hand_held.h"

#include <cstring>
#include <vector>

#include "measure/core/ui/dialog_support.h"
#include "measure/handheld/eyeone_dlg.h"
#include "measure/handheld/eyeone_sdk.h"
#include "measure/handheld/i1pro2.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int32_t kDetailUnknownFilter = 0x8;
constexpr int kTextTitle = 0;
constexpr int kTextBackColorNotice = 100;
constexpr int kTextCalibrateNotice = 101;
constexpr int kTextPrepareNotice = 102;

// Releases the instrument library on every way out of a measurement.
class SdkSession {
public:
    explicit SdkSession(bool instrument) : instrument_(instrument) {}
    ~SdkSession() {
        if (instrument_) OXi1_Close();
    }
    // A copy would close the library a second time, perhaps while the first session still
    // measures.
    SdkSession(const SdkSession&) = delete;
    SdkSession& operator=(const SdkSession&) = delete;

private:
    bool instrument_;
};

}  // namespace

int CHandHeld::ProbeGeneration() {
    return ProbeInstrumentGeneration(GetPlugInFolder() + "/i1Pro.so");
}

int CHandHeld::Measure(XCR_PARAM* param) {
    if (param == nullptr || !identification_ || param->deviceValues == nullptr || param->targetValues == nullptr ||
        param->measuredValues == nullptr) {
        return kXcrInvalidCall;
    }
    // The setting 0 means no instrument, so the sheet runs in simulation.
    return MeasureSheet(param, TheMeasureApp().UseInstrument() == 0);
}

int CHandHeld::MeasureSheet(XCR_PARAM* param, bool simulation) {
    CIniCtrl& settings = TheMeasureApp().Settings();
    QWidget* owner = OwnerOf(param);
    const QString title = LocalizedText(settings, kTextTitle);
    if (simulation) platform::ui::MessageBox(owner, "Demo mode", title, platform::ui::MB_ICONINFORMATION);
    // The instrument is looked for before the operator is asked to prepare the chart.
    const std::string library = GetPlugInFolder() + "/EyeOne.so";
    if (!simulation && LoadEyeOneSdk(library.c_str()) != kSdkLoaded) return kXcrNoInstrumentLibrary;
    if (!simulation) NameChartToInstrument(param, library);
    // Starts only after a successful load, since LoadEyeOneSdk frees a library it rejects. From
    // here on each return closes the library, so a new early exit needs no cleanup of its own.
    SdkSession session(!simulation);
    platform::ui::MessageBox(owner,
                             LocalizedText(settings, param->backColor == 1 ? kTextBackColorNotice : kTextPrepareNotice),
                             title, platform::ui::MB_OK);
    platform::ui::MessageBox(owner, LocalizedText(settings, kTextCalibrateNotice), title, platform::ui::MB_OK);
    if (!simulation && OXi1_Calibrate() != 0) return kXcrInstrumentError;

    // Slot 2 holds the filter text, the one slot the simulation has to fill.
    char info[kInfoSlots][kInfoSlotBytes] = {};
    if (simulation) {
        std::strcpy(info[2], "UV");
    } else if (OXi1_GetInfo(info) != 0) {
        return kXcrInstrumentError;
    }
    int filterKind = 0;
    if (!SelectFilterTargets(info[2], &param->filter, &filterKind)) {
        param->errorDetail |= kDetailUnknownFilter;
        return kXcrUnknownFilter;
    }

    // LoadTargets and TotalCount both get its address, so the row length is final only after
    // TotalCount.
    int stripLength = -1;
    if (const int result = LoadTargets(param, filterKind, &stripLength); result != 0) return result;
    CopyTargets(param);
    CopyDeviceValues(param->deviceValues);
    const int total = identification_->TotalCount(patchCount_, &stripLength);
    // A negative total, cast to size_t, would ask the vectors below for an enormous size.
    if (total < 0 || total < patchCount_) return kXcrSampleCount;

    std::vector<double> sheetTargets(static_cast<size_t>(total) * 3, 0.0);
    std::vector<double> sheetMeasured(static_cast<size_t>(total) * 3, 0.0);
    // Three doubles a patch: patch 2 goes to elements 6 to 8. Elements without a loaded target
    // stay 0.0.
    for (size_t p = 0; p < targets_.size() && p < static_cast<size_t>(total); ++p) {
        std::copy(targets_[p].begin(), targets_[p].end(), sheetTargets.begin() + static_cast<std::ptrdiff_t>(p * 3));
    }
    ScanRequest request;
    request.param = param;
    request.totalCount = total;
    request.rowLength = stripLength;
    request.sheetTargets = sheetTargets.data();
    request.sheetMeasured = sheetMeasured.data();
    request.identification = identification_.get();
    if (const int result = InsertIdentificationTargets(request); result != 0) return result;

    EyeOneDlgSetup setup;
    setup.request = request;
    setup.simulation = simulation;
    setup.filter = param->filter;
    setup.labProfile = GetModuleResourceFolder() + "/oxtrLabProfile.icm";
    int result = 0;
    {
        CEyeOneDlg dialog(setup, owner);
        // Points to a local object, so it is cleared again before the block ends and destroys the
        // dialog.
        TheMeasureApp().activeDialog = &dialog;
        result = dialog.DoModal();
        TheMeasureApp().activeDialog = nullptr;
    }
    switch (result) {
        case 0:
        case kDialogFinished:
            return StripIdentificationPatches(request);
        case kDialogCancelled:
            return kXcrCancelled;
        case kDialogAbnormal:
            return kXcrInternal;
        default:
            // Other results, such as an instrument error, are already codes for the caller.
            return result;
    }
}
