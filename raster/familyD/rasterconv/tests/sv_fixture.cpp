#include "sv_fixture.h"

SvSection MainSection(std::vector<int16_t> feeds, std::vector<std::pair<int16_t, int16_t>> ranges) {
    SvSection section;
    section.kind = 1;
    section.first = 0;
    section.last = 0;  // the bottom row of the page
    section.feeds = std::move(feeds);
    section.nozzleRanges = std::move(ranges);
    return section;
}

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
    for (auto& slots : weave.slots) slots = {0, -1, -1, -1};
    SvWeaveEntry entry;
    entry.sections = {MainSection({180}, {{0, 180}})};
    weave.entries = {entry};
}

void TestPrinter::Install(TestClient& client) const {
    client.resources[256] = SvWriteModelDefinition(model);
    client.resources[model.inkTable] = SvWriteInkTable(inks);
    client.resources[kTestWeave] = SvWriteWeave(weave);
}

TestPrinterE::TestPrinterE() {
    model.format = 4;
    model.version = 1;
    inks.format = 4;
    inks.version = 1;
    weave.version = 1;
    weave.shiftTables.clear();
}

void TestPrinterE::Install(TestClient& client) const {
    client.resources[256] = SvWriteModelDefinition(model);
    client.resources[model.inkTable] = SvWriteInkTable(inks);
    client.resources[kTestWeave] = SvWriteWeaveE(weave);
}
