#include "tiff/tiff_read.h"

#include <cstring>
#include <iterator>

namespace {

constexpr const char kPhotometricTag[] = "Photometoric(262,0x106)";
constexpr const char kBitsTag[] = "BitperSample(258,0x102)";
constexpr const char kPlanarTag[] = "PlanarConfig(284,0x11c)";

std::string Format(const char* format, const char* name1, int value1, const char* name2 = nullptr,
                   int value2 = 0) {
    char text[160];
    if (name2 == nullptr) {
        std::snprintf(text, sizeof text, format, name1, value1);
    } else {
        std::snprintf(text, sizeof text, format, name1, value1, name2, value2);
    }
    return text;
}

// Value sizes of the directory entry types; 0 for a type without one.
int TypeSize(uint16_t type) {
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

}  // namespace

// ---- SimpleTiffRead ----

SimpleTiffRead::~SimpleTiffRead() {
    if (file_ != nullptr) std::fclose(file_);
}

int SimpleTiffRead::Open(const char* path) {
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) {
        error_ = true;
        return 0;
    }
    return 1;
}

bool SimpleTiffRead::ReadBytes(long offset, void* data, size_t size) {
    return std::fseek(file_, offset, SEEK_SET) == 0 && std::fread(data, 1, size, file_) == size;
}

uint32_t SimpleTiffRead::Unsigned(const uint8_t* bytes, int size) const {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int at = byteOrder_ == 0 ? size - 1 - i : i;
        value = value << 8 | bytes[at];
    }
    return value;
}

// One value of an entry: the first, or the last when `last`. 0 or -1 (a value wider
// than 4 bytes or of a type without a size).
int SimpleTiffRead::ReadValue(uint16_t type, uint32_t count, const uint8_t* field, bool last,
                              uint32_t* value) {
    const int size = TypeSize(type);
    if (size == 0 || size > 4) return -1;
    const uint64_t index = last && count > 0 ? count - 1 : 0;
    if (uint64_t(count) * size <= 4) {
        *value = Unsigned(field + index * size, size);
        return 0;
    }
    const uint64_t at = uint64_t(Unsigned(field, 4)) + index * size;
    uint8_t bytes[4];
    if (at > 0x7FFFFFFF || !ReadBytes(static_cast<long>(at), bytes, size)) return -1;
    *value = Unsigned(bytes, size);
    return 0;
}

int SimpleTiffRead::ReadTags() {
    uint8_t header[8];
    if (!ReadBytes(0, header, 2) ||
        !((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'))) {
        Fail("Tiff Header error");
        return -1;
    }
    byteOrder_ = header[0] == 'I' ? 0 : 1;
    if (!ReadBytes(2, header + 2, 6)) {
        Fail("Tiff Header error");
        return -1;
    }
    const uint32_t directory = Unsigned(header + 4, 4);
    uint8_t countBytes[2];
    if (directory > 0x7FFFFFFF || !ReadBytes(static_cast<long>(directory), countBytes, 2)) {
        Fail("Tiff Header error");
        return -1;
    }
    const int entries = static_cast<int>(Unsigned(countBytes, 2));
    uint32_t compression = 1;
    uint32_t stripOffset = 0;
    for (int i = 0; i < entries; ++i) {
        uint8_t entry[12];
        if (!ReadBytes(static_cast<long>(directory) + 2 + 12L * i, entry, 12)) {
            Fail("Tiff Header error");
            return -1;
        }
        const uint16_t tag = static_cast<uint16_t>(Unsigned(entry, 2));
        const uint16_t type = static_cast<uint16_t>(Unsigned(entry + 2, 2));
        const uint32_t count = Unsigned(entry + 4, 4);
        uint32_t* target = nullptr;
        uint32_t value = 0;
        switch (tag) {
            case 256:
                target = &width_;
                break;
            case 257:
                target = &height_;
                break;
            case 258:
            case 259:
            case 262:
            case 273:
            case 277:
            case 284:
                target = &value;
                break;
            default:
                continue;
        }
        if (ReadValue(type, count, entry + 8, tag == 258, target) != 0) {
            Fail("Tiff EndianCnv error");
            return -1;
        }
        switch (tag) {
            case 258:
                bits_ = static_cast<int>(value);
                break;
            case 259:
                compression = value;
                break;
            case 262:
                photometric_ = static_cast<int>(value);
                break;
            case 273:
                stripOffset = value;
                break;
            case 277:
                samples_ = static_cast<int>(value);
                break;
            case 284:
                planar_ = static_cast<int>(value);
                break;
            default:
                break;
        }
    }
    if (compression != 1) {
        Fail(Format("parameter not supported %s = %d", "Compression(259,0x103)",
                    static_cast<int>(compression)));
        return -1;
    }
    SetLineBytes();
    firstStrip_ = static_cast<long>(stripOffset);
    if (stripOffset > 0x7FFFFFFF || std::fseek(file_, firstStrip_, SEEK_SET) != 0) {
        Fail("File seek error");
        return -1;
    }
    return 1;
}

int SimpleTiffRead::ReadLine(uint8_t* buffer) {
    return std::fread(buffer, 1, lineBytes_, file_) == lineBytes_ ? 0 : -1;
}

void SimpleTiffRead::Rewind() {
    std::fseek(file_, firstStrip_, SEEK_SET);
}

// ---- LibTiffR ----

LibTiffR::~LibTiffR() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
}

int LibTiffR::Open(const char* path) {
    tiff_ = OpenTiffQuietly(path, "r", &messages_);
    if (tiff_ == nullptr) {
        error_ = true;
        return 0;
    }
    return 1;
}

int LibTiffR::ReadTags() {
    uint16_t bits = 1;
    uint16_t photometric = 0;
    uint16_t planar = 1;
    uint16_t samples = 1;
    if (TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_) != 1 ||
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width_) != 1) {
        Fail(messages_.firstError);
        return -1;
    }
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
    if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) == 1) photometric_ = photometric;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    bits_ = bits;
    planar_ = planar;
    samples_ = samples;
    SetLineBytes();
    return 1;
}

