/*
 * Builds the synthetic inputs of the family D halftone tests: resource blocks, a colour table and
 * a parameter record. The block functions fill a source description and pass it to the matching
 * writer, so the tests feed the engine blocks in the writers' own format. The table and the
 * default screen numbers are chosen together, so that a dot count can be worked out by hand from
 * an ink level. Nothing here reports an error; a refused description comes back as an empty block.
 */
#include "fd_blocks.h"

#include <cstring>
#include <string>

#include "fd_screen_source.h"

namespace familyd::test {

namespace {

std::vector<int32_t> Thresholds(int32_t first, int32_t step) {
    std::vector<int32_t> row;
    // The mask keeps thresholds within 12 bits, so a long ramp wraps: first 1000 and step 500 end
    // at 4500, stored as 404. The usual 100 and 500 give 100 to 3600 with no wrap.
    for (int32_t i = 0; i < 8; ++i) row.push_back((first + step * i) & 0xFFF);
    return row;
}

// The block a writer made, or an empty one when it refused the description.
template <typename Source>
std::vector<uint8_t> Written(bool (*write)(const Source&, std::vector<uint8_t>*, std::string*),
                             const Source& source) {
    // The writer's message is dropped, so a bad description first shows up when the consumer
    // refuses the empty block.
    std::vector<uint8_t> block;
    std::string error;
    return write(source, &block, &error) ? block : std::vector<uint8_t>{};
}

}  // namespace

std::vector<uint8_t> ScreenBlock(int32_t width, int32_t height, int32_t first, int32_t step,
                                 const std::vector<int32_t>& rankOfPosition) {
    FdScreenSource source;
    source.width = width;
    source.height = height;
    source.order = rankOfPosition;
    // One row of eight thresholds per eight screen positions: an 8 x 2 screen gets two identical
    // rows.
    source.thresholds.assign(static_cast<size_t>(width * height / 8), Thresholds(first, step));
    return Written(WriteFdScreen, source);
}

std::vector<uint8_t> ScreenBlockV2(int32_t width, int32_t height, int32_t total, int32_t xShift, int32_t yShift,
                                   int32_t first, int32_t step) {
    FdScreenSource source;
    source.version = 2;
    source.width = width;
    source.height = height;
    source.total = total;
    source.xShift = xShift;
    source.yShift = yShift;
    source.thresholds.assign(static_cast<size_t>(width * height / 8), Thresholds(first, step));
    return Written(WriteFdScreen, source);
}

std::vector<uint8_t> PhaseBlock(int32_t count, const uint8_t entry[6]) {
    FdPhaseSource source;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<int32_t> e(6, 0);
        // A null entry leaves the six values at zero; otherwise all count entries are the same
        // copy.
        for (int32_t k = 0; entry && k < 6; ++k) e[k] = entry[k];
        source.entries.push_back(e);
    }
    return Written(WriteFdPhases, source);
}

std::vector<uint8_t> DotOrderBlock(int32_t subcells, const std::vector<int32_t>& extra) {
    FdDotOrderSource source;
    source.extra = extra;
    source.subcells = subcells;
    return Written(WriteFdDotOrder, source);
}

