/*
 * Turns halftoned lines into TIFF images: one indexed-colour image of all channels, a grey image
 * per channel, or bilevel images of single bit planes. The constructors do the checking and
 * opening and leave the outcome in result_; the base class allocates the line buffers first, and
 * the derived classes go on only if that worked. PutLine does not look at result_, so it may be
 * called only when result() is kTiffOutMade. It takes linesPerCall lines, with plane c at c times
 * the stride, and returns the caller's buffers for reuse. Close does nothing, so the files stay
 * with their LibTiff objects until the output is destroyed.
 */
#include "output/tiff_outputs.h"

#include <array>
#include <new>

namespace {

constexpr int kMaxDumpChannels = 16;

using Palette = std::array<uint16_t, 256>;

bool BitAt(const uint8_t* plane, int position) {
    // The first dot is in the top bit: position 10 is bit 5 of byte 1.
    return (plane[position / 8] >> (7 - position % 8)) & 1;
}

// The 2-bit pixel j of a plane, first pixel in the top bits.
int TwoBitsAt(const uint8_t* plane, int j) {
    // Pixel 5 is in byte 1, shifted down by 4.
    return (plane[j / 4] >> (6 - 2 * (j % 4))) & 3;
}

// The 4-bit code j of a plane, first code in the high nibble.
int NibbleAt(const uint8_t* plane, int j) {
    return (plane[j / 2] >> (j % 2 == 0 ? 4 : 0)) & 15;
}

// The index into these tables is the sum of the channel weights in TiffOutCL::PutLine, so weights
// and palette have to change together. Entries that no branch sets keep the near-black fill.
void BuildPalette(int channels, Palette& red, Palette& green, Palette& blue) {
    red.fill(2570);
    green.fill(2570);
    blue.fill(2570);
    if (channels == 1) {
        // One channel yields just the indexes 0, white, and 1, black. The red in the other entries
        // would make a stray value stand out.
        red[0] = green[0] = blue[0] = 65535;
        red[1] = green[1] = blue[1] = 0;
        for (int i = 2; i < 256; ++i) {
            red[i] = 65535;
            green[i] = blue[i] = 0;
        }
    } else if (channels == 4) {
        // Bits 1, 2 and 4 take away red, green and blue, and bit 8 dims what is left. Index 3
        // loses red and green and shows blue.
        for (int i = 0; i < 16; ++i) {
            const uint16_t light = i < 8 ? 65535 : 6425;
            red[i] = (i & 1) ? 0 : light;
            green[i] = (i & 2) ? 0 : light;
            blue[i] = (i & 4) ? 0 : light;
        }
        // The three inks together show as dark grey, which keeps them apart from index 15, where
        // all four give black.
        red[7] = green[7] = blue[7] = 12850;
    } else {
        // Bits 0 and 1 set red, bits 2 and 3 green, bit 4 blue, and bit 5 picks the dark half. In
        // each pair the low bit is full ink and the high bit the half tone: index 2, channel 4
        // alone, gives red 32639 with green and blue at 65535.
        for (int i = 0; i < 64; ++i) {
            const bool dark = i >= 32;
            const uint16_t light = dark ? 12850 : 65535;
            const uint16_t mid = dark ? 6425 : 32639;
            // Bit pairs 00, 01, 10; the pair 11 (both inks) is taken as full ink.
            auto pair = [&](int bits) -> uint16_t { return bits == 0 ? light : bits == 2 ? mid : 0; };
            red[i] = pair(i & 3);
            green[i] = pair((i >> 2) & 3);
            blue[i] = (i & 16) ? 0 : (dark ? 6425 : 65535);
        }
        // Index 21 is 1 + 4 + 16, the first three channels at full ink, shown as grey; adding 32
        // gives 53, which is black.
        red[21] = green[21] = blue[21] = 25700;
        red[53] = green[53] = blue[53] = 0;
    }
}

// Opens one file per name as a TIFF of the type; the creation result.
int OpenFiles(const std::vector<std::string>& names, int width, int height, int type,
              std::vector<std::unique_ptr<LibTiff>>& files) {
    for (const std::string& name : names) {
        auto file = std::make_unique<LibTiff>();
        // Files opened before the failing one stay in the list and go away with the output object.
        if (!file->Open(name.c_str(), true)) return kTiffOutNotOpened;
        file->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), type);
        files.push_back(std::move(file));
    }
    return kTiffOutMade;
}

std::vector<std::string> ChannelNames(const std::string& pattern, int count) {
    std::vector<std::string> names;
    for (int n = 0; n < count; ++n) names.push_back(ChannelFileName(pattern, n));
    return names;
}

}  // namespace

