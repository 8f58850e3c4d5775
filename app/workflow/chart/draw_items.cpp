// Drawing the chart items into the compositor's image.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/text_bitmap.h"
#include "workflow/chart/make_tiff_file.h"

namespace workflow {
namespace {

// The patch grid of a block: patch k of a run spans from Edge(k) to Edge(k + 1)
// pixels from the block's start, taken from the grid of the whole chart so that
// rounding does not add up along the block.
struct GridAxis {
    uint16_t unit;
    double size;
    uint32_t first;  // the block's first index on the chart's grid
    int16_t gap;
    double dotsPerInch;

    // Both edges are converted from the chart's origin and then subtracted. With rounding to the
    // nearest pixel, patches of 10.4 pixels from index 0 have edges 0, 10, 21, 31 and 42: widths
    // vary by a pixel, but the error does not grow.
    int64_t Edge(int64_t k) const {
        return ChartUnitsToPixels(unit, (first + k) * size, dotsPerInch) -
               ChartUnitsToPixels(unit, first * size, dotsPerInch);
    }
    // Gaps are whole pixels added on top of the grid, k of them before patch k. End adds the same
    // k gaps, so the gap after a patch is not part of it.
    int64_t Start(int64_t k) const { return Edge(k) + k * gap; }
    int64_t End(int64_t k) const { return Edge(k + 1) + k * gap; }
};

struct PatchGrid {
    GridAxis columns;
    GridAxis rows;
    int64_t columnCount = 0;
    int64_t rowCount = 0;
};

// Also turns away NaN and infinity, which could not be converted to a meaningful pixel count.
bool IsPositive(double size) {
    return std::isfinite(size) && size > 0;
}

}  // namespace

int CMakeTiffFile::MeasurePatchBlock(const ChartPatchBlock& block, PixelRect& rect) const {
    // An outline width is needed only when fill is not 1. The value count must match the image's
    // samples, because DrawPatchBlock writes a patch's values straight into its pixels.
    if (block.values.empty() || block.patchCount <= 0 || block.valueCount == 0 ||
        (block.fill != 1 && block.outlineWidth <= 0) || block.valueCount != output_.samplesPerPixel ||
        block.runLength == 0 || !IsPositive(block.patchWidth) || !IsPositive(block.patchHeight))
        return kChartBadRecord;
    // Rounds up, so a last, partly filled run counts: 10 patches in runs of 4 make 3 runs.
    const int64_t runs = (block.patchCount + block.runLength - 1) / block.runLength;
    const int64_t columns = block.runsAreRows == 1 ? block.runLength : runs;
    const int64_t rows = block.runsAreRows == 1 ? runs : block.runLength;
    const GridAxis x{block.sizeUnit, block.patchWidth, block.firstColumn, block.gapAfterPatch,
                     output_.DotsPerInchX()};
    const GridAxis y{block.sizeUnit, block.patchHeight, block.firstRow, block.gapAfterRun,
                     output_.DotsPerInchY()};
    // The end of the last patch is the extent, so no gap follows it. The size has to be known
    // before the alignment calls, which take it to place the block.
    rect.width = x.End(columns - 1);
    rect.height = y.End(rows - 1);
    rect.x = AlignX(block.startX, rect.width, block.startUnit);
    rect.y = AlignY(block.startY, rect.height, block.startUnit);
    return kChartOk;
}

// Builds the same grid as MeasurePatchBlock and adds the measured origin to it; a change to the
// run or axis arithmetic has to be made in both. The block may stick out of the image on any side,
// and the pixel loops clip it.
int CMakeTiffFile::DrawPatchBlock(const ChartPatchBlock& block) {
    PixelRect extent;
    if (const int code = MeasurePatchBlock(block, extent); code != kChartOk) return code;
    const bool runsAreRows = block.runsAreRows == 1;
    const int64_t runs = (block.patchCount + block.runLength - 1) / block.runLength;
    const int64_t columns = runsAreRows ? block.runLength : runs;
    const int64_t rows = runsAreRows ? runs : block.runLength;
    const GridAxis xAxis{block.sizeUnit, block.patchWidth, block.firstColumn, block.gapAfterPatch,
                         output_.DotsPerInchX()};
    const GridAxis yAxis{block.sizeUnit, block.patchHeight, block.firstRow, block.gapAfterRun,
                         output_.DotsPerInchY()};
    const size_t pixelBytes = size_t{output_.samplesPerPixel} * output_.bytesPerSample;
    const int64_t border = block.fill == 1 ? 0 : block.outlineWidth;

    for (int64_t row = 0; row < rows; ++row) {
        const int64_t top = extent.y + yAxis.Start(row);
        const int64_t bottom = extent.y + yAxis.End(row);
        if (top >= int64_t{output_.length}) break;
        // Mirroring changes which value a grid position shows, not where the position lies. With 3
        // rows and orderY 1, the top row takes the values of row 2.
        const int64_t valueRow = block.orderY == 1 ? rows - 1 - row : row;
        for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(bottom, output_.length); ++y) {
            uint8_t* line = Line(static_cast<uint32_t>(y));
            const bool edgeLine = y - top < border || bottom - y <= border;
            for (int64_t column = 0; column < columns; ++column) {
                const int64_t left = extent.x + xAxis.Start(column);
                const int64_t right = extent.x + xAxis.End(column);
                if (left >= int64_t{output_.width}) break;
                const int64_t valueColumn = block.orderX == 1 ? columns - 1 - column : column;
                // Values are stored run by run. With runs of 4, position 2 of run 1 is patch 6,
                // whether the run lies along a row or down a column.
                const int64_t patch =
                    runsAreRows ? valueRow * columns + valueColumn : valueColumn * rows + valueRow;
                // The last run may be short: 10 patches in 3 runs of 4 leave slots 10 and 11
                // empty, and the image shows through there. The loop must go on, since with
                // mirrored order the empty slots come before the filled ones.
                if (patch >= block.patchCount) continue;
                const int32_t* value = block.values.data() + patch * block.valueCount;
                for (int64_t x = std::max<int64_t>(left, 0); x < std::min<int64_t>(right, output_.width);
                     ++x) {
                    // Inside an outlined patch only the border pixels are set; the others keep
                    // what the image had.
                    if (border > 0 && !edgeLine && x - left >= border && right - x > border) continue;
                    SetPixel(line + x * pixelBytes, value, block.valueCount);
                }
            }
        }
    }
    return kChartOk;
}

