// The printer driver's part of the model table: media and paper-source names and
// the media each paper source accepts, asked of the bound driver-control object.

#include <algorithm>
#include <cstring>

#include "app/core/calib_app.h"
#include "common/prn_engine.h"

namespace {

constexpr uint16_t kPaperSourceKind = 0;
constexpr uint16_t kMediaKind = 1;
// The paper-source mask has one bit per paper source.
constexpr size_t kMaskBits = 16;

}  // namespace

int16_t CCalibApp::GetDriverBlackInk(const char* /*printerName*/) const {
    // The answer concerns the printer the driver-control object was opened for.
    return driverControl != nullptr && driverControl->IsDriverCode11() == 1 ? 1 : 0;
}

void CCalibApp::GetDriverString(std::string& out, const char* /*printerName*/, uint16_t kind,
                                uint16_t id) const {
    out.clear();
    uint16_t length = 0;
    char* text = nullptr;
    if (driverControl == nullptr || driverControl->GetItemString(kind, id, &length, &text) == 0 ||
        text == nullptr)
        return;
    // The length counts the terminating zero; never read beyond it.
    out.assign(text, strnlen(text, length));
}

void CCalibApp::LoadMediaInfo(uint16_t model, const char* printerName) {
    LoadMediaNames(model, printerName);
    LoadPaperSourceNames(model, printerName);
    LoadMediaPaperSources(model, printerName);
}

void CCalibApp::LoadMediaNames(uint16_t model, const char* printerName) {
    const int16_t blackInk = GetDriverBlackInk(printerName);
    const bool anyBlackInk = HasBkInkChange(model) != kFalse;
    for (models::MEDIA_INFO& media : modelTable().Model(model).media) {
        if (media.name) continue;
        if (anyBlackInk || media.blackInkSupport == blackInk || media.blackInkSupport == 2) {
            std::string name;  // an empty name still counts as named
            GetDriverString(name, printerName, kMediaKind, media.mediaId);
            media.name = std::move(name);
        }
    }
}

void CCalibApp::LoadPaperSourceNames(uint16_t model, const char* printerName) {
    for (models::PAPER_SOURCE_INFO& source : modelTable().Model(model).paperSources) {
        if (source.name) continue;
        std::string name;
        GetDriverString(name, printerName, kPaperSourceKind, static_cast<uint16_t>(source.id));
        source.name = std::move(name);
    }
}

void CCalibApp::LoadMediaPaperSources(uint16_t model, const char* /*printerName*/) {
    if (driverControl == nullptr) return;
    models::MODEL_INFO& info = modelTable().Model(model);
    for (size_t n = 0; n < info.paperSources.size() && n < kMaskBits; ++n) {
        uint16_t count = 0;
        uint16_t* values = nullptr;
        // A paper source without a list ends the filling: later ones get no bits.
        if (driverControl->GetItemValueList(static_cast<uint16_t>(info.paperSources[n].id), &count,
                                            &values) == 0)
            break;
        if (values == nullptr) continue;
        for (models::MEDIA_INFO& media : info.media) {
            if (std::find(values, values + count, media.mediaId) != values + count)
                media.paperSourceMask = static_cast<uint16_t>(media.paperSourceMask | (1u << n));
        }
    }
}