std::string ChannelFileName(const std::string& pattern, int n) {
    std::string name = pattern;
    const size_t at = name.find("%d");
    // "out%d.tif" with n = 2 becomes "out2.tif". A pattern without "%d" comes back unchanged, so
    // it suits a single file only.
    if (at != std::string::npos) name.replace(at, 2, std::to_string(n));
    return name;
}

TiffOutBase::TiffOutBase(const TiffOutGeometry& geometry, size_t planeBytes) : g_(geometry) {
    g_.linesPerCall = std::max(g_.linesPerCall, 1);
    try {
        for (int i = 0; i < g_.linesPerCall; ++i) {
            lineBuffers_.emplace_back(LineBufferBytes(g_.channels, g_.stride, planeBytes), 0);
            buffers_.push_back(lineBuffers_.back().data());
        }
    } catch (const std::bad_alloc&) {
        // Turned into a result code, so the constructor finishes and the derived class finds the
        // failure in result_.
        result_ = kTiffOutMemory;
    }
}

// ---- TiffOutCL ----

TiffOutCL::TiffOutCL(const char* path, const TiffOutGeometry& geometry, int outBitOfs)
    : TiffOutBase(geometry, PlaneLineBytes(geometry.width + outBitOfs, 1)), bitOffset_(outBitOfs) {
    if (result_ != kTiffOutMade) return;
    if (g_.channels != 1 && g_.channels != 4 && g_.channels != 6) {
        result_ = kTiffOutColours;
        return;
    }
    eightBit_ = g_.channels == 6;
    if (!tiff_.Open(path, true)) {
        result_ = kTiffOutNotOpened;
        return;
    }
    tiff_.Create(static_cast<uint32_t>(g_.width), static_cast<uint32_t>(g_.height),
                 eightBit_ ? kTiffWritePal8 : kTiffWritePal4);
    Palette red, green, blue;
    BuildPalette(g_.channels, red, green, blue);
    tiff_.SetColorMap(red.data(), green.data(), blue.data());
}

uint8_t** TiffOutCL::PutLine(uint8_t** buffers) {
    static constexpr int kWeights4[] = {1, 2, 4, 8};
    static constexpr int kWeights8[] = {1, 4, 16, 32, 2, 8};
    for (int line = 0; line < g_.linesPerCall; ++line) {
        uint8_t* out = tiff_.GetBuffer();
        // Four-bit pixels are ORed into the row, so what the previous line left there has to be
        // cleared.
        std::fill(out, out + tiff_.GetLineBytes(), 0);
        for (int j = 0; j < g_.width; ++j) {
            int value = 0;
            for (int c = 0; c < g_.channels; ++c) {
                if (BitAt(buffers[line] + c * g_.stride, j + bitOffset_)) {
                    value += eightBit_ ? kWeights8[c] : kWeights4[c];
                }
            }
            if (eightBit_) {
                out[j] = static_cast<uint8_t>(value);
            } else {
                // The even pixel takes the high nibble. Channels 0 and 2 set at j = 3 give 1 + 4 =
                // 5 in the low nibble of byte 1.
                out[j / 2] |= static_cast<uint8_t>(j % 2 == 0 ? value << 4 : value);
            }
        }
        tiff_.WriteBufferLine();
    }
    return buffers;
}

// ---- McTiffOutCL ----

McTiffOutCL::McTiffOutCL(const std::string& pattern, const TiffOutGeometry& geometry, int bits, int outBitOfs)
    : TiffOutBase(geometry, PlaneLineBytes(geometry.width, bits)), bits_(bits) {
    if (result_ != kTiffOutMade) return;
    if (g_.channels >= 17) {
        // An offset is refused below because PutLine reads each plane from its first dot.
        result_ = kTiffOutColours;
    } else if (outBitOfs != 0 || (bits != 1 && bits != 2)) {
        result_ = kTiffOutLayout;
    } else {
        grey_.assign(static_cast<size_t>(std::max(g_.width, 0)), 0);
        result_ = OpenFiles(ChannelNames(pattern, g_.channels), g_.width, g_.height, kTiffWriteGrey, files_);
    }
}

uint8_t** McTiffOutCL::PutLine(uint8_t** buffers) {
    const int top = (1 << bits_) - 1;
    for (int line = 0; line < g_.linesPerCall; ++line) {
        for (int c = 0; c < g_.channels; ++c) {
            const uint8_t* plane = buffers[line] + c * g_.stride;
            for (int j = 0; j < g_.width; ++j) {
                const int level = bits_ == 1 ? BitAt(plane, j) : TwoBitsAt(plane, j);
                // Full level is set to 255 since the formula would give 192 for level 3 of 2 bits,
                // and 128 for a set single bit. Two-bit levels thus become 0, 64, 128 and 255.
                grey_[j] = static_cast<uint8_t>(level == top ? 255 : level * 256 / (1 << bits_));
            }
            files_[c]->WriteLine(grey_.data());
        }
    }
    return buffers;
}