// The rectangle comes from the chosen entry alone. A width or height of -1 reaches from the start
// to the image's far edge, so the start has to be converted first.
int CMakeTiffFile::MeasureRecolour(const ChartRecolour& item, PixelRect& rect) const {
    if (item.chosenEntry >= item.entries.size()) return kChartBadRecord;
    const ChartRecolourEntry& entry = item.entries[item.chosenEntry];
    rect.x = ChartUnitsToPixels(entry.startUnit, entry.startX, output_.DotsPerInchX());
    rect.y = ChartUnitsToPixels(entry.startUnit, entry.startY, output_.DotsPerInchY());
    rect.width = entry.width == -1 ? int64_t{output_.width} - rect.x
                                   : ChartUnitsToPixels(entry.sizeUnit, entry.width, output_.DotsPerInchX());
    rect.height = entry.height == -1
                      ? int64_t{output_.length} - rect.y
                      : ChartUnitsToPixels(entry.sizeUnit, entry.height, output_.DotsPerInchY());
    return kChartOk;
}

// Works on the pixels already in the image, so the result depends on which items were drawn before
// it. Only pixels equal to findColour change, and the rectangle is clipped to the image.
int CMakeTiffFile::DrawRecolour(const ChartRecolour& item) {
    PixelRect rect;
    if (const int code = MeasureRecolour(item, rect); code != kChartOk) return code;
    const ChartRecolourEntry& entry = item.entries[item.chosenEntry];
    const size_t pixelBytes = size_t{output_.samplesPerPixel} * output_.bytesPerSample;
    const int64_t right = std::min<int64_t>(rect.x + rect.width, output_.width);
    const int64_t bottom = std::min<int64_t>(rect.y + rect.height, output_.length);
    for (int64_t y = std::max<int64_t>(rect.y, 0); y < bottom; ++y) {
        uint8_t* line = Line(static_cast<uint32_t>(y));
        for (int64_t x = std::max<int64_t>(rect.x, 0); x < right; ++x) {
            uint8_t* pixel = line + x * pixelBytes;
            if (PixelEquals(pixel, entry.findColour, entry.valueCount))
                SetPixel(pixel, entry.replaceColour, entry.valueCount);
        }
    }
    return kChartOk;
}

