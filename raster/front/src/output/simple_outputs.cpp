/*
 * Writes two kinds of file, a printer command stream and a raw dump of planes, and has a third
 * output that just lends buffers. Lines reach PutLine with plane c at c times the stride. Both
 * file outputs hold a null handle when opening failed or after Close has released it; PutLine then
 * returns null and Close does nothing. A failed write throws the integer -1, which the destructors
 * swallow, so a caller that must know whether the end of the file was written has to call Close
 * itself.
 */
#include "output/simple_outputs.h"

#include <cmath>
#include <cstring>

#include "platform/own_files.h"

namespace {

FileHandle OpenBinary(const char* path) {
    return FileHandle(platform::OpenOwnStream(path, "wb"), &std::fclose);
}

void PutBigEndian(uint8_t* at, uint32_t value) {
    // The highest byte goes first: 0x23214199 is stored as 23 21 41 99.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutLittleEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Raster colour byte of channel c in the "s:" print file.
uint8_t ColorByte(int channel) {
    static constexpr uint8_t kColors[] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11};
    return channel < 6 ? kColors[channel] : 0x00;
}

// Throws the integer -1 for a write that does not complete.
void WriteAll(FILE* file, const void* data, size_t length) {
    if (std::fwrite(data, 1, length, file) != length) throw -1;
}

}  // namespace

// ---- SSvCL ----

SSvCL::SSvCL(const char* path, const ParaSetCL& para, const PageRecord& page, int width, int channels)
    : file_(OpenBinary(path)),
      left_(static_cast<int>(std::trunc(para.leftMargin * page.hRes / 25.4))),
      top_(static_cast<int>(std::trunc(para.topMargin * page.vRes / 25.4))),
      channels_(channels),
      stride_(static_cast<size_t>(std::max(para.lineBytes, 0))),
      rowBytes_(PlaneLineBytes(width, 2)) {
    // Values 100 to 199 carry the dot size plus 100, so 116 sends 16; other values go out as they
    // are.
    const int dot = para.microDot >= 100 && para.microDot <= 199 ? para.microDot - 100 : para.microDot;
    buffer_.assign(LineBufferBytes(channels, stride_, rowBytes_), 0);
    // Has the size of the line buffer because WriteLine reads a full set of planes from it, just
    // as from a real line.
    blank_.assign(buffer_.size(), 0);
    buffers_[0] = buffer_.data();
    if (file_ == nullptr) return;
    const uint8_t header[57] = {
        0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,  // graphics mode
        0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x04,
        0x04, 0xA0, 0x05,                                               // unit
        0x1B, 0x55, 0x00,                                               // direction
        0x1B, 0x28, 0x69, 0x01, 0x00, 0x00,                             // weave off
        0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, static_cast<uint8_t>(dot),  // dot size
        0x1B, 0x28, 0x43, 0x04, 0x00, 0x71, 0x10,
        0x00, 0x00,                                // page length
        0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x03,  // colour mode
        0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38,
        0x28, 0x28,  // raster resolution
    };
    Write(header, sizeof header);
}

SSvCL::~SSvCL() {
    // An exception must not leave a destructor. If Close throws before it releases the handle,
    // file_ still closes the file.
    try {
        Close();
    } catch (int) {
    }
}

void SSvCL::Write(const void* data, size_t length) {
    WriteAll(file_.get(), data, length);
}

void SSvCL::WriteLine(const uint8_t* line) {
    // The top margin is part of the first feed: with top_ 141 the first line moves down 141 rows
    // and each later one a single row. A first feed of 0 sends no command.
    const int feed = lines_ == 0 ? top_ : 1;
    if (feed > 0) {
        uint8_t command[9] = {0x1B, 0x28, 0x76, 0x04, 0x00};
        PutLittleEndian(command + 5, static_cast<uint32_t>(feed));
        Write(command, sizeof command);
    }
    for (int c = 0; c < channels_; ++c) {
        if (left_ > 0) {
            uint8_t position[9] = {0x1B, 0x28, 0x24, 0x04, 0x00};
            PutLittleEndian(position + 5, static_cast<uint32_t>(left_));
            Write(position, sizeof position);
        }
        // The row length is split into low and high byte, 300 becoming 0x2C 0x01, so it has to
        // stay below 65536.
        const uint8_t raster[9] = {0x1B,
                                   0x69,
                                   ColorByte(c),
                                   0x00,
                                   0x02,
                                   static_cast<uint8_t>(rowBytes_ & 0xFF),
                                   static_cast<uint8_t>(rowBytes_ >> 8),
                                   0x01,
                                   0x00};
        Write(raster, sizeof raster);
        Write(line + c * stride_, rowBytes_);
        // The carriage return ends the plane, so that the next channel is laid over the same row;
        // the feed comes once per line, before the first channel.
        Write("\r", 1);
    }
    ++lines_;
}

