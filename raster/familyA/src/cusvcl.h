#pragma once
// The print output of HalftoneA3 and HalftoneA4: hands every halftoned line to the usv library, which
// plans the passes and appends the raster commands to the print file.

#include <cstdio>
#include <string>

#include "output/output.h"
#include "para_set.h"
#include "usv.h"

class CUSVCL : public OutputCL {
public:
    // The mode-word bits this output sets.
    static constexpr uint32_t kModeBase = 0x0090;      // two bits per pixel, mode class 1
    static constexpr uint32_t kModeExtended = 0x0400;  // extended weave (cut sheets, extension bit 0)
    static constexpr uint32_t kModeRoll = 0x2000;      // continuous paper with a next-page reset
    static constexpr uint32_t kModeVariant = 0x0001;   // extension bit 2

    // Opens the print file and the library; ok() tells whether it succeeded. mediaValue is the
    // rasterizer's media keyword value, interleaveFolder the folder of the library's tables.
    CUSVCL(const ParaSetCL& para, const PageRecord& page, int mediaValue, const char* interleaveFolder);
    ~CUSVCL() override;
    CUSVCL(const CUSVCL&) = delete;
    CUSVCL& operator=(const CUSVCL&) = delete;

    bool ok() const { return ok_; }
    uint8_t** GetBuffer() override;
    uint8_t** PutLine(uint8_t** buffers) override;
    // Flushes the remaining passes and closes the library; throws 5 when that fails.
    void Close() override;

    // The media class of a media value, or -1 when it has none.
    static int MediaClassOf(int mediaValue);
    // The blank lines pushed before the first image line.
    static int PadLines(const ParaSetCL& para, int vRes);
    static uint32_t ModeWord(const ParaSetCL& para);

private:
    bool OpenOutput(const std::string& path, const char* folder);
    // Flushes and closes the engine once: true when both succeed or there is none.
    bool Finish();
    void FreeLineBuffer();

    uint8_t* buffers_[1] = {nullptr};
    uint8_t* lineBuffer_ = nullptr;
    int channels_ = 0;
    size_t lineBufferSize_ = 0;
    UsvEngine* engine_ = nullptr;
    UsvPageValues pageValues_{};
    UsvPageLength pageLength_{};
    UsvBand band_{};
    UsvTableSource source_{};
    FILE* stream_ = nullptr;  // the job's, not closed here
    bool ok_ = false;
};
