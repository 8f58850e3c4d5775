// Rendering a chart record into its output image.

#include <cstring>

#include "workflow/chart/make_tiff_file.h"

namespace workflow {
namespace {

// Results of an item that leave it out without ending the walk: a text with
// nothing to draw, a picture without a path.
bool SkipsItem(int16_t type, int code) {
    if (type == kChartItemText) return code == kChartNothingToDraw || code == kChartEmptyText;
    if (type == kChartItemPicture) return code == kChartNoPicturePath;
    return false;
}

// Dispatches on the same types as DrawItem, and both treat an unlisted type as a picture. A new
// item type has to be added to both, or it would be measured as one kind and drawn as another.
int MeasureItem(const CMakeTiffFile& image, const ChartItem& item, PixelRect& rect) {
    switch (item.type) {
        case kChartItemPatchBlock:
            return image.MeasurePatchBlock(item.patchBlock, rect);
        case kChartItemText:
            return image.MeasureText(item.text, rect);
        case kChartItemRecolour:
            return image.MeasureRecolour(item.recolour, rect);
        default:
            return image.MeasurePicture(item.picture, rect);
    }
}

int DrawItem(CMakeTiffFile& image, const ChartItem& item) {
    switch (item.type) {
        case kChartItemPatchBlock:
            return image.DrawPatchBlock(item.patchBlock);
        case kChartItemText:
            return image.DrawText(item.text);
        case kChartItemRecolour:
            return image.DrawRecolour(item.recolour);
        default:
            return image.DrawPicture(item.picture);
    }
}

}  // namespace

// Scaling comes before the items so that their positions are worked out against the final
// resolution. Saving comes last, so an item that ends the walk with an error leaves no output
// written.
int COTRXMakeTiff::Make(const CHART_TIFF_INFO& chart) {
    if (chart.basePath[0] == '\0' || chart.outputPath[0] == '\0') return kChartPathMissing;
    if (chart.scaleX == 0 || chart.scaleY == 0) return kChartBadRecord;
    // Items and their byte count must be both present or both absent. A chart without items is
    // valid and yields just the scaled template.
    if ((chart.items == nullptr) != (chart.itemBytes == 0) || chart.itemBytes < 0) return kChartBadRecord;
    // The path fields may be filled to the last byte without a terminator, so the length is
    // bounded by the array size.
    const std::string templatePath(chart.basePath, strnlen(chart.basePath, sizeof chart.basePath));
    const std::string outputPath(chart.outputPath, strnlen(chart.outputPath, sizeof chart.outputPath));

    CMakeTiffFile image;
    if (int code = image.Load(templatePath); code != kChartOk) return code;
    // Uncompressed output is one of the conditions for Save to reuse the template's bytes.
    if (int code = image.SetCompression(0); code != kChartOk) return code;
    if (int code = image.Scale(chart.scaleX, chart.scaleY); code != kChartOk) return code;

    ChartItemWalker walker(chart.items, chart.itemBytes);
    ChartItem item;
    for (int next = walker.Next(item); next != 0; next = walker.Next(item)) {
        // 1 means an item was read and 0 ends the list; other values are error codes passed on as
        // they are.
        if (next != 1) return next;
        if (chart.growFlag == 1) {
            PixelRect rect;
            int code = MeasureItem(image, item, rect);
            if (SkipsItem(item.type, code)) continue;
            // The canvas must hold the item before it is drawn, and later items then measure
            // against the grown size.
            if (code == kChartOk) code = image.GrowCanvas(rect);
            if (code != kChartOk) return code;
        }
        // The skip test is repeated because without growFlag nothing was measured beforehand.
        if (int code = DrawItem(image, item); code != kChartOk && !SkipsItem(item.type, code)) return code;
    }
    return image.Save(outputPath);
}

}  // namespace workflow