uint8_t** SSvCL::PutLine(uint8_t** buffers) {
    if (file_ == nullptr) return nullptr;
    WriteLine(buffers[0]);
    return buffers;
}

void SSvCL::Close() {
    if (file_ == nullptr) return;
    WriteLine(blank_.data());
    // Pads with blank rows up to a multiple of 47 that lies 706 to 752 rows past the current
    // count. With lines_ at 1001, 1753 / 47 is 37 and total is 1739, which adds 738 rows.
    const int total = (lines_ + 752) / 47 * 47;
    while (lines_ < total) WriteLine(blank_.data());
    Write("\x0C\x1B\x40", 3);
    // Ownership is given up before closing, so a failing fclose is not followed by a second one
    // from the destructor.
    FILE* file = file_.release();
    if (std::fclose(file) != 0) throw -1;
}

// ---- NullOutCL ----

NullOutCL::NullOutCL(int outputBits, int channels, int width, int linesPerCall) {
    const int lines = std::max(linesPerCall, 1);
    // Reserves a whole byte for each output bit. Raising every factor to at least 1 keeps the line
    // pointers valid for zero or negative arguments.
    const size_t lineBytes = size_t(std::max(outputBits, 1)) * std::max(channels, 1) * std::max(width, 1);
    buffer_.assign(lineBytes * lines, 0);
    for (int i = 0; i < lines; ++i) buffers_.push_back(buffer_.data() + i * lineBytes);
}

// ---- HtOutCL ----

HtOutCL::HtOutCL(const char* path, int channels, int width, size_t stride, int linesPerCall, int bits,
                 int hRes, int vRes)
    : file_(nullptr, &std::fclose),
      channels_(channels),
      stride_(stride),
      planeBytes_(PlaneLineBytes(width, bits)),
      linesPerCall_(std::max(linesPerCall, 1)) {
    for (int i = 0; i < linesPerCall_; ++i) {
        lineBuffers_.emplace_back(LineBufferBytes(channels, stride, planeBytes_), 0);
        // The pointer stays valid when lineBuffers_ grows, since moving an inner vector keeps its
        // storage.
        buffers_.push_back(lineBuffers_.back().data());
    }
    // Planes longer than the stride would overlap their neighbours.
    if (channels != 1 && stride < planeBytes_) return;
    file_ = OpenBinary(path);
    if (file_ == nullptr) return;
    // Fields not set below stay zero. The four bytes at offset 24 are the line count, which is
    // unknown until Close fills it in.
    uint8_t header[64] = {};
    PutBigEndian(header + 0, 0x23214199);
    PutBigEndian(header + 8, static_cast<uint32_t>(channels));
    PutBigEndian(header + 12, static_cast<uint32_t>(bits));
    PutBigEndian(header + 16, static_cast<uint32_t>(width));
    PutBigEndian(header + 20, static_cast<uint32_t>(planeBytes_));
    PutBigEndian(header + 28, static_cast<uint32_t>(vRes));
    PutBigEndian(header + 32, static_cast<uint32_t>(hRes));
    WriteAll(file_.get(), header, sizeof header);
}

HtOutCL::~HtOutCL() {
    try {
        Close();
    } catch (int) {
    }
}

uint8_t** HtOutCL::PutLine(uint8_t** buffers) {
    if (file_ == nullptr) return nullptr;
    for (int line = 0; line < linesPerCall_; ++line) {
        for (int c = 0; c < channels_; ++c) WriteAll(file_.get(), buffers[line] + c * stride_, planeBytes_);
        ++lines_;
    }
    return buffers;
}

void HtOutCL::Close() {
    if (file_ == nullptr) return;
    FILE* file = file_.release();
    static const uint8_t kTrailer[4] = {0xAA, 0x55, 0xCC, 0x33};
    uint8_t count[4];
    PutBigEndian(count, lines_);
    // The trailer goes at the end of the data before the seek back to the count in the header. The
    // first failing step skips the rest, but the file is closed either way and the failure is
    // thrown afterwards.
    const bool written = std::fwrite(kTrailer, 1, 4, file) == 4 && std::fseek(file, 24, SEEK_SET) == 0 &&
                         std::fwrite(count, 1, 4, file) == 4;
    if (std::fclose(file) != 0 || !written) throw -1;
}
