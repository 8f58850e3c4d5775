// Loading the template, scaling, growing the canvas and the pixel routines.

#include "workflow/chart/make_tiff_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "chart/quiet_tiff.h"

namespace workflow {
namespace {

// Reads a template's rows into pixels: kChartOk, kChartReadWriteError or kChartOutOfMemory.
int ReadRows(TIFF* tiff, size_t bytesPerLine, uint32_t length, std::vector<uint8_t>& pixels) {
    // The pixels grow with the rows that arrive: a header may name gigabytes that the file does not hold.
    constexpr size_t kUpFrontBytes = size_t{64} << 20;
    // A declared size can pass the caller's limit and still fail to allocate, so bad_alloc from
    // the reserve, the line buffer or an insert becomes a return code here.
    try {
        pixels.clear();
        // The reservation stops at 64 MiB and larger images grow as rows arrive. The product
        // cannot wrap, because Load has already held it to kLargestImageBytes.
        pixels.reserve(std::min(bytesPerLine * length, kUpFrontBytes));
        std::vector<uint8_t> line(bytesPerLine);
        for (uint32_t y = 0; y < length; ++y) {
            // libtiff fills a whole scanline into the buffer, so the caller must have checked that
            // bytesPerLine equals the library's scanline size. Rows are asked for in ascending
            // order, as compressed strips need.
            if (TIFFReadScanline(tiff, line.data(), y, 0) != 1) return kChartReadWriteError;
            pixels.insert(pixels.end(), line.begin(), line.end());
        }
    } catch (const std::bad_alloc&) {
        return kChartOutOfMemory;
    }
    return kChartOk;
}

}  // namespace

// Unit 3 means dots per centimetre in TIFF, so 100 becomes 254 dots per inch. Other units pass
// through as if they were already per inch.
double TiffImageInfo::DotsPerInchX() const {
    return resolutionUnit == 3 ? xResolution * 2.54 : xResolution;
}

double TiffImageInfo::DotsPerInchY() const {
    return resolutionUnit == 3 ? yResolution * 2.54 : yResolution;
}

// Must succeed before other methods are used. The header is checked field by field, each failure
// with its own code, and pixels are read only once the layout is known to fit the pixel routines.
int CMakeTiffFile::Load(const std::string& templatePath) {
    // Kept because SaveIntoTemplate reads the template file a second time.
    templatePath_ = templatePath;
    QuietTiff file(templatePath, "r");
    TIFF* tiff = file.get();
    if (tiff == nullptr) return kChartCannotOpen;
    TiffImageInfo info;
    uint16_t u16 = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &info.width) != 1) return kChartNoWidth;
    if (TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &info.length) != 1) return kChartNoLength;
    if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &info.rowsPerStrip) != 1) return kChartNoRowsPerStrip;
    if (TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &info.bitsPerSample) != 1 ||
        (info.bitsPerSample != 8 && info.bitsPerSample != 16))
        return kChartBadBitsPerSample;
    // Only 1 or 2 can result, which is why the pixel routines handle just those two cases.
    info.bytesPerSample = static_cast<uint16_t>(info.bitsPerSample / 8);
    // The upper bound protects BlankPixel, whose colour array holds kChartColourValues entries and
    // is filled up to samplesPerPixel.
    if (TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &info.samplesPerPixel) != 1 ||
        info.samplesPerPixel == 0 || info.samplesPerPixel > kChartColourValues)
        return kChartNoSamplesPerPixel;
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    // The array belongs to libtiff and goes away with the file, so it is copied. Clipping its
    // count to samplesPerPixel keeps ColourSamples from going negative.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) == 1 && extraKinds != nullptr)
        info.extraSamples.assign(extraKinds,
                                 extraKinds + std::min<uint16_t>(extraCount, info.samplesPerPixel));
    if (TIFFGetField(tiff, TIFFTAG_COMPRESSION, &info.compression) != 1 ||
        (info.compression != COMPRESSION_NONE && info.compression != COMPRESSION_LZW &&
         info.compression != COMPRESSION_ADOBE_DEFLATE))
        return kChartBadCompression;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &info.photometric) != 1 ||
        (info.photometric != kPhotometricRgb && info.photometric != kPhotometricSeparated))
        return kChartBadPhotometric;
    // Scaling, blanking and drawing treat a pixel as one run of adjacent samples, which separate
    // planes would not give.
    if (TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &u16) != 1 || u16 != PLANARCONFIG_CONTIG)
        return kChartBadPlanarConfig;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &info.xResolution) != 1 ||
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &info.yResolution) != 1)
        return kChartNoResolution;
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &info.resolutionUnit) != 1) return kChartNoResolutionUnit;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    if (TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || offsets == nullptr || strips == 0)
        return kChartNoStripOffsets;
    info.firstStripOffset = offsets[0];
    if (TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && counts != nullptr) {
        // Contiguous holds until a strip fails to start where the one before it ended: offsets 8
        // and 108 with a first count of 100 pass, 8 and 112 do not. Without byte counts it is not
        // set here, and Save then writes a new file.
        info.stripsContiguous = true;
        for (uint32_t i = 0; i < strips; ++i) {
            if (i > 0 && offsets[i] != offsets[i - 1] + counts[i - 1]) info.stripsContiguous = false;
            info.stripBytes += counts[i];
        }
    }
    // libtiff swaps 16-bit samples while reading, so pixels_ is in machine order. Save needs this
    // flag to know that the template's own bytes are not.
    info.byteSwapped = TIFFIsByteSwapped(tiff) != 0;
    info.bytesPerLine = size_t{info.width} * info.samplesPerPixel * info.bytesPerSample;
    if (info.bytesPerLine == 0) return kChartReadWriteError;

    // template_ stays as loaded while output_ follows later changes; Save compares the two to
    // choose how to write.
    template_ = info;
    output_ = info;
    sizeChanged_ = false;
    // Dividing the limit avoids a product that could wrap. It has to come before ReadRows, which
    // multiplies the same two values.
    if (info.length != 0 && info.bytesPerLine > kLargestImageBytes / info.length) return kChartOutOfMemory;
    // A mismatch would let TIFFReadScanline write past the line buffer, or leave part of it
    // unfilled.
    if (static_cast<size_t>(TIFFScanlineSize64(tiff)) != info.bytesPerLine) return kChartReadWriteError;
    return ReadRows(tiff, info.bytesPerLine, info.length, pixels_);
}

