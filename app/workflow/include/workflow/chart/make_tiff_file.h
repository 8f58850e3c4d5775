#pragma once
// The TIFF compositor of chart images: it loads a template TIFF into one buffer of
// the whole image, scales it up by whole factors, grows its canvas, draws the
// chart items into it and writes it out. Every operation returns 0 or one of the
// compositor codes below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/chart_items.h"
#include "common/chart_tiff_info.h"

namespace workflow {

// Compositor codes.
enum ChartCode : int {
    kChartOk = 0,
    kChartNothingToDraw = 1,
    kChartPathMissing = 2,
    kChartNoRowsPerStrip = 3,
    kChartBadBitsPerSample = 4,
    kChartNoSamplesPerPixel = 5,
    kChartBadPlanarConfig = 8,
    kChartBadPhotometric = 9,
    kChartNoWidth = 11,
    kChartNoLength = 12,
    kChartBadCompression = 13,
    kChartPictureMismatch = 15,
    kChartCannotOpen = 16,
    kChartReadWriteError = 17,
    kChartNoStripOffsets = 18,
    kChartNoResolution = 19,
    kChartNoResolutionUnit = 20,
    kChartDiskFull = 21,
    kChartOutOfMemory = 22,
    kChartDrawFailed = 23,
    kChartFontFailed = 24,
    kChartEmptyText = 25,
    kChartNoPicturePath = 26,
    kChartBadRecord = kChartBadItem,
    kChartShortWrite = 28,
};

// The largest image buffer the compositor makes (16 GiB).
inline constexpr size_t kLargestImageBytes = size_t{1} << 34;

// Photometric interpretations the compositor takes.
inline constexpr uint16_t kPhotometricRgb = 2;
inline constexpr uint16_t kPhotometricSeparated = 5;

// Description of an image as read from its tags.
struct TiffImageInfo {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bitsPerSample = 0;  // 8 or 16
    uint16_t bytesPerSample = 0;
    uint16_t samplesPerPixel = 0;
    std::vector<uint16_t> extraSamples;  // the kinds of tag 338
    uint16_t photometric = 0;
    uint16_t compression = 1;
    uint32_t rowsPerStrip = 0;
    float xResolution = 0;
    float yResolution = 0;
    uint16_t resolutionUnit = 0;
    uint64_t firstStripOffset = 0;
    bool stripsContiguous = false;  // every strip follows the one before it
    bool byteSwapped = false;       // the file's byte order is not the machine's
    uint64_t stripBytes = 0;        // all strips together
    size_t bytesPerLine = 0;

    // Pixels per inch in each direction (centimetre units converted).
    double DotsPerInchX() const;
    double DotsPerInchY() const;
};

// A rectangle in pixels of the image.
struct PixelRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

class CMakeTiffFile {
public:
    int Load(const std::string& templatePath);
    // 0 none, 1 LZW, 2 Deflate.
    int SetCompression(int kind);
    int Scale(uint16_t horizontal, uint16_t vertical);
    // Widens and lengthens the canvas so that the rectangle fits (positions of
    // -1 align to the far edge), filling the new room with the blank pixel.
    int GrowCanvas(uint16_t positionUnit, double x, double y, uint16_t sizeUnit, double width, double height);
    int GrowCanvas(const PixelRect& rect);

    // A patch block's whole extent on the image.
    int MeasurePatchBlock(const ChartPatchBlock& block, PixelRect& rect) const;
    int DrawPatchBlock(const ChartPatchBlock& block);
    int MeasureText(const ChartText& text, PixelRect& rect) const;
    int DrawText(const ChartText& text);
    int MeasureRecolour(const ChartRecolour& item, PixelRect& rect) const;
    int DrawRecolour(const ChartRecolour& item);
    int MeasurePicture(const ChartPicture& picture, PixelRect& rect) const;
    int DrawPicture(const ChartPicture& picture);

    int Save(const std::string& outputPath) const;

    const TiffImageInfo& output() const { return output_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint8_t* Line(uint32_t y) { return pixels_.data() + static_cast<size_t>(y) * output_.bytesPerLine; }

private:
    // The pixel routines of the image's kind.
    void SetPixel(uint8_t* pixel, const int32_t* colour, int samples) const;
    bool PixelEquals(const uint8_t* pixel, const int32_t* colour, int samples) const;
    void BlankPixel(uint8_t* pixel) const;
    // The stored sample of a chart value (an ink amount, or an RGB value).
    int32_t SampleOf(int sample, int32_t value) const;
    int ColourSamples() const;
    int32_t FullSample() const;
    // Zeroed lines for an image; false when it is larger than the compositor
    // takes or memory runs out.
    static bool ResizePixels(std::vector<uint8_t>& pixels, size_t bytesPerLine, uint32_t length);
    PixelRect ToPixels(uint16_t positionUnit, double x, double y, uint16_t sizeUnit, double width,
                       double height) const;
    int64_t AlignX(double x, int64_t width, uint16_t unit) const;
    int64_t AlignY(double y, int64_t height, uint16_t unit) const;
    // Loads a picture item's TIFF and places it on this image, up-scaled by the
    // whole ratios of the resolutions.
    int LoadPicture(const ChartPicture& picture, CMakeTiffFile& image, PixelRect& rect, int64_t& ratioX,
                    int64_t& ratioY) const;
    int SaveIntoTemplate(const std::string& outputPath) const;
    int SaveNew(const std::string& outputPath) const;

    TiffImageInfo template_;
    TiffImageInfo output_;
    std::vector<uint8_t> pixels_;
    std::string templatePath_;
    bool sizeChanged_ = false;
};

// Renders a chart record: loads its template, scales it, walks its items
// (growing the canvas for them when the record asks) and saves the image.
class COTRXMakeTiff {
public:
    int Make(const CHART_TIFF_INFO& chart);
};

}  // namespace workflow
