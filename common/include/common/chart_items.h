#pragma once
// The items of a chart record's item list, as a measuring plug-in writes them and
// the program reads and adds them. The list is a packed little-endian byte
// layout: every item begins with an i16 type and the i32 offset of the next item
// from the start of the list (0 for the last). The readers below check every
// offset, count and length against the list's byte count and never read outside
// it; the writers append an item of the exact layout, padded to an even length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Item types.
enum ChartItemType : int16_t {
    kChartItemPatchBlock = 0,
    kChartItemText = 1,
    kChartItemRecolour = 2,
    kChartItemPicture = 3,
};

// Units of positions and sizes.
enum ChartUnit : uint16_t {
    kChartUnitPixels = 0,
    kChartUnitMillimetres = 1,
    kChartUnitInches = 2,
};

inline constexpr int kChartColourValues = 16;  // one i32 per sample of a pixel
inline constexpr size_t kChartItemHeaderBytes = 6;
inline constexpr size_t kPatchBlockHeaderBytes = 74;
inline constexpr size_t kTextHeaderBytes = 374;
inline constexpr size_t kRecolourHeaderBytes = 10;
inline constexpr size_t kRecolourEntryBytes = 170;
inline constexpr size_t kPictureHeaderBytes = 28;
inline constexpr size_t kChartFaceNameBytes = 256;

// Result of a bad list or item (the renderer's "bad record or item").
inline constexpr int kChartBadItem = 27;

// Type 0: patches of device values on the chart's patch grid.
struct ChartPatchBlock {
    uint16_t runLength = 0;  // patches per run
    int32_t patchCount = 0;
    uint16_t firstRow = 0;     // first patch row index of the block on the grid
    uint16_t firstColumn = 0;  // second offset value: the first column index
    uint16_t startUnit = 0;
    double startX = 0;          // PTSX
    double startY = 0;          // PTSY
    uint16_t sizeUnit = 0;      // PTUN
    double patchWidth = 0;      // PATW
    double patchHeight = 0;     // PATH
    int16_t gapAfterPatch = 0;  // GAPR, pixels
    int16_t gapAfterRun = 0;    // GAPB, pixels
    int16_t fill = 0;           // FILL: 1 fills each patch, else an outline
    int32_t outlineWidth = 0;   // pixels
    int16_t orderX = 0;         // ORDX: 1 = columns from the last to the first
    int16_t orderY = 0;         // ORDY: 1 = rows from the last to the first
    int16_t runsAreRows = 0;    // DIRS: 1 = runs are rows
    uint16_t valueCount = 0;    // device values per patch
    int32_t valueBytes = 0;
    std::vector<int32_t> values;  // patch after patch, valueCount each
};

// Type 1: a text block.
struct ChartText {
    std::string faceName;   // empty: the default interface font
    int16_t fontSize = 0;   // FONS, points
    int16_t alignment = 0;  // POSX
    int16_t rotation = 0;   // ROTA, quarter turns
    uint16_t startUnit = 0;
    double startX = 0;     // STSX
    double startY = 0;     // STSY
    uint16_t boxUnit = 0;  // WRUN
    double boxWidth = 0;   // WRTW, -1 = as the text needs
    double boxHeight = 0;  // WRTH
    uint16_t valueCount = 0;
    int32_t colour[kChartColourValues] = {};
    std::string text;
};

// One entry of a type-2 item.
struct ChartRecolourEntry {
    int16_t RESX = 0;
    int16_t RESY = 0;
    uint16_t startUnit = 0;
    double startX = 0;      // WRSX
    double startY = 0;      // WRSY
    uint16_t sizeUnit = 0;  // WRUN
    double width = 0;       // WRTW, -1 = to the right edge
    double height = 0;      // WRTH, -1 = to the bottom edge
    uint16_t valueCount = 0;
    int32_t findColour[kChartColourValues] = {};
    int32_t replaceColour[kChartColourValues] = {};
};

// Type 2: colour replacement marks; only the chosen entry is drawn.
struct ChartRecolour {
    uint16_t chosenEntry = 0;
    std::vector<ChartRecolourEntry> entries;
};

// Type 3: a TIFF file pasted onto the chart.
struct ChartPicture {
    uint16_t unit = 0;
    double x = 0;  // WRSX, -1 = against the right edge
    double y = 0;  // WRSY, -1 = against the bottom edge
    std::string path;
};

// One item read from a list.
struct ChartItem {
    int16_t type = 0;
    int32_t offset = 0;      // where it starts in the list
    int32_t nextOffset = 0;  // 0 for the last item
    ChartPatchBlock patchBlock;
    ChartText text;
    ChartRecolour recolour;
    ChartPicture picture;
};

// Walks an item list in list order. Next() gives 1 with the next item, 0 at the
// end of the list (after the last item, or at the first item of a type the
// program does not know) and kChartBadItem for a list that leaves its byte count:
// a next offset outside the list or not beyond the item's own, a header, value
// block, text, path or entry table that does not fit, or a unit, value count or
// chosen entry out of range. Nothing outside [list, list + bytes) is read.
class ChartItemWalker {
public:
    ChartItemWalker(const uint8_t* list, int32_t bytes) : list_(list), bytes_(bytes) {}
    int Next(ChartItem& item);

private:
    const uint8_t* list_;
    int32_t bytes_;
    int64_t offset_ = 0;
    bool done_ = false;
};

// Appenders of one item each, with a next offset of 0 and padded to an even
// length. LinkChartItems then chains the items of a list built from them.
void AppendChartItem(std::vector<uint8_t>& list, const ChartPatchBlock& item);
void AppendChartItem(std::vector<uint8_t>& list, const ChartText& item);
void AppendChartItem(std::vector<uint8_t>& list, const ChartRecolour& item);
void AppendChartItem(std::vector<uint8_t>& list, const ChartPicture& item);

// Item starts of a list built by the appenders, given by the list sizes before
// each append: writes every item's next offset (0 for the last).
void LinkChartItems(std::vector<uint8_t>& list, const std::vector<size_t>& starts);

// Pixels of a length in a unit at a resolution in pixels per inch: millimetres as
// value x resolution / 25.4 + 0.5, inches as value x resolution + 0.5, pixels as
// they are, all truncated (and kept within +-2^40).
int64_t ChartUnitsToPixels(uint16_t unit, double value, double dotsPerInch);

// Even length of an item with a fixed header and n variable bytes.
inline size_t EvenItemBytes(size_t header, size_t n) {
    return (header + n + 1) & ~size_t{1};
}
