// HalftoneA6: the newer job layer with print modes compiled in, resources by black ink, and the writer
// CCreatePrnTolv.

#include "profile_a6.h"

#include <array>

#include "create_prn_tolv.h"
#include "kernel_groups.h"

namespace joblayer {

namespace {

bool Only220(uint16_t version) {
    return version == 0x220;
}

// The path is ignored because the profile names no nozzle pattern file. The 1 is the remote value,
// which makes the writer send its job set-up block.
std::unique_ptr<CCreatePrn> MakeTolvWriter(const PRNFILE_INFO* info, const std::filesystem::path&) {
    return std::make_unique<CCreatePrnTolv>(info, 1);
}

struct Medium {
    uint16_t id;
    uint16_t colourTable;
    uint8_t modes;  // bit 0: 720 x 720, bit 1: 1440 x 720, bit 2: 2880 x 1440
};
// In bits, 7 is 111, 6 is 110 and lacks 720 x 720, and 3 is 011 and lacks 2880 x 1440.
constexpr uint8_t kAll = 7, kNo720 = 6, kNo2880 = 3;
constexpr Medium kMedia[] = {
    {2, 144, kAll},    {12, 144, kAll},   {38, 124, kAll},   {16, 124, kAll},   {72, 124, kAll},
    {39, 124, kAll},   {17, 124, kAll},   {73, 124, kAll},   {80, 124, kAll},   {71, 124, kAll},
    {74, 124, kAll},   {75, 124, kAll},   {4, 124, kAll},    {13, 124, kAll},   {5, 124, kAll},
    {14, 124, kAll},   {6, 124, kAll},    {15, 124, kAll},   {56, 173, kAll},   {76, 171, kAll},
    {77, 171, kAll},   {78, 171, kAll},   {79, 171, kAll},   {10, 144, kNo720}, {63, 144, kNo720},
    {7, 107, kNo2880}, {61, 107, kNo2880}, {55, 153, kNo720}, {52, 153, kNo720},
};

// The resolution, bits per dot and dot size (plus 100) of each mode.
struct Mode {
    uint16_t hRes, vRes, bits, dotSize;
};
// The index of a mode here is its bit number in Medium::modes, so reordering these entries would
// give media the wrong modes.
constexpr Mode kModes[] = {{720, 720, 2, 116}, {1440, 720, 2, 118}, {2880, 1440, 1, 105}};

// The array needs its size as a constant before it can be filled, hence this separate count. A
// medium with modes 6 adds 0 + 1 + 1 = 2 rows.
constexpr size_t CountRows() {
    size_t rows = 0;
    for (const Medium& medium : kMedia) {
        for (size_t mode = 0; mode < std::size(kModes); ++mode) rows += (medium.modes >> mode) & 1;
    }
    return rows;
}

// Any black ink and any job flag: the lookup compares media and resolutions only.
constexpr auto kPrintModes = [] {
    // Rows follow the order of kMedia and, within a medium, of kModes: media 2 takes rows 0 to 2
    // and media 12 starts at row 3. The bit test must stay the same as in CountRows, or rows would
    // be left zero or the fill would run past the array and fail to compile.
    std::array<PrintModeRow, CountRows()> rows{};
    size_t next = 0;
    for (const Medium& medium : kMedia) {
        for (size_t mode = 0; mode < std::size(kModes); ++mode) {
            if (((medium.modes >> mode) & 1) == 0) continue;
            const Mode& m = kModes[mode];
            rows[next++] = {medium.id, kAnyBlackInk, medium.colourTable, m.hRes, m.vRes, 0, 0, 1, 0, m.bits,
                            m.dotSize, 255, 0};
        }
    }
    return rows;
}();
// 23 media with three modes and 6 with two make 69 + 12 = 81; a change to the media table has to
// change this number too.
static_assert(kPrintModes.size() == 81);

// Each entry pairs a print mode column with the index of the word it fills, so the colour table of
// media 12, 144, goes to word 8.
constexpr ColumnToWord kCmWords[] = {{ColumnToWord::colourTable, 8}};
constexpr ColumnToWord kHalftoneWords[] = {
    {ColumnToWord::halftoneMode, 0},
    {ColumnToWord::halftoneValue, 1},
    {ColumnToWord::bitsPerDot, 6},
};

// Taken instead of halftoneResources when the job's black ink is 1. Folder, prefix, digit count
// and extension make up the name, so number 1 is MK/Zqmke001.bin.
constexpr plugin::ResourceName kMatteBlack{"MK", "Zqmke", 3, ".bin"};

}  // namespace

// A constexpr object would be local to this source file; the extern declaration in profile_a6.h,
// included above, is what lets the plug-in entry link to it. With compiled modes and no header
// source, the settings file name can stay empty.
constexpr JobProfile kHalftoneA6Profile{
    .acceptsVersion = &Only220,
    .halftoneResources = {"PK", "Zqpke", 3, ".bin"},
    .settingsFile = "",
    .nozzlePatternFile = "",
    .modeSource = RowSource::compiled,
    .compiledModes = kPrintModes,
    .modeLayout = kPrintModeLayout13,
    .headerSource = RowSource::none,
    .extraJobChecks = true,
    .sizeRows = kSizeEstimateRows5,
    .input = {8, 8, kVesKChannelMoves, true},
    .cmWords = kCmWords,
    .halftoneWords = kHalftoneWords,
    .channelOrderCode = 9,
    .calibrationOption = 560,
    .printerDataOption = 514,
    .diskQueryFailed = -4,
    .link = kVesKLink,
    .makeWriter = &MakeTolvWriter,
    .matteBlackResources = &kMatteBlack,
};

// Has to run before a job is printed; code that calls the job layer without going through the
// plug-in's export must call it itself.
void InstallHalftoneA6Kernels() {
    // Its print modes are those of the family-A engine.
    InstallHalftoneKernels();
}

}  // namespace joblayer