namespace {

// A failed drawing, and any value outside the named ones, ends at the return below the switch.
int TextCode(platform::ui::TextResult result) {
    switch (result) {
        case platform::ui::TextResult::kOk:
            return kChartOk;
        case platform::ui::TextResult::kEmpty:
            return kChartNothingToDraw;
        case platform::ui::TextResult::kFontFailed:
            return kChartFontFailed;
        case platform::ui::TextResult::kDrawFailed:
            break;
    }
    return kChartDrawFailed;
}

// A box side in pixels: -1 stays "as the text needs".
bool BoxSide(uint16_t unit, double value, double dotsPerInch, int& pixels) {
    // The marker is tested before the conversion, which would otherwise treat -1 as a length.
    if (value == -1) {
        pixels = -1;
        return true;
    }
    const int64_t converted = ChartUnitsToPixels(unit, value, dotsPerInch);
    // The limit of 16777216 pixels keeps the narrowing to int from overflowing.
    if (converted < 0 || converted > (int64_t{1} << 24)) return false;
    pixels = static_cast<int>(converted);
    return true;
}

// The text block of an item at the image's resolution; false for a bad item.
bool TextBlockOf(const ChartText& text, const TiffImageInfo& image, platform::ui::TextBlock& block) {
    if (text.rotation < 0 || text.rotation > 3) return false;
    block.face = text.faceName;
    // Font sizes are in points, 72 to the inch: 10 points at 600 dots per inch give 83 pixels, the
    // fraction being dropped.
    block.pixelHeight = static_cast<int>(text.fontSize * image.DotsPerInchY() / 72);
    const bool rightAligned = text.alignment == 1;
    // For rotations 0 and 1 the block follows the item's alignment; for 2 and 3 the side is
    // swapped, so a left-aligned item sets alignRight.
    block.alignRight = rightAligned == (text.rotation <= 1);
    block.rotation = text.rotation;
    block.text = text.text;
    return BoxSide(text.boxUnit, text.boxWidth, image.DotsPerInchX(), block.boxWidth) &&
           BoxSide(text.boxUnit, text.boxHeight, image.DotsPerInchY(), block.boxHeight);
}

}  // namespace

// The text is laid out first, because both ways of placing it need the measured size: a
// right-aligned text subtracts its width from the right edge, and the others pass it to the
// alignment calls.
int CMakeTiffFile::MeasureText(const ChartText& text, PixelRect& rect) const {
    if (text.text.empty()) return kChartEmptyText;
    platform::ui::TextBlock block;
    if (!TextBlockOf(text, output_, block)) return kChartBadRecord;
    int width = 0;
    int height = 0;
    if (const int code = TextCode(platform::ui::MeasureTextBlock(block, width, height)); code != kChartOk)
        return code;
    rect.width = width;
    rect.height = height;
    if (text.alignment == 1) {
        // x is the right edge (-1: the image's far edge).
        const int64_t rightEdge =
            text.startX == -1 ? int64_t{output_.width}
                              : ChartUnitsToPixels(text.startUnit, text.startX, output_.DotsPerInchX());
        rect.x = rightEdge - width;
    } else {
        rect.x = AlignX(text.startX, width, text.startUnit);
    }
    rect.y = AlignY(text.startY, height, text.startUnit);
    return kChartOk;
}

int CMakeTiffFile::DrawText(const ChartText& text) {
    PixelRect rect;
    if (const int code = MeasureText(text, rect); code != kChartOk) return code;
    platform::ui::TextBlock block;
    // The result needs no check: MeasureText has just accepted the same item with the same image
    // information.
    TextBlockOf(text, output_, block);
    std::vector<uint8_t> grey;
    int width = 0;
    int height = 0;
    // The rendered width and height index the grey buffer; the measured rectangle gives only the
    // position.
    if (const int code = TextCode(platform::ui::RenderTextBlock(block, grey, width, height));
        code != kChartOk)
        return code;
    const size_t pixelBytes = size_t{output_.samplesPerPixel} * output_.bytesPerSample;
    for (int row = 0; row < height; ++row) {
        const int64_t y = rect.y + row;
        if (y < 0) continue;
        if (y >= int64_t{output_.length}) break;
        uint8_t* line = Line(static_cast<uint32_t>(y));
        for (int column = 0; column < width; ++column) {
            const int64_t x = rect.x + column;
            if (x < 0 || x >= int64_t{output_.width}) continue;
            // Only pure black is text; the grey edge pixels leave the image as it was.
            if (grey[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] ==
                0)
                SetPixel(line + x * pixelBytes, text.colour, text.valueCount);
        }
    }
    return kChartOk;
}