// Changes output_ only, so the template's own compression stays available to Save. An unknown kind
// leaves the current setting in place.
int CMakeTiffFile::SetCompression(int kind) {
    switch (kind) {
        case 0:
            output_.compression = COMPRESSION_NONE;
            return kChartOk;
        case 1:
            output_.compression = COMPRESSION_LZW;
            return kChartOk;
        case 2:
            output_.compression = COMPRESSION_ADOBE_DEFLATE;
            return kChartOk;
        default:
            return kChartBadCompression;
    }
}

// Enlarges by repetition: with factors 2 and 3 each pixel becomes a block 2 wide and 3 high, with
// no blending. A failure leaves the image as it was.
int CMakeTiffFile::Scale(uint16_t horizontal, uint16_t vertical) {
    if (horizontal == 1 || vertical == 1) return kChartOk;
    if (horizontal == 0 || vertical == 0) return kChartBadRecord;
    // Widened to 64 bits first, as a 32-bit product could wrap and slip past the range check
    // below.
    const uint64_t width = uint64_t{output_.width} * horizontal;
    const uint64_t length = uint64_t{output_.length} * vertical;
    if (width > UINT32_MAX || length > UINT32_MAX) return kChartOutOfMemory;
    const size_t pixelBytes = size_t{output_.samplesPerPixel} * output_.bytesPerSample;
    const size_t bytesPerLine = static_cast<size_t>(width) * pixelBytes;
    std::vector<uint8_t> scaled;
    // A second buffer is needed because the old rows are still being read while the new ones are
    // written.
    if (!ResizePixels(scaled, bytesPerLine, static_cast<uint32_t>(length))) return kChartOutOfMemory;
    for (uint32_t y = 0; y < output_.length; ++y) {
        const uint8_t* from = Line(y);
        // First output row of the block for source row y: with vertical 3, source row 2 starts at
        // output row 6.
        uint8_t* first = scaled.data() + size_t{y} * vertical * bytesPerLine;
        for (uint32_t x = 0; x < output_.width; ++x)
            for (uint16_t r = 0; r < horizontal; ++r)
                std::memcpy(first + (size_t{x} * horizontal + r) * pixelBytes, from + x * pixelBytes,
                            pixelBytes);
        // The first row of the block is complete by now, so the remaining vertical - 1 rows are
        // plain copies of it.
        for (uint16_t r = 1; r < vertical; ++r) std::memcpy(first + r * bytesPerLine, first, bytesPerLine);
    }
    // Pixels and dimensions change together, and only after the loops, which still rely on the old
    // width and length.
    pixels_ = std::move(scaled);
    output_.width = static_cast<uint32_t>(width);
    output_.length = static_cast<uint32_t>(length);
    output_.bytesPerLine = bytesPerLine;
    // Resolution grows with the pixel count, so the physical size holds: 300 pixels at 300 dpi
    // doubled are 600 at 600 dpi, still one inch.
    output_.xResolution *= horizontal;
    output_.yResolution *= vertical;
    // Rules out SaveIntoTemplate, whose header would still describe the old size.
    sizeChanged_ = true;
    return kChartOk;
}