int LibTiffR::ReadLine(uint8_t* buffer) {
    if (linesRead_ >= height_) return -1;
    return TIFFReadScanline(tiff_, buffer, linesRead_++, 0) == 1 ? 0 : -1;
}

size_t LibTiffR::GetLineBytes() const {
    const tmsize_t size = TIFFScanlineSize(tiff_);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// ---- TiffReadCL ----

int TiffReadCL::Open(const char* path) {
    errorText_.clear();
    imageType_ = kTiffTypeNone;
    reader_ = std::make_unique<SimpleTiffRead>();
    if (reader_->Open(path) != 1) {
        errorText_ = "File Open error";
        return 0;
    }
    if (reader_->ReadTags() != 1) {
        reader_ = std::make_unique<LibTiffR>();
        if (reader_->Open(path) != 1) {
            errorText_ = "File Open error";
            return 0;
        }
        if (reader_->ReadTags() != 1) {
            errorText_ = reader_->errorText().empty() ? "tag read error" : reader_->errorText();
            return -1;
        }
    }
    return Classify();
}

int TiffReadCL::Classify() {
    const TiffRLowIF& r = *reader_;
    const int photometric = r.photometric();
    const int bits = r.bits();
    switch (photometric) {
        case 0:
        case 1:
            if (bits == 1) {
                imageType_ = photometric == 1 ? kTiffBitBlackZero : kTiffBitWhiteZero;
            } else if (bits == 8) {
                imageType_ = photometric == 1 ? kTiffGreyBlackZero : kTiffGreyWhiteZero;
            } else {
                if (photometric == 0) {
                    errorText_ = Format("Tag mismatch: %s = %d, %s = %d", kPhotometricTag, photometric,
                                        kBitsTag, bits);
                }
                return -1;
            }
            break;
        case 2:
        case 4:
        case 8:
            if (bits != 8) {
                errorText_ =
                    Format("Tag mismatch: %s = %d, %s = %d", kPhotometricTag, photometric, kBitsTag, bits);
                return -1;
            }
            if (r.planar() != 1) {
                errorText_ = Format("Unspported Params (tag) %s = %d", kPlanarTag, r.planar());
                return -1;
            }
            imageType_ = photometric == 2   ? kTiffRgb
                         : photometric == 8 ? kTiffLab
                         : r.samples() == 6 ? kTiffSixChannel
                                            : kTiffCmyk;
            break;
        case 5:
            if (r.planar() != 1) {
                errorText_ = Format("Unspported Params (tag) %s = %d", kPlanarTag, r.planar());
                return -1;
            }
            imageType_ = kTiffCmyk;
            break;
        default:
            errorText_ = Format("Unspported Params (tag) %s = %d", kPhotometricTag, photometric);
            return -1;
    }
    // Refused before any line buffer is sized from it.
    if (r.GetWidth() > kTiffMaxWidth || r.height() > kTiffMaxHeight) {
        char text[96];
        std::snprintf(text, sizeof text, "Image size not supported: %u x %u", r.GetWidth(), r.height());
        errorText_ = text;
        return -1;
    }
    return 1;
}

int TiffReadCL::ReadLine(uint8_t* buffer, size_t size) {
    if (reader_ == nullptr || size < reader_->GetLineBytes()) return -1;
    return reader_->ReadLine(buffer);
}

void TiffReadCL::Rewind() {
    if (reader_ != nullptr) reader_->Rewind();
}

size_t TiffReadCL::GetLineBytes() const {
    return reader_ != nullptr ? reader_->GetLineBytes() : 0;
}
