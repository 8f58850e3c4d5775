/*
 * Delivers image lines from a TIFF image, from a set of one-channel TIFF files or from a constant
 * colour. Each constructor settles the input type, size and bytes per pixel, or sets error_, which
 * has to be checked before lines are read. ReadLine then fills one line per call and counts
 * remaining_ down. In the two TIFF sources Rewind resets the readers and the count together.
 */
#include "input/sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "input/ink_limit.h"

int InputTypeOfTiff(int imageType) {
    switch (imageType) {
        case kTiffBitBlackZero:
            return kInputBitBlackZero;
        case kTiffBitWhiteZero:
            return kInputBitWhiteZero;
        case kTiffGreyBlackZero:
            return kInputGrey;
        case kTiffGreyWhiteZero:
            return kInputOneChannel;
        case kTiffRgb:
            return kInputRgb;
        case kTiffCmyk:
            return kInputCmyk;
        case kTiffSixChannel:
            return kInputSixChannel;
        default:
            return kInputUnknown;
    }
}

// Seven and eight channels share one type; counts without a type, such as 2 or 5, are unknown.
int InputTypeOfChannels(int channels) {
    switch (channels) {
        case 1:
            return kInputOneChannel;
        case 3:
            return kInputRgb;
        case 4:
            return kInputCmyk;
        case 6:
            return kInputSixChannel;
        case 7:
        case 8:
            return kInputEightChannel;
        default:
            return kInputUnknown;
    }
}

namespace {

// The default also covers the bit types, whose lines are packed and sized separately, and the
// unknown type, which the constructor refuses.
int BytesPerPixel(int inputType) {
    switch (inputType) {
        case kInputRgb:
            return 3;
        case kInputCmyk:
            return 4;
        case kInputSixChannel:
            return 6;
        default:
            return 1;
    }
}

bool IsBitType(int inputType) {
    return inputType == kInputBitBlackZero || inputType == kInputBitWhiteZero;
}

}  // namespace

TiffInputCL::TiffInputCL(const char* path) {
    // 0 means the file did not open and a negative result that it was refused with an error text.
    const int opened = reader_.Open(path);
    if (opened == 0) {
        std::fprintf(stderr, "file '%s' can not open\n", path);
        error_ = true;
        return;
    }
    if (opened < 0) {
        std::fprintf(stderr, "Tiff Error %s\n  in file %s\n", reader_.errorText().c_str(), path);
        error_ = true;
        return;
    }
    width_ = static_cast<int>(reader_.width());
    lines_ = remaining_ = static_cast<int>(reader_.height());
    inputType_ = InputTypeOfTiff(reader_.imageType());
    bytesPerPixel_ = BytesPerPixel(inputType_);
    // Holds the number of the TIFF tag to blame: 262 is the photometric interpretation, 284 the
    // planar configuration and 258 the bits per sample. The message prints it in hexadecimal, so
    // 262 appears as 0x106.
    int badTag = 0;
    if (inputType_ == kInputUnknown) {
        badTag = 262;
    } else if (reader_.planar() != 1) {
        badTag = 284;
    } else {
        // The reader refuses other sample counts and depths; the line must still fit the type.
        rawLineBytes_ = IsBitType(inputType_) ? (int64_t(width_) + 7) / 8 : int64_t(width_) * bytesPerPixel_;
        if (int64_t(reader_.GetLineBytes()) != rawLineBytes_) badTag = 258;
    }
    if (badTag != 0) {
        std::fprintf(stderr, "Tiff file %s tag 0x%x data error\n", path, badTag);
        error_ = true;
    }
}

// Returns false both at the end and on a read error. remaining_ drops only after a successful
// read, so it is still above 0 after an error.
bool TiffInputCL::ReadLine(uint8_t* line) {
    if (remaining_ <= 0) return false;
    if (reader_.ReadLine(line, static_cast<size_t>(rawLineBytes_)) != 0) return false;
    --remaining_;
    return true;
}

void TiffInputCL::Rewind() {
    reader_.Rewind();
    remaining_ = lines_;
}