// ---- Dot6TiffOutCL ----

Dot6TiffOutCL::Dot6TiffOutCL(const std::string& pattern, const TiffOutGeometry& geometry, int bits,
                             int outBitOfs)
    : TiffOutBase(geometry, PlaneLineBytes(geometry.width, 4)) {
    if (result_ != kTiffOutMade) return;
    if (bits != 4) {
        result_ = kTiffOutMemory;
    } else if (g_.channels >= 17) {
        result_ = kTiffOutColours;
    } else if (outBitOfs != 0) {
        result_ = kTiffOutLayout;
    } else {
        grey_.assign(static_cast<size_t>(std::max(g_.width, 0)), 0);
        result_ = OpenFiles(ChannelNames(pattern, g_.channels), g_.width, g_.height, kTiffWriteGrey, files_);
    }
}

uint8_t Dot6TiffOutCL::GreyOfCode(int code) {
    // The codes are not in order of darkness or size: grey rises through 4, 1, 8, 2, 10 and 15, in
    // steps of about a sixth of 255.
    switch (code) {
        case 1:
            return 85;
        case 2:
            return 170;
        case 4:
            return 42;
        case 8:
            return 128;
        case 10:
            return 213;
        case 15:
            return 255;
        default:
            return 0;  // 0 and the codes no dot size uses
    }
}

uint8_t** Dot6TiffOutCL::PutLine(uint8_t** buffers) {
    for (int line = 0; line < g_.linesPerCall; ++line) {
        for (int c = 0; c < g_.channels; ++c) {
            const uint8_t* plane = buffers[line] + c * g_.stride;
            // Code 8 in the high nibble of byte 0 makes grey_[0] 128.
            for (int j = 0; j < g_.width; ++j) grey_[j] = GreyOfCode(NibbleAt(plane, j));
            files_[c]->WriteLine(grey_.data());
        }
    }
    return buffers;
}

// ---- Tiff2bOut ----

Tiff2bOut::Tiff2bOut(const std::string& pattern, const TiffOutGeometry& geometry, int bits,
                     const std::vector<int>& list)
    : TiffOutBase(geometry, PlaneLineBytes(geometry.width, bits)), bits_(bits) {
    if (result_ != kTiffOutMade) return;
    if ((bits != 1 && bits != 2) || g_.channels > kMaxDumpChannels) {
        result_ = kTiffOutLayout;
        return;
    }
    if (list.empty()) {
        for (int c = 0; c < g_.channels; ++c) selected_.push_back(c);
    } else {
        for (int c : list) {
            // Negative entries pass this check and stay in the selection; PutLine tests for them
            // before it computes a plane address.
            if (c >= g_.channels) {
                result_ = kTiffOutLayout;
                return;
            }
            selected_.push_back(c);
        }
    }
    row_.assign(PlaneLineBytes(g_.width, 1), 0);
    // The number in a file name counts files, not channels. Three selected channels at 2 bits make
    // six files: 0 to 2 for the high bits, 3 to 5 for the low bits.
    const int count = static_cast<int>(selected_.size()) * bits;
    result_ = OpenFiles(ChannelNames(pattern, count), g_.width, g_.height, kTiffWriteBits, files_);
}

uint8_t** Tiff2bOut::PutLine(uint8_t** buffers) {
    const size_t selected = selected_.size();
    for (int line = 0; line < g_.linesPerCall; ++line) {
        for (size_t i = 0; i < selected; ++i) {
            const int c = selected_[i];
            if (c < 0) {
                // A channel given as 0 in the list: rows of nothing.
                std::fill(row_.begin(), row_.end(), 0);
                // Every bit plane of the entry gets its blank row, which keeps these files at the
                // same line as the others.
                for (int b = 0; b < bits_; ++b) files_[i + b * selected]->WriteLine(row_.data());
                continue;
            }
            const uint8_t* plane = buffers[line] + c * g_.stride;
            if (bits_ == 1) {
                // A one-bit plane is already packed eight dots to a byte, first dot on top, so it
                // is written without unpacking.
                files_[i]->WriteLine(plane);
                continue;
            }
            // The high bit goes to file i and the low bit to file i + selected. A pixel of value 2
            // sets its dot in the first and leaves it clear in the second.
            for (int bit = 1; bit >= 0; --bit) {
                std::fill(row_.begin(), row_.end(), 0);
                for (int j = 0; j < g_.width; ++j) {
                    if ((TwoBitsAt(plane, j) >> bit) & 1)
                        row_[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
                }
                files_[i + (1 - bit) * selected]->WriteLine(row_.data());
            }
        }
    }
    return buffers;
}