Table MakeTable(int32_t channels, int32_t inkSetType, int32_t dots, uint8_t ink) {
    // Each row starts with the number of inks, followed by their ids in channel order. The row is
    // picked by inkSetType without a range check, so it must be 0 to 14.
    static const int32_t kInks[15][9] = {
        {1, 0},          {4, 1, 2, 3, 0},          {3, 1, 2, 3},          {6, 1, 2, 3, 0, 4, 5},
        {7, 1, 2, 3, 0, 4, 5, 6}, {4, 1, 2, 3, 0}, {7, 1, 2, 3, 0, 4, 5, 7}, {7, 1, 2, 3, 0, 8, 9, 10},
        {6, 1, 2, 3, 0, 8, 9},    {8, 1, 2, 3, 0, 4, 5, 7, 11}, {8, 1, 2, 3, 12, 8, 9, 10, 13},
        {4, 1, 2, 3, 0}, {7, 1, 2, 3, 0, 8, 14, 10}, {6, 1, 2, 3, 0, 8, 14}, {8, 1, 2, 3, 12, 8, 14, 10, 13}};
    Table t;
    CmTable& c = *t.table;
    c.tableType = 1;
    c.channelCount = channels;
    c.dotGainStart = 100;
    c.dotGainEnd = 100;
    for (int32_t i = 0; i < channels; ++i) c.inkCodes[i] = static_cast<uint8_t>(i < 8 ? i : 0);
    // Channel codes: the ink set's ids in channel order (one ink: channel 0 carries ink 0).
    const int32_t inks = kInks[inkSetType][0];
    for (int32_t i = 0; i < channels && i < inks; ++i) c.inkCodes[i] = static_cast<uint8_t>(kInks[inkSetType][1 + i]);
    if (inks == 1) c.inkCodes[0] = 0, c.inkCodes[1] = 1, c.inkCodes[2] = 2, c.inkCodes[3] = 3;
    // Two levels on each of three axes give eight nodes, the corners of the colour cube, with the
    // breakpoints 0 and 255; the fourth axis is unused at size 1.
    c.gridSizes[0] = c.gridSizes[1] = c.gridSizes[2] = 2;
    c.gridSizes[3] = 1;
    for (auto& axis : c.breakpoints) axis[0] = 0, axis[1] = 255;
    t.grid.assign(static_cast<size_t>(8 * channels), ink);
    // The table points into the vector's own storage. Moving the Table keeps that buffer, and
    // tests may change grid bytes in place, but resizing the vector could leave the pointer
    // dangling.
    c.grid = t.grid.data();
    c.yoskDither = 100;
    c.yoskVinfo = 101;
    // The value -1 names no resource, so the object asks for just the screen and the phases.
    c.yoskExtbl = -1;
    c.yoskTmp = -1;
    CmLevelTable& levels = c.levelTable;
    levels.tableCount = 1;
    levels.entryCount = inks;
    for (int32_t i = 0; i < inks; ++i) {
        CmLevelEntry& e = levels.entries[i];
        e.inkCode = kInks[inkSetType][1 + i];
        e.tableNumber = 0;
        // The tone map is an identity ramp with the level in the high byte and a zero low byte, so
        // adding noise of 0 to 255 cannot carry into the next level.
        for (int32_t v = 0; v < 256; ++v) e.toneMap[v] = v * 256;
    }
    // Full scale is 255 x 16, so a share of 1 at level 255 asks for a dot on every pixel.
    levels.tables[0].maxLevel = 4080;
    levels.tables[0].amountCount = dots;
    std::vector<int32_t> share(static_cast<size_t>(dots), 0);
    // Only the smallest dot gets a share, which needs dots to be at least 1.
    share[0] = 1;
    SetAmounts(&c, share);
    return t;
}

void SetAmounts(CmTable* table, const std::vector<int32_t>& share) {
    CmDotTable& t = table->levelTable.tables[0];
    for (int32_t v = 0; v < 256; ++v) {
        // Shares {1, 0, 0} at level 128 give 2048, 0, 0. Shares that add up to more than 1 would
        // exceed the full scale at high levels.
        for (size_t j = 0; j < share.size(); ++j) t.amounts[v][j] = share[j] * v * 16;
    }
}

HalftoneParam MakeParam(int32_t inkSetType, int32_t inputKind, int32_t bits, int32_t width, int32_t stepMode) {
    HalftoneParam p{};
    p.mode = 3;
    p.inputKind = inputKind;
    p.inkSetType = inkSetType;
    p.hRes = 1440;
    p.vRes = 720;
    p.outputBits = bits;
    p.replicationMode = stepMode;
    // The width becomes the line capacity, the largest pixel count a band may have.
    p.lineCapacity = width;
    return p;
}

}  // namespace familyd::test