TiffNCmykCL::TiffNCmykCL(const char* path, int channels) {
    // Set first and cleared only at the end, so that each early return leaves the source marked as
    // unusable.
    error_ = true;
    const std::string first = path;
    // The channel files lie beside the first: only its file name is numbered.
    const size_t slash = first.rfind('/');
    // The last "0" of the path is the one replaced, and it must lie after the last slash:
    // "set0/ink0.tif" with 4 channels opens ink0.tif to ink3.tif in set0. Ten or more channels are
    // refused because the number has to fit one digit.
    const size_t zero = first.rfind('0');
    if (channels >= 10 || zero == std::string::npos || (slash != std::string::npos && zero < slash)) return;
    // Three files get a type of their own instead of the RGB type.
    const int type = channels == 3   ? kInputThreeFiles
                     : channels == 4 ? kInputCmyk
                     : channels == 6 ? kInputSixChannel
                     : channels == 8 ? kInputEightChannel
                                     : kInputUnknown;
    if (type == kInputUnknown) return;
    for (int i = 0; i < channels; ++i) {
        std::string name = first;
        name[zero] = static_cast<char>('0' + i);
        channels_.push_back(std::make_unique<Channel>());
        if (!OpenChannel(*channels_.back(), name, i == 0)) return;
    }
    inputType_ = type;
    bytesPerPixel_ = channels;
    plane_.assign(static_cast<size_t>(width_), 0);
    error_ = false;
}

// The first file sets the width and height, and the others must match them exactly, because
// ReadLine combines the same line of each file.
bool TiffNCmykCL::OpenChannel(Channel& channel, const std::string& path, bool first) {
    TiffReadCL& reader = channel.reader;
    if (reader.Open(path.c_str()) != 1 || reader.samples() != 1 || reader.bits() != 8) return false;
    const int type = reader.imageType();
    if (type != kTiffGreyBlackZero && type != kTiffGreyWhiteZero) return false;
    if (first) {
        if (reader.planar() != 0 && reader.planar() != 1) return false;
        width_ = static_cast<int>(reader.width());
        lines_ = remaining_ = static_cast<int>(reader.height());
    } else if (static_cast<int>(reader.width()) != width_ || static_cast<int>(reader.height()) != lines_) {
        return false;
    }
    // Inverting black-is-zero files gives all channels the same sense: black, stored as 0, becomes
    // 255.
    channel.invert = type == kTiffGreyBlackZero;
    // ReadLine reads exactly one byte per pixel into plane_, so a different line size cannot be
    // used.
    return reader.GetLineBytes() == static_cast<size_t>(width_);
}

bool TiffNCmykCL::ReadLine(uint8_t* line) {
    if (remaining_ <= 0) return false;
    const int count = static_cast<int>(channels_.size());
    for (int c = 0; c < count; ++c) {
        Channel& channel = *channels_[c];
        if (channel.reader.ReadLine(plane_.data(), plane_.size()) != 0) return false;
        for (int j = 0; j < width_; ++j) {
            const uint8_t value = plane_[j];
            // Interleaves the planes pixel by pixel: with 4 channels, channel 2 of pixel 5 goes to
            // byte 5 * 4 + 2 = 22.
            line[size_t(j) * count + c] = channel.invert ? static_cast<uint8_t>(255 - value) : value;
        }
    }
    --remaining_;
    return true;
}

void TiffNCmykCL::Rewind() {
    for (auto& channel : channels_) channel->reader.Rewind();
    remaining_ = lines_;
}

// values must hold at least as many entries as channels. They are expected to be 0 to 255, since
// the cast keeps only the low eight bits.
ConstInputNCL::ConstInputNCL(int channels, const int* values, int width, int lines) {
    constant_ = true;
    inputType_ = InputTypeOfChannels(channels);
    if (inputType_ == kInputUnknown) {
        error_ = true;
        return;
    }
    bytesPerPixel_ = channels;
    width_ = width;
    lines_ = remaining_ = lines;
    for (int i = 0; i < channels; ++i) values_.push_back(static_cast<uint8_t>(values[i]));
}

bool ConstInputNCL::ReadLine(uint8_t* line) {
    if (remaining_ <= 0) return false;
    for (int j = 0; j < width_; ++j)
        std::memcpy(line + size_t(j) * values_.size(), values_.data(), values_.size());
    --remaining_;
    return true;
}

// Changes the stored colour itself, so it affects only lines read afterwards. Colours with fewer
// than four values stay as they are, and of longer ones only the first four are limited.
void ConstInputNCL::LimitConst(CmykLimitCL& limit) {
    if (values_.size() < 4) return;
    int c = values_[0], m = values_[1], y = values_[2], k = values_[3];
    limit.LimitPixel(c, m, y, k);
    const int limited[4] = {c, m, y, k};
    // The limit works on ints, so the results are brought back into byte range before they are
    // stored.
    for (int i = 0; i < 4; ++i) values_[i] = static_cast<uint8_t>(std::clamp(limited[i], 0, 255));
}
