// The link's engine calls: the band call and the page reset through the top layer or the library
// objects, and the top layer's opening.

#include <string>

#include "joblayer/oxht_link.h"
#include "plugin/result_codes.h"

namespace joblayer {

int COXHTLink::OpenTopLayer(CmParam* cmParam, HalftoneParam* htParam) {
    // The top layer reads numbered files by a name pattern; only that name carries the number.
    std::string name = resources_.subFolder != nullptr && resources_.subFolder[0] != '\0'
                           ? std::string(resources_.subFolder) + "/"
                           : std::string();
    name += std::string(resources_.prefix) + "%0" + std::to_string(resources_.digits) + "d" +
            resources_.extension;
    SetResourcePattern(resourceFolder_.c_str(), name.c_str());
    engineParams_ = EngineParams{0, cmParam, 0, nullptr, 0, htParam, 0, 0, &engineParams_};
    if (profile_.ownEngine != nullptr) {
        const int32_t opened = profile_.ownEngine->open(&ownEngine_, &engineParams_);
        if (opened != 0) ownEngine_ = nullptr;
        return EngineErrorToResult(opened);
    }
    const int32_t opened = EngineOpen(&engine_, kEngineApiVersion, &engineParams_);
    if (opened != 0) engine_ = nullptr;
    return EngineErrorToResult(opened);
}

int32_t COXHTLink::BandCall(const uint8_t* const* in, uint8_t* const* out, int lines, int firstLine) {
    const auto pitch = static_cast<int32_t>(planeBytes_);
    if (ownEngine_ != nullptr)
        return profile_.ownEngine->band(ownEngine_, in, out, pitch, enginePixels_, lines, firstLine);
    if (engine_ != nullptr)
        return EngineBand(engine_, in, out, pitch, 0, enginePixels_, 0, lines, firstLine, 0, 0);
    return Halftone(halftone_, in, out, pitch, 0, enginePixels_, 0, lines, firstLine, 0, 0);
}

int COXHTLink::ResetPage() {
    if (profile_.engine != LinkEngine::topLayer) return kRasterOk;
    if (ownEngine_ != nullptr) return EngineErrorToResult(profile_.ownEngine->resetPage(ownEngine_));
    return EngineErrorToResult(EngineResetPage(engine_));
}

}  // namespace joblayer
