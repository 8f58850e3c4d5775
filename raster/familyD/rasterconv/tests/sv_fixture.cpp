/*
 * Builds the printer descriptions the tests start from and writes them as resources into a test
 * client. A constructor fills model, inks and weave with consistent defaults, a test may then
 * change single fields, and Install serialises the three under the ids by which they refer to each
 * other. The generation-E variants start from the same defaults and change only what differs. A
 * helper at the end walks a planner's passes and counts how often each row is printed.
 */
#include "sv_fixture.h"

#include "rasterconv/pass_plan.h"

SvSection MainSection(std::vector<int16_t> feeds, std::vector<std::pair<int16_t, int16_t>> ranges) {
    SvSection section;
    section.kind = 1;
    section.first = 0;
    section.last = 0;  // the bottom row of the page
    section.feeds = std::move(feeds);
    section.nozzleRanges = std::move(ranges);
    return section;
}

// In the plan tests a negative position counts from the page bottom: with a bottom of 40, -10 is
// row 30. Zero is the top row as `first` but the bottom as `last`. Nozzle ranges are half open, so
// {0, 5} covers nozzles 0 to 4.
SvSection Section(int16_t kind, int32_t first, int32_t last, std::vector<int16_t> feeds,
                  std::vector<std::pair<int16_t, int16_t>> ranges) {
    SvSection section;
    section.kind = kind;
    section.first = first;
    section.last = last;
    section.feeds = std::move(feeds);
    section.nozzleRanges = std::move(ranges);
    return section;
}

// The value sits in the high half of each entry, so 0xAB maps to 0xAB00 and the low byte stays
// clear.
std::vector<uint16_t> IdentityShiftTables() {
    std::vector<uint16_t> tables(256);
    for (int v = 0; v < 256; ++v) tables[static_cast<size_t>(v)] = static_cast<uint16_t>(v << 8);
    return tables;
}

TestPrinter::TestPrinter() {
    model.nozzlesPerPlane = 180;
    model.planePositions = {1000, 1000, 1000, 1000};
    model.topValue = 360;
    model.bottomValue = 720;
    // The second mode must name the id under which Install stores the weave.
    model.modes = {{0x07, 0x2FF}, {static_cast<uint8_t>(kTestMode), kTestWeave}};
    model.inkTable = kTestInkTable;
    // Mask data for weaves that ask for masks: two patterns, two mask rows, cycle patterns and shifts.
    model.maskPatterns = {0xAAAA5555u, 0x0F0F0F0Fu, 0x12345678u, 0x9ABCDEF0u};
    model.cyclePatterns1 = {0x80808080u, 0x01010101u};
    model.cyclePatterns2 = {0xC0C0C0C0u, 0x03030303u};
    model.shiftList1 = {1, 5, 9};
    model.shiftList2 = {2, 6};
    model.maskRows = {0, 0};
    model.rowShifts = {0xF1, 0x04};
    model.maskRowBases = {0, 1};

    inks.ids = {1, 2, 3, 4};
    inks.colourCodes = {0, 1, 2, 4};

    weave.shiftTables = IdentityShiftTables();
    weave.planeList = {0, 1, 2, 4};
    weave.rowOffsets = {0, 0, 0, 0};
    for (SvVariant& variant : weave.variants) variant.ringHeight = 180;
    // Slot 0 uses entry 0 of `entries`; -1 marks a slot without an entry.
    for (auto& slots : weave.slots) slots = {0, -1, -1, -1};
    SvWeaveEntry entry;
    entry.sections = {MainSection({180}, {{0, 180}})};
    weave.entries = {entry};
}

// Serialises the fields as they are now, so changes made afterwards need another Install. The ink
// table goes under the id held in the model, which keeps the two in step if a test changes it.
void TestPrinter::Install(TestClient& client) const {
    client.resources[256] = SvWriteModelDefinition(model);
    client.resources[model.inkTable] = SvWriteInkTable(inks);
    client.resources[kTestWeave] = SvWriteWeave(weave);
}

// The base constructor has already filled everything in, so only the fields that differ are set
// here.
TestPrinterE::TestPrinterE() {
    model.format = 4;
    model.version = 1;
    inks.format = 4;
    inks.version = 1;
    weave.version = 1;
    weave.shiftTables.clear();
}

// Hides the base method without being virtual: called through a TestPrinter reference, Install
// would write the weave in the other layout.
void TestPrinterE::Install(TestClient& client) const {
    client.resources[256] = SvWriteModelDefinition(model);
    client.resources[model.inkTable] = SvWriteInkTable(inks);
    client.resources[kTestWeave] = SvWriteWeaveE(weave);
}

TestPrinterE FullPrinterE() {
    TestPrinterE printer;
    SvWeave& w = printer.weave;
    // The plane code table doubles the nozzle rows a pass reaches.
    for (SvVariant& variant : w.variants) variant.ringHeight = 360;
    w.maskSets = {{1, 2, {0, 1}}, {4, 3, {}}, {0x10, 2, {0x55, 0xAA}}};
    w.switching = true;
    w.switchFlags = 5;
    w.gapEnd = 30;
    w.monoPassesPerCheck = 2;
    w.blackCodes = {0};
    w.monoCodes = {0, 8, 9};
    w.planeCodeTable = true;
    w.planeCodeWidth = 2;
    // Two codes for each of the four planes, matching planeCodeWidth; the first of each pair
    // repeats the colour in planeList.
    w.planeCodes = {0, 8, 1, 0xFF, 2, 0xFF, 4, 0xFF};
    w.repeatPlane = true;
    w.repeatPlaneCode = 4;
    w.repeatCodes = {4, 5, 6};
    w.dotSwitch = true;
    w.dotSwitchTrigger = 1;
    w.dotSwitchReplacement = 3;
    w.dotSwitchRecord = 1;
    w.density = true;
    w.densityLower = 100;
    w.densityUpper = 900;
    w.densitySplitCount = 2;
    w.densityCodes = {1, 2};
    w.densityOffsets = {0, 3, 1, 2};  // two codes x K = 2
    // Two feeds of 90 add up to the 180 nozzles of the head, each with its own half of the nozzles
    // and its own mask index.
    SvSection listed = MainSection({90, 90}, {{0, 90}, {90, 180}});
    listed.maskIndices = {2, -1};
    SvSection plain = MainSection({180}, {{0, 180}});
    plain.kind = 2;
    w.entries[0].sections = {listed, plain};
    return printer;
}

// Walks the planner forward and leaves it on its last pass, so a second call would count that pass
// alone.
std::vector<int> PrintedRowCounts(QomaPassPlan* planner, int32_t plane, int32_t bottom) {
    std::vector<int> printed(static_cast<size_t>(bottom), 0);
    int32_t row = 0;
    for (bool end = false; !end;) {
        const QomaPass* pass = nullptr;
        int32_t count = 0, pitch = 0;
        if (PassPlan_GetPass(planner, plane, &pass, &count, &pitch) != kQomaOk) return {};
        for (int32_t k = 0; k < count; ++k) {
            // Unmarked nozzles are skipped before the range check, so a head may hang over the
            // page edge as long as nothing prints there. Any non-zero marking counts as one print.
            if (pass->markings[k] == 0) continue;
            // At head row 20 and pitch 2, nozzle 1 adds to row 22; a row reached by two marked
            // nozzles ends at 2.
            const int32_t printedRow = pass->headRow + k * pitch;
            if (printedRow < 0 || printedRow >= bottom) return {};
            ++printed[static_cast<size_t>(printedRow)];
        }
        if (PassPlan_NextPass(planner, &row, &end) != kQomaOk) return {};
    }
    return printed;
}
