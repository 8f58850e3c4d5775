/*
 * Feeds halftoned lines to the interleave engine, whose output goes through the spool's write
 * callback. MakeSvOut lets sv_init pick the overlap mode and builds the output inside its
 * callback; Start opens the spool and then the engine, and Close ends the engine and flushes.
 * GetBuffer and PutLine pass on line pointers that belong to the engine, and a null from it
 * becomes a null result.
 */
#include "output/sv_out.h"

#include <cmath>

#include "output/spool.h"
#include "svout/sv_init.h"
#include "svout/svout.h"

namespace {

int MillimetresToDots(double millimetres, int dpi) {
    // Cuts off the fraction: 10 mm at 360 dpi is 141.7 and gives 141.
    return static_cast<int>(std::trunc(dpi * millimetres / 25.4));
}

}  // namespace

// para is kept by reference and read again in Start, so it must outlive this object.
SvOutCL::SvOutCL(int hRes, int vRes, int outputBits, int vConversion, int fast720, const ParaSetCL& para,
                 int width, int channels, std::string path)
    : width_(width),
      hRes_(hRes),
      vRes_(vRes),
      outputBits_(outputBits),
      vConversion_(vConversion),
      fast720_(fast720),
      para_(para),
      channels_(channels),
      path_(std::move(path)) {}

SvOutCL::~SvOutCL() {
    try {
        Close();
    } catch (int) {
    }
    // Also needed when Start opened the spool but the engine did not start, a case in which Close
    // returns at once.
    if (spoolOpen_) close_spool();
}

int SvOutCL::AdjustSvCode(int svCode, int outputBits) {
    // Codes 0 and 10 pair with 5 and 15: two-bit output turns 0 into 5 and 10 into 15, one-bit
    // output does the reverse. Two-bit output refuses 2 and 12. Other combinations keep their
    // code.
    if ((outputBits & 0xF) == 2) {
        if (svCode == 2 || svCode == 12) return -1;
        if (svCode == 0) return 5;
        if (svCode == 10) return 15;
    } else if (outputBits == 1) {
        if (svCode == 5) return 0;
        if (svCode == 15) return 10;
    }
    return svCode;
}

bool SvOutCL::Start(int overlapMode) {
    SvWriteFn write = open_spool(path_.c_str());
    if (!write) return false;
    // Set before the next checks, so the destructor ends the spool whichever of them fails.
    spoolOpen_ = true;
    const int code = AdjustSvCode(para_.svMode, outputBits_);
    if (code < 0) return false;
    const int overlap = code == 2 || code == 12 ? 0 : overlapMode;
    const int start = MillimetresToDots(para_.leftMargin, hRes_);
    int result = 0;
    // Top offset, page length and repeat count are passed only to svout_init_repeat, so any
    // setting that needs them leads here. Otherwise a nonzero top margin picks svout_init2. A
    // vConversion of 1 is passed as 2.
    if (para_.biD != 0 || para_.topMode == 1 || vConversion_ > 0) {
        const int topOffset = MillimetresToDots(para_.topMargin, vRes_);
        const int pageLength = para_.topMode == 1 ? MillimetresToDots(para_.paperLength, 360) : 7560;
        result = svout_init_repeat(width_, hRes_, vRes_, channels_, fast720_, 0, code, write, para_.microDot,
                                   start, overlap, topOffset, pageLength, para_.biD, vConversion_ + 1);
    } else if (para_.topMargin != 0) {
        result = svout_init2(width_, hRes_, vRes_, channels_, fast720_, 0, code, write, para_.microDot, start,
                             overlap);
    } else {
        result = svout_init(width_, hRes_, vRes_, channels_, fast720_, 0, code, write, para_.microDot, start,
                            overlap);
    }
    started_ = result == 1;
    return started_;
}

uint8_t** SvOutCL::GetBuffer() {
    buffers_[0] = svout_get_line();
    return buffers_[0] != nullptr ? buffers_ : nullptr;
}

uint8_t** SvOutCL::PutLine(uint8_t** buffers) {
    // The engine's answer replaces the line pointer, so the caller goes on with the returned
    // array.
    buffers_[0] = svout_put_line(buffers[0], width_);
    return buffers_[0] != nullptr ? buffers_ : nullptr;
}

void SvOutCL::Close() {
    if (!started_) return;
    // Cleared first, so that a throw below does not make the destructor end the engine a second
    // time.
    started_ = false;
    const int ended = svout_end();
    // The last passes are only on disk once the file is flushed.
    flush_spool();
    // Checked after the flush, so what the engine did produce still reaches the file.
    if (ended != 1) throw -1;
}

bool SvOutCL::DiskFull() const {
    // The flag is shared by the process; an output that has not opened the spool must not report
    // it as its own.
    return spoolOpen_ && spool_disk_full();
}

SvOutV2CL::SvOutV2CL(int hRes, int vRes, int outputBits, int vConversion, int fast720, const ParaSetCL& para,
                     int width, int channels, std::string path)
    : SvOutCL(hRes, vRes, outputBits, vConversion, fast720, para, width, channels, std::move(path)) {
    // The upper limit is the size of buffers_. A vConversion of 3 gives 4 lines per call.
    linesPerCall_ = std::clamp(vConversion + 1, 1, 16);
}

uint8_t** SvOutV2CL::GetBuffer() {
    uint8_t** lines = svout_get_lines();
    if (lines == nullptr) return nullptr;
    // Copies the line pointers, not the pixels.
    std::copy(lines, lines + linesPerCall_, buffers_);
    return buffers_;
}

uint8_t** SvOutV2CL::PutLine(uint8_t** buffers) {
    std::copy(buffers, buffers + linesPerCall_, buffers_);
    return svout_put_lines(buffers_, width_, linesPerCall_) == 1 ? buffers_ : nullptr;
}

std::unique_ptr<SvOutCL> MakeSvOut(ParaSetCL& para, const PageRecord& page, int width, int channels,
                                   const std::string& path) {
    std::unique_ptr<SvOutCL> output;
    SvInitRequest request{para.svPrt.c_str(), para.svType.c_str(), para.svMode, page.vRes};
    request.parity_flags = &para.countdot2;
    const bool started = sv_init(request, [&](int overlapMode) {
        output = std::make_unique<SvOutCL>(page.hRes, page.vRes, page.outputBits, page.vConversion,
                                           page.fast720, para, width, channels, path);
        if (output->Start(overlapMode)) return true;
        // Destroying the failed output ends its spool before sv_init learns of the failure.
        output.reset();
        return false;
    });
    // The conditional expression does not move a local by itself, so std::move is required here.
    return started ? std::move(output) : nullptr;
}
