/*
 * Feeds halftoned lines to the usv library, which writes to the job's print stream. The
 * constructor opens the engine and pushes the pad lines; the caller then fills the buffer from
 * GetBuffer, passes it to PutLine for each image line and ends with Close. One band_ serves all
 * lines, and its firstLine counts pad and image lines alike. Finish clears engine_ once it has
 * closed it, so Close and the destructor cannot close it twice.
 */
#include "cusvcl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "output/output_type.h"
#include "output/spool.h"
#include "qhr_main.h"

namespace {

constexpr int32_t kRollPaperPath = 3;
constexpr int32_t kHighTableFolder = 3000;

// Millimetres as the library's x offset, in 1/v inch.
int32_t OffsetOfMillimetres(int millimetres, int vRes) {
    // The fraction is dropped toward zero: 15 mm at 720 dpi is 425.19, so 425.
    return static_cast<int32_t>(std::trunc(static_cast<double>(millimetres) * vRes / 25.4));
}

}  // namespace

int CUSVCL::MediaClassOf(int mediaValue) {
    switch (mediaValue) {
        case 107:
        case 144:
        case 145:
        case 153:
            return 16;
        case 115:
            return 0;
        case 142:
        case 158:
            return 17;
        case 150:
            return 54;
        default:
            return -1;
    }
}

int CUSVCL::PadLines(const ParaSetCL& para, int vRes) {
    if (para.paperPath == kRollPaperPath || (para.extensionParam & 1) == 0) return 0;
    // 0.127 inch, truncated: 91 lines at 720 dpi, 182 at 1440.
    return static_cast<int>(static_cast<int64_t>(vRes) * 127 / 1000);
}

// Roll paper is tested first, so it overrides extension bit 0 here as in PadLines. Other paper
// with bit 0 gives 0x0490 (1168); roll paper with bits 0 and 2 gives 0x2091 (8337).
uint32_t CUSVCL::ModeWord(const ParaSetCL& para) {
    uint32_t mode = kModeBase;
    if (para.paperPath == kRollPaperPath) {
        mode |= kModeRoll;
    } else if ((para.extensionParam & 1) != 0) {
        mode |= kModeExtended;
    }
    if ((para.extensionParam & 4) != 0) mode |= kModeVariant;
    return mode;
}

CUSVCL::CUSVCL(const ParaSetCL& para, const PageRecord& page, int mediaValue, const char* interleaveFolder) {
    OutputType type;
    channels_ = type.Set(page.outputType) ? type.Channels() : 0;
    const int pad = PadLines(para, page.vRes);
    pageValues_ = {pad + para.outputLines, -1, nullptr, nullptr};
    // This points at a member, so the object must stay at its address while the engine is open.
    pageLength_ = {1, &pageValues_};
    const int32_t xOffset = OffsetOfMillimetres(para.leftMargin, page.vRes);
    band_.xOffset = xOffset;
    band_.stride = para.lineBytes;
    band_.firstLine = 0;
    band_.lineCount = 1;
    const int mediaClass = MediaClassOf(mediaValue);
    if (channels_ == 0 || mediaClass < 0) return;
    if (!OpenOutput(para.outName, interleaveFolder)) return;
    const auto hRes = static_cast<uint16_t>(page.hRes & 0xFFFF);
    const auto vRes = static_cast<uint16_t>(page.vRes);
    if (usv_open(&engine_, channels_, hRes, vRes, mediaClass, ModeWord(para), xOffset, para.lineBytes,
                 para.outputLines, &source_, &pageLength_) != 1) {
        engine_ = nullptr;
        return;
    }
    // A negative lineBytes counts as zero instead of becoming a huge size_t. Lines of 48 bytes in
    // 8 channels need 384.
    lineBufferSize_ = static_cast<size_t>(std::max(para.lineBytes, 0)) * static_cast<size_t>(channels_);
    if (pad > 0) {
        uint8_t** buffers = GetBuffer();
        if (buffers == nullptr) return;
        std::memset(lineBuffer_, 0, lineBufferSize_);
        // Pad lines go through PutLine so that firstLine advances: after 91 of them the first
        // image line is number 91.
        for (int line = 0; line < pad; ++line) {
            if (PutLine(buffers) == nullptr) return;
        }
        FreeLineBuffer();
    }
    ok_ = true;
}

CUSVCL::~CUSVCL() {
    // Close flushes the last passes and reports how that went; an output destroyed without it (a job
    // that failed elsewhere) only frees the engine.
    if (engine_ != nullptr) usv_close(engine_);
    engine_ = nullptr;
    FreeLineBuffer();
    stream_ = nullptr;
    source_.stream = nullptr;
}

bool CUSVCL::OpenOutput(const std::string& path, const char* folder) {
    if (folder == nullptr) return false;
    // The job's print file, bound to its path for the time the rasterizer runs.
    stream_ = BoundPrintStream(path.c_str());
    if (stream_ == nullptr) return false;
    source_.stream = stream_;
    std::strncpy(source_.folder, folder, sizeof source_.folder - 1);
    // strncpy writes no terminator when the folder fills the field.
    source_.folder[sizeof source_.folder - 1] = '\0';
    source_.highTableFolder = kHighTableFolder;
    return true;
}

void CUSVCL::FreeLineBuffer() {
    std::free(lineBuffer_);
    lineBuffer_ = nullptr;
    // GetBuffer hands out this array itself, so a caller that still holds it after the free makes
    // PutLine return null instead of reading freed memory.
    buffers_[0] = nullptr;
}

uint8_t** CUSVCL::GetBuffer() {
    FreeLineBuffer();
    // At least one byte is requested, because malloc(0) may return null and look like a failure.
    // The bytes are not cleared.
    lineBuffer_ = static_cast<uint8_t*>(std::malloc(std::max<size_t>(lineBufferSize_, 1)));
    if (lineBuffer_ == nullptr) return nullptr;
    buffers_[0] = lineBuffer_;
    return buffers_;
}

uint8_t** CUSVCL::PutLine(uint8_t** buffers) {
    if (buffers == nullptr || buffers[0] == nullptr) return nullptr;
    for (int i = 0; i < 12; ++i) {
        // The planes lie one after another in the single buffer: with a stride of 48, plane 3
        // starts at byte 144.
        band_.planes[i] = i < channels_ ? buffers[0] + static_cast<size_t>(i) * band_.stride : nullptr;
    }
    if (usv_put_band(engine_, &band_, 0, 1, 0) != 1) {
        Finish();
        return nullptr;
    }
    ++band_.firstLine;
    return buffers;
}

void CUSVCL::Close() {
    if (!Finish()) throw int(kQhrWriteFailed);
    if (stream_ != nullptr && std::fflush(stream_) != 0) throw int(kQhrWriteFailed);
}

bool CUSVCL::Finish() {
    for (uint8_t*& plane : band_.planes) plane = nullptr;
    if (engine_ == nullptr) return true;
    const bool flushed = usv_put_band(engine_, &band_, 1, 1, 1) == 1;
    // The close runs even after a failed flush, so the engine is released either way.
    const bool closed = usv_close(engine_) == 1;
    engine_ = nullptr;
    return flushed && closed;
}