// Shared by MeasurePicture and DrawPicture, so both work with the same rectangle. The caller owns
// image, which holds the loaded pixels after success.
int CMakeTiffFile::LoadPicture(const ChartPicture& picture, CMakeTiffFile& image, PixelRect& rect,
                               int64_t& ratioX, int64_t& ratioY) const {
    if (picture.path.empty()) return kChartNoPicturePath;
    if (const int code = image.Load(picture.path); code != kChartOk) return code;
    const TiffImageInfo& own = image.output_;
    const double pictureX = own.DotsPerInchX();
    const double pictureY = own.DotsPerInchY();
    // A picture may have fewer samples than the output but not more, and its resolution may not
    // exceed the output's, so both ratios below are at least 1. The negated comparisons also catch
    // NaN.
    if (own.photometric != output_.photometric || own.bitsPerSample != output_.bitsPerSample ||
        own.samplesPerPixel > output_.samplesPerPixel || !(pictureX > 0) || !(pictureY > 0) ||
        pictureX > output_.DotsPerInchX() || pictureY > output_.DotsPerInchY())
        return kChartPictureMismatch;
    // Pictures are enlarged by whole pixel repeats and the fraction is dropped: 72 dots per inch
    // on a 300 dots per inch image gives 4, so 100 picture pixels cover 400.
    ratioX = static_cast<int64_t>(output_.DotsPerInchX() / pictureX);
    ratioY = static_cast<int64_t>(output_.DotsPerInchY() / pictureY);
    rect.width = int64_t{own.width} * ratioX;
    rect.height = int64_t{own.length} * ratioY;
    rect.x = AlignX(picture.x, rect.width, picture.unit);
    rect.y = AlignY(picture.y, rect.height, picture.unit);
    return kChartOk;
}

// The file is loaded just for its size and resolution; the pixels and the ratios are dropped on
// return.
int CMakeTiffFile::MeasurePicture(const ChartPicture& picture, PixelRect& rect) const {
    CMakeTiffFile image;
    int64_t ratioX = 1;
    int64_t ratioY = 1;
    return LoadPicture(picture, image, rect, ratioX, ratioY);
}

int CMakeTiffFile::DrawPicture(const ChartPicture& picture) {
    CMakeTiffFile image;
    PixelRect rect;
    int64_t ratioX = 1;
    int64_t ratioY = 1;
    if (const int code = LoadPicture(picture, image, rect, ratioX, ratioY); code != kChartOk) return code;
    const TiffImageInfo& own = image.output_;
    // One sample size serves both images, as LoadPicture refuses a picture with different bits per
    // sample.
    const size_t sampleBytes = output_.bytesPerSample;
    const size_t pixelBytes = output_.samplesPerPixel * sampleBytes;
    const size_t ownPixelBytes = own.samplesPerPixel * sampleBytes;
    // The samples the picture lacks are full.
    std::vector<uint8_t> full(pixelBytes, 0xFF);
    for (uint32_t row = 0; row < own.length; ++row) {
        const uint8_t* from = image.Line(row);
        for (int64_t repeatY = 0; repeatY < ratioY; ++repeatY) {
            const int64_t y = rect.y + row * ratioY + repeatY;
            if (y < 0) continue;
            // Output lines only go down from here, so the first one below the image ends the
            // drawing, and that counts as success.
            if (y >= int64_t{output_.length}) return kChartOk;
            uint8_t* line = Line(static_cast<uint32_t>(y));
            for (int64_t x = std::max<int64_t>(rect.x, 0);
                 x < std::min<int64_t>(rect.x + rect.width, output_.width); ++x) {
                uint8_t* pixel = line + x * pixelBytes;
                // The whole pixel is filled first and the picture's samples then overwrite its
                // beginning: a 3-sample picture on a 4-sample image leaves the fourth at 0xFF.
                std::memcpy(pixel, full.data(), pixelBytes);
                // Dividing the distance from the unclipped left edge picks the source pixel: at
                // ratio 4, distances 0 to 3 read pixel 0 and 4 to 7 read pixel 1. A picture
                // starting left of the image therefore begins partway in.
                std::memcpy(pixel, from + static_cast<size_t>((x - rect.x) / ratioX) * ownPixelBytes,
                            ownPixelBytes);
            }
        }
    }
    return kChartOk;
}

}  // namespace workflow