// Sizes are converted before positions, because an edge-aligned position depends on the size in
// pixels. Results refer to the current canvas and go stale for aligned items once it grows.
PixelRect CMakeTiffFile::ToPixels(uint16_t positionUnit, double x, double y, uint16_t sizeUnit, double width,
                                  double height) const {
    PixelRect rect;
    rect.width = ChartUnitsToPixels(sizeUnit, width, output_.DotsPerInchX());
    rect.height = ChartUnitsToPixels(sizeUnit, height, output_.DotsPerInchY());
    rect.x = AlignX(x, rect.width, positionUnit);
    rect.y = AlignY(y, rect.height, positionUnit);
    return rect;
}

// Exactly -1 means flush with the right edge: on a canvas 1000 wide, an item of 200 starts at 800.
// An item wider than the canvas gets a negative start.
int64_t CMakeTiffFile::AlignX(double x, int64_t width, uint16_t unit) const {
    return x == -1 ? int64_t{output_.width} - width : ChartUnitsToPixels(unit, x, output_.DotsPerInchX());
}

// The same rule against the bottom edge: length 500 and height 50 give 450.
int64_t CMakeTiffFile::AlignY(double y, int64_t height, uint16_t unit) const {
    return y == -1 ? int64_t{output_.length} - height : ChartUnitsToPixels(unit, y, output_.DotsPerInchY());
}

int CMakeTiffFile::GrowCanvas(uint16_t positionUnit, double x, double y, uint16_t sizeUnit, double width,
                              double height) {
    return GrowCanvas(ToPixels(positionUnit, x, y, sizeUnit, width, height));
}

// Extends only to the right and downwards, so existing pixels keep their coordinates. A rect at x
// 900, 300 wide, on a 1000 by 800 image ending at row 700 gives 1200 by 800. An axis aligned with
// -1 ends exactly at the edge and does not grow.
int CMakeTiffFile::GrowCanvas(const PixelRect& rect) {
    const int64_t right = rect.x + rect.width;
    const int64_t bottom = rect.y + rect.height;
    if (right <= output_.width && bottom <= output_.length) return kChartOk;
    // Taking the larger value per axis keeps an image that grows in one direction from shrinking
    // in the other.
    const int64_t width = std::max<int64_t>(output_.width, right);
    const int64_t length = std::max<int64_t>(output_.length, bottom);
    if (width > UINT32_MAX || length > UINT32_MAX) return kChartOutOfMemory;
    const size_t pixelBytes = size_t{output_.samplesPerPixel} * output_.bytesPerSample;
    const size_t bytesPerLine = static_cast<size_t>(width) * pixelBytes;
    std::vector<uint8_t> grown;
    if (!ResizePixels(grown, bytesPerLine, static_cast<uint32_t>(length))) return kChartOutOfMemory;
    // One blank line, copied into every line, then the old image over the top-left corner.
    for (int64_t x = 0; x < width; ++x) BlankPixel(grown.data() + x * pixelBytes);
    for (int64_t y = 1; y < length; ++y)
        std::memcpy(grown.data() + y * bytesPerLine, grown.data(), bytesPerLine);
    // Old rows keep their old byte count but land at the new stride, so the added strip on the
    // right stays blank.
    for (uint32_t y = 0; y < output_.length; ++y)
        std::memcpy(grown.data() + y * bytesPerLine, Line(y), output_.bytesPerLine);
    pixels_ = std::move(grown);
    // Set only now: the copy above needed the old length and bytesPerLine.
    output_.width = static_cast<uint32_t>(width);
    output_.length = static_cast<uint32_t>(length);
    output_.bytesPerLine = bytesPerLine;
    sizeChanged_ = true;
    return kChartOk;
}

