#pragma once
// The halftone link of every newer plug-in: makes the colour and halftone objects of the halftone
// library from the plug-in's numbered resource files, pulls output lines from the line input two at a
// time, halftones each band into bit planes and hands each finished line to the writer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "engine/engine_top.h"
#include "engine/halftone_library.h"
#include "engine/ht_band_pipeline.h"
#include "plugin/plugin_shell.h"

namespace joblayer {

class CCreatePrn;
class CDataInput;

// Maps a halftone-library status to a result code.
int EngineErrorToResult(int32_t status);

// How the link reaches the halftone library: its colour and halftone objects directly, or the engine's
// top layer (EngineOpen ... EngineClose), which also resets the page after the band loop.
enum class LinkEngine : uint8_t { libraryObjects, topLayer };

// An engine with a top layer of its own (family E), reached over an opaque handle: opened with the
// shared parameter record after the resource pattern is set, one band per call, a page reset, a close.
struct LinkEngineEntries {
    int32_t (*open)(void** engine, const EngineParams* params);
    int32_t (*band)(void* engine, const uint8_t* const* in, uint8_t* const* out, int32_t planePitch,
                    int32_t pixelCount, int32_t lineCount, int32_t lineNumber);
    int32_t (*resetPage)(void* engine);
    void (*close)(void* engine);
};

// How a plug-in drives its engine through the link.
struct LinkProfile {
    int planes;             // bit planes per output line
    int32_t shortBandPair;  // HalftoneParam word 2 value with which a short last band is halftoned as a pair
    int padMultiple;        // the engine's input line is padded with no-ink pixels to a multiple of this
    LinkEngine engine = LinkEngine::libraryObjects;
    const LinkEngineEntries* ownEngine = nullptr;  // with topLayer: this engine instead of the shared one
};
inline constexpr LinkProfile kVesKLink{8, 9, 2};
// Families B to D: eight or ten planes, a short last band halftoned as a pair for input kind 9 or 10.
inline constexpr LinkProfile kEightInkTopLayerLink{8, 9, 2, LinkEngine::topLayer};
inline constexpr LinkProfile kTenInkTopLayerLink{10, 10, 2, LinkEngine::topLayer};

// Output pixels of one engine line: the input pixels padded to the profile's multiple, times the
// engine's doubling across (1 or 2).
int EngineLinePixels(int inputPixels, int doubling, const LinkProfile& profile);

class COXHTLink {
public:
    COXHTLink(const PRNFILE_INFO* info, std::filesystem::path resourceFolder, plugin::ResourceName resources,
              LinkProfile profile, uint16_t flag = 0);
    virtual ~COXHTLink();
    COXHTLink(const COXHTLink&) = delete;
    COXHTLink& operator=(const COXHTLink&) = delete;

    // Hands the engine 16-bit samples (little-endian, v x 257 of each 8-bit sample) instead of bytes,
    // as the text-configured engine's halftone reads them. Set before SetupEngine.
    void SetWideSamples(bool wide) { wideSamples_ = wide; }
    int SetupEngine(CmParam* cmParam, HalftoneParam* htParam, CDataInput* input, CCreatePrn* writer);
    // The band loop: with more than one halftone worker, reading the next band and writing the previous
    // one run beside the engine's band call.
    int Run();
    // 0 while lines remain, 1 when the image is finished, else a result code.
    virtual int ProcessBand(int* linesDone);
    int Release();
    void FreeBuffers();

    // Reads a whole file: 0, kRasterInvalid (no buffer or path), kRasterMissing (open, size or short
    // read), kRasterNoMemory.
    static int ReadFile(const char* path, std::vector<uint8_t>* buffer);
    int ReadResource(int32_t number, std::vector<uint8_t>* buffer) const;

    // Reads resource files from `next` on, handing each to `set`, which answers the next number (-1
    // ends the chain); 0, a read failure, or the mapped status of `set`.
    int LoadChain(int32_t next, const std::function<int32_t(const std::vector<uint8_t>&, int32_t*)>& set);

    // The resource files read so far (tests), and the width the engine is handed per line.
    const std::vector<std::filesystem::path>& resourcesRead() const { return resourcesRead_; }
    int enginePixels() const { return enginePixels_; }
    const EngineContext* engine() const { return engine_; }

private:
    // A band on its way through the loop: its input lines, its output lines and its place on the page.
    struct BandSlot {
        std::vector<uint8_t> input[2];
        std::vector<uint8_t> output[2];
        int engineLines = 0;  // lines handed to the engine
        int outputs = 0;      // lines written
        int firstLine = 0;    // the page's line the band starts at
    };
    class BandStages;

    // The steps of a band: 0 to go on; reading returns 1 at the end of a whole image; else a result code.
    int ReadBand(BandSlot& slot, int linesDone);
    int HalftoneBand(BandSlot& slot);
    int WriteBand(const BandSlot& slot);

    int OpenLibraryObjects(CmParam* cmParam, HalftoneParam* htParam);
    int OpenTopLayer(CmParam* cmParam, HalftoneParam* htParam);
    bool EngineReady() const { return halftone_ != nullptr || engine_ != nullptr || ownEngine_ != nullptr; }
    int32_t BandCall(const uint8_t* const* in, uint8_t* const* out, int lines, int firstLine);
    // EngineResetPage after the band loop (top layer only): 0 or the mapped status.
    int ResetPage();

    std::filesystem::path resourceFolder_;
    plugin::ResourceName resources_;
    LinkProfile profile_;
    CmParam* cmParam_ = nullptr;
    HalftoneParam* htParam_ = nullptr;
    CDataInput* input_ = nullptr;
    CCreatePrn* writer_ = nullptr;
    bool wideSamples_ = false;
    BandSlot slots_[kHtBandSlots];
    size_t planeBytes_ = 0;
    int enginePixels_ = 0;  // output pixels per line, padded for the engine
    CmObject* colour_ = nullptr;
    HalftoneObject* halftone_ = nullptr;
    EngineContext* engine_ = nullptr;
    void* ownEngine_ = nullptr;
    EngineParams engineParams_{};
    std::vector<std::filesystem::path> resourcesRead_;
};

}  // namespace joblayer
