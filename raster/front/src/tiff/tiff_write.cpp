/*
 * Writes uncompressed TIFF images line by line through libtiff, and can open an existing one to
 * learn its size and type. Writing needs the order Open, Create, SetColorMap for the palette
 * types, one WriteLine per row, then Close. Create stores the dimensions and lets WriteTags send
 * the tags, size buffer_ and restart the row count. LayoutOf supplies both the tags and the line
 * size, so the two agree, and it throws TiffError for a type it does not know.
 */
#include "tiff/tiff_write.h"

namespace {

struct WriteLayout {
    uint16_t photometric;
    uint16_t bits;
    uint16_t samples;
};

WriteLayout LayoutOf(int type) {
    switch (type) {
        case kTiffWriteBits:
            return {PHOTOMETRIC_MINISWHITE, 1, 1};
        case kTiffWriteGrey:
            return {PHOTOMETRIC_MINISWHITE, 8, 1};
        case kTiffWriteRgb:
            return {PHOTOMETRIC_RGB, 8, 3};
        case kTiffWriteLab:
            return {PHOTOMETRIC_CIELAB, 8, 3};
        case kTiffWritePal4:
            return {PHOTOMETRIC_PALETTE, 4, 1};
        case kTiffWritePal8:
            return {PHOTOMETRIC_PALETTE, 8, 1};
        default:
            throw TiffError{};
    }
}

size_t LineBytes(uint32_t width, const WriteLayout& layout) {
    // Rounds up to whole bytes: 5 pixels of 4 bits give (20 + 7) / 8 = 3. Widening width first
    // keeps the product from wrapping at 32 bits where size_t is wider.
    return (size_t(width) * layout.samples * layout.bits + 7) / 8;
}

}  // namespace

bool LibTiff::Open(const char* path, bool write) {
    // Releases a handle left from an earlier Open, which the assignment below would otherwise
    // leak.
    Close();
    tiff_ = OpenTiffQuietly(path, write ? "w" : "r", &messages_);
    if (tiff_ == nullptr) return false;
    // If this throws, tiff_ stays open until Close or the destructor releases it.
    if (!write) ReadTags();
    return true;
}

void LibTiff::ReadTags() {
    uint16_t bits = 1;
    uint16_t photometric = 0;
    uint16_t planar = 1;
    uint16_t samples = 1;
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_);
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
    // Without this tag the variable keeps its 0, so the image is treated as white-is-zero.
    TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (planar != PLANARCONFIG_CONTIG) throw TiffError{};
    // The comparison covers photometric 0 and 1 alike, so type_ does not record which of them the
    // file had.
    if (photometric <= PHOTOMETRIC_MINISBLACK && samples == 1 && bits == 1) {
        type_ = kTiffWriteBits;
    } else if (photometric <= PHOTOMETRIC_MINISBLACK && samples == 1 && bits == 8) {
        type_ = kTiffWriteGrey;
    } else if (photometric == PHOTOMETRIC_RGB && samples == 3 && bits == 8) {
        type_ = kTiffWriteRgb;
    } else {
        throw TiffError{};
    }
    buffer_.assign(LineBytes(width_, LayoutOf(type_)), 0);
}

void LibTiff::Create(uint32_t width, uint32_t height, int type) {
    LayoutOf(type);  // refuses an unknown type before anything is written
    width_ = width;
    height_ = height;
    type_ = type;
    WriteTags();
}

// Must run before the first line is written, because libtiff refuses to change tags such as the
// width once image data has been started.
void LibTiff::WriteTags() {
    const WriteLayout layout = LayoutOf(type_);
    if (tiff_ == nullptr) throw TiffError{};
    TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, width_);
    TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, height_);
    TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, 360.0f);
    TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, 360.0f);
    TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    buffer_.assign(LineBytes(width_, layout), 0);
    row_ = 0;
}

bool LibTiff::WriteLine(const uint8_t* data) {
    // With height_ 3, rows 0 to 2 are written and a fourth call returns false without reaching
    // libtiff. row_ also advances when a write fails, so the next call goes to the following row.
    if (tiff_ == nullptr || row_ >= height_) return false;
    // libtiff's scan-line writer takes a mutable buffer but does not change it for
    // uncompressed data.
    return TIFFWriteScanline(tiff_, const_cast<uint8_t*>(data), row_++, 0) == 1;
}

void LibTiff::Close() {
    // For a file being written, TIFFClose also flushes the data and writes the directory, so the
    // file is complete only after this. Clearing the handle lets the destructor call Close again
    // without harm.
    if (tiff_ != nullptr) TIFFClose(tiff_);
    tiff_ = nullptr;
}

void LibTiff::SetColorMap(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    // libtiff copies 2 to the power of the bit depth entries from each array, 16 for
    // kTiffWritePal4 and 256 for kTiffWritePal8. The depth must therefore be set first, which
    // Create does.
    if (tiff_ != nullptr) TIFFSetField(tiff_, TIFFTAG_COLORMAP, red, green, blue);
}