// Dividing tests the limit without overflow, and a length of 0 skips the division. False covers
// both the limit and a failed allocation; callers report either as out of memory.
bool CMakeTiffFile::ResizePixels(std::vector<uint8_t>& pixels, size_t bytesPerLine, uint32_t length) {
    if (length != 0 && bytesPerLine > kLargestImageBytes / length) return false;
    try {
        pixels.assign(bytesPerLine * length, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Extra samples come last in a pixel, so this is also the index of the first one: 5 samples with 1
// extra give 4.
int CMakeTiffFile::ColourSamples() const {
    return output_.samplesPerPixel - static_cast<int>(output_.extraSamples.size());
}

// Also serves as the bit mask in SampleOf, so it has to be all ones for the sample width.
int32_t CMakeTiffFile::FullSample() const {
    return output_.bytesPerSample == 2 ? 0xFFFF : 0xFF;
}

// With 8 bits and one extra sample, RGB stores 255, 255, 255, 0. Four inks plus one extra store 0,
// 0, 0, 0, 255, because SampleOf turns the extra's zero ink into full.
void CMakeTiffFile::BlankPixel(uint8_t* pixel) const {
    // RGB: white, nothing on the extra samples; separated: no ink on any sample.
    const bool rgb = output_.photometric == kPhotometricRgb;
    int32_t colour[kChartColourValues];
    for (int s = 0; s < output_.samplesPerPixel; ++s)
        colour[s] = rgb && s < ColourSamples() ? FullSample() : 0;
    SetPixel(pixel, colour, output_.samplesPerPixel);
}

// Maps a chart value to its stored form, shared by SetPixel and PixelEquals so that both agree.
// Values are masked, not clamped: at 8 bits 300 becomes 44. A complemented sample of 100 is stored
// as 155.
int32_t CMakeTiffFile::SampleOf(int sample, int32_t value) const {
    // A separated chart carries its extra samples complemented (full is no ink), as the
    // rasterizers read them; the chart's values are ink amounts on every sample.
    const bool complemented = output_.photometric != kPhotometricRgb && sample >= ColourSamples();
    const int32_t full = FullSample();
    const int32_t inRange = value & full;
    return complemented ? full - inRange : inRange;
}

// Writes the leading samples only; those beyond the given count keep their previous value. The
// caller must supply at least as many colours as it announces.
void CMakeTiffFile::SetPixel(uint8_t* pixel, const int32_t* colour, int samples) const {
    samples = std::min<int>(samples, output_.samplesPerPixel);
    if (output_.bytesPerSample == 1) {
        for (int s = 0; s < samples; ++s) pixel[s] = static_cast<uint8_t>(SampleOf(s, colour[s]));
        return;
    }
    for (int s = 0; s < samples; ++s) {
        const auto value = static_cast<uint16_t>(SampleOf(s, colour[s]));
        // Copied bytewise because a pixel address need not be aligned for uint16_t. The value goes
        // in machine order, like the rows libtiff delivered.
        std::memcpy(pixel + 2 * s, &value, 2);
    }
}

// Compares in stored form, so a pixel written by SetPixel matches the same colour even where
// values were masked or complemented. Only the given leading samples count, and with none of them
// the result is true.
bool CMakeTiffFile::PixelEquals(const uint8_t* pixel, const int32_t* colour, int samples) const {
    samples = std::min<int>(samples, output_.samplesPerPixel);
    for (int s = 0; s < samples; ++s) {
        uint16_t value = pixel[s];
        // For 16-bit samples this replaces the single byte read above, which is meaningful only at
        // 8 bits.
        if (output_.bytesPerSample == 2) std::memcpy(&value, pixel + 2 * s, 2);
        if (value != SampleOf(s, colour[s])) return false;
    }
    return true;
}

}  // namespace workflow
