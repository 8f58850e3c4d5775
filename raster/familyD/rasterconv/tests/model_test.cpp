/*
 * Loads generation D printers through Model_New and checks the head, weave and command tables, the
 * code returned for each kind of bad input, and that failed loads release everything. Tests on the
 * fixture edit printer_ first and then call Load, which serialises it into the client's resources
 * and parses them for one variant. The table-driven, truncation and allocation tests create a new
 * client for each attempt, so one failure cannot disturb the next. Blocks and resources are
 * counted separately, because a load can leak either one.
 */
#include <gtest/gtest.h>

#include "rasterconv/model.h"
#include "sv_fixture.h"

namespace {

class ModelTest : public testing::Test {
protected:
    // Installs printer_ again on each call, so edits made since the previous load take effect. A
    // test can thus load the same printer twice with one field changed.
    int32_t Load(int32_t variant = 0) {
        Model_Delete(model_);
        model_ = nullptr;
        printer_.Install(client_);
        const QomaMode mode{kTestMode, variant};
        return Model_New(&mode, &client_.callbacks, kQomaGenerationD, &model_);
    }
    void TearDown() override {
        Model_Delete(model_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
        EXPECT_EQ(client_.LiveResources(), 0);
    }

    TestClient client_;
    TestPrinter printer_;
    QomaModel* model_ = nullptr;
};

TEST_F(ModelTest, LoadsTheThreeTables) {
    // Load(2) has to pick index 2 of the per-variant values: ring height 360 here, and first
    // printable row 3 from the list below.
    printer_.weave.variants[2].ringHeight = 360;
    printer_.weave.firstPrintableRow = {1, 2, 3, 4, 5};
    // Negative on purpose: it comes back as -3 only if the field is read as signed.
    printer_.weave.runLengthMin = -3;
    printer_.weave.modeTable = {9, 8, 7};
    ASSERT_EQ(Load(2), kQomaOk);
    const QomaHeadTable* head = Model_GetHeadTable(model_);
    const QomaWeaveTable* weave = Model_GetWeaveTable(model_);
    const QomaCommandTable* command = Model_GetCommandTable(model_);
    EXPECT_EQ(head->ringHeight, 360u);
    EXPECT_EQ(head->firstPrintableRow, 3u);
    EXPECT_EQ(head->inkCount, 4);
    EXPECT_EQ(head->inkCodes[3], 4);
    EXPECT_EQ(head->inputBytesPerOutputByte, 1);
    EXPECT_EQ(head->headTop, 360);     // 720 x 360 / 720
    EXPECT_EQ(head->headBottom, 720);  // 720 x 720 / 720
    EXPECT_EQ(weave->planeCount, 4);
    EXPECT_EQ(weave->nozzlesPerPlane, 180);
    EXPECT_EQ(weave->entryCount, 1u);
    EXPECT_EQ(weave->entries[0].sections[0].feeds[0], 180);
    EXPECT_EQ(command->runLengthMin, -3);
    EXPECT_EQ(command->modeTableLength, 3);
    EXPECT_EQ(command->modeTable[2], 7);
    // The size has to cover the tables as well as the QomaModel struct.
    EXPECT_GT(Model_MemorySize(model_), static_cast<int32_t>(sizeof(QomaModel)));
}

TEST_F(ModelTest, HeadSizeUsesTheFeedUnitWhenTheHeadScalesFeeds) {
    printer_.weave.feedScaling = true;
    printer_.weave.feedUnit = 1440;
    printer_.weave.feedCorrections = {1, -1};
    ASSERT_EQ(Load(), kQomaOk);
    // 1440 x 360 / 720 = 720, twice the 360 that the same head gives without feed scaling.
    EXPECT_EQ(Model_GetHeadTable(model_)->headTop, 720);
    EXPECT_EQ(Model_GetHeadTable(model_)->feedScaling[1], -1);
}

TEST_F(ModelTest, WrongHeadersAndMissingResourcesGiveTheirCodes) {
    struct Case {
        const char* name;
        void (*change)(TestPrinter&);
        int32_t code;
        uint32_t removed = 0;  // a resource the client does not have
    };
    const Case cases[] = {
        {"model version 3", [](TestPrinter& p) { p.model.version = 3; }, kQomaBadModelDefinition},
        {"ink version 3", [](TestPrinter& p) { p.inks.version = 3; }, kQomaBadInkTable},
        {"weave version 3", [](TestPrinter& p) { p.weave.version = 3; }, kQomaBadWeave},
        {"mode not listed",
         [](TestPrinter& p) {
             // The definition itself is valid but lists only mode 7, so the lookup of kTestMode
             // fails.
             p.model.modes = {{7, kTestWeave}};
         },
         kQomaModeNotListed},
        {"no ink table", [](TestPrinter&) {}, kQomaInkTableNotLoadable, kTestInkTable},
        {"no weave", [](TestPrinter&) {}, kQomaWeaveNotLoadable, kTestWeave},
        {"no model definition", [](TestPrinter&) {}, kQomaModelDefinitionNotLoadable, 256},
        {"empty row-cycle list", [](TestPrinter& p) { p.weave.entries[0].cycleB = {}; }, kQomaBadWeave},
        {"row-cycle list summing to 0",
         [](TestPrinter& p) {
             // The list is present and has four pairs, but they add up to nothing; it is refused
             // just like the empty list above.
             p.weave.entries[0].cycleB = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
         },
         kQomaBadWeave},
        {"slot past the entries",
         [](TestPrinter& p) {
             // The default weave has one entry: 0 names it, -1 names none, and 1 is the first
             // index past the end.
             p.weave.slots[0] = {0, 1, -1, -1};
         },
         kQomaBadWeave},
        {"section without feeds", [](TestPrinter& p) { p.weave.entries[0].sections[0].feeds = {}; },
         kQomaBadWeave},
        {"feeds that never advance", [](TestPrinter& p) { p.weave.entries[0].sections[0].feeds = {0}; },
         kQomaBadWeave},
        {"passes without nozzles",
         [](TestPrinter& p) {
             // The feed is still valid here, so the empty nozzle range alone causes the refusal.
             p.weave.entries[0].sections[0].nozzleRanges = {{0, 0}};
         },
         kQomaBadWeave},
        {"nozzle pitch 0", [](TestPrinter& p) { p.weave.entries[0].pitch = 0; }, kQomaBadWeave},
        {"input divisor 0", [](TestPrinter& p) { p.weave.inputDivisor = 0; }, kQomaBadWeave},
        {"three input bytes per output byte", [](TestPrinter& p) { p.weave.inputDivisor = 240; },
         kQomaBadWeave},
        {"nozzle-row offset past 16383", [](TestPrinter& p) { p.weave.rowOffsets[2] = 16384; },
         kQomaBadWeave},
    };
    for (const Case& c : cases) {
        TestClient client;
        TestPrinter printer;
        c.change(printer);
        printer.Install(client);
        // Has to come after Install, which would put the resource back. For cases that leave
        // `removed` at 0, erasing a number that is not in the map does nothing.
        client.resources.erase(c.removed);
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        // A non-fatal check, so one wrong code does not hide the results of the remaining cases.
        EXPECT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), c.code) << c.name;
        EXPECT_EQ(client.LiveBlocks(), 0u) << c.name;
        EXPECT_EQ(client.LiveResources(), 0) << c.name;
    }
}

// The printer is given values for fields that a version 1 weave does not carry. They must load as
// zero, and the fields after them must still be found. The same printer is then loaded as version
// 2 to show that the version alone hid them.
TEST_F(ModelTest, VersionOneWeaveHasNoPlanFlagsPhaseBStartOrFeedScaling) {
    SvSection section = MainSection({90, 90}, {{0, 180}, {0, 180}});
    section.phaseB = {1, 2};
    section.phaseBStart = 1;
    printer_.weave.entries[0].sections = {section};
    printer_.weave.planFlags = 2;
    printer_.weave.feedScaling = true;
    printer_.weave.feedUnit = 1440;
    printer_.weave.runLengthMin = 5;
    printer_.weave.version = 1;
    ASSERT_EQ(Load(), kQomaOk);
    const QomaWeaveTable* weave = Model_GetWeaveTable(model_);
    EXPECT_EQ(weave->planFlags, 0u);
    EXPECT_EQ(weave->entries[0].sections[0].phaseBStart, 0);
    // Version 1 lacks only the phase-B start; the phase-B values themselves are still read.
    EXPECT_EQ(weave->entries[0].sections[0].phaseB[1], 2);
    EXPECT_EQ(Model_GetHeadTable(model_)->feedScalingPresent, 0);
    // The fields after the missing ones are read where they moved to.
    EXPECT_EQ(Model_GetCommandTable(model_)->runLengthMin, 5);
    EXPECT_EQ(weave->planeList[3], 4);

    printer_.weave.version = 2;
    ASSERT_EQ(Load(), kQomaOk);
    EXPECT_EQ(Model_GetWeaveTable(model_)->planFlags, 2u);
    EXPECT_EQ(Model_GetWeaveTable(model_)->entries[0].sections[0].phaseBStart, 1);
    EXPECT_EQ(Model_GetHeadTable(model_)->feedUnit, 1440);
}

// Entries that no slot of the chosen variant names are dropped, and the slots are renumbered to
// the shortened list.
TEST_F(ModelTest, KeepsOnlyTheEntriesTheSlotsName) {
    printer_.weave.entries.clear();
    // The entry at index i gets pitch i + 1, so a pitch tells which source entry was kept.
    for (uint16_t pitch = 1; pitch <= 5; ++pitch) {
        SvWeaveEntry entry;
        entry.pitch = pitch;
        entry.sections = {MainSection({180}, {{0, 180}})};
        printer_.weave.entries.push_back(entry);
    }
    // Names source entries 3 and 1, with 3 used twice. They are kept once each in source order,
    // not slot order: entry 1 (pitch 2) becomes 0 and entry 3 (pitch 4) becomes 1. The slots {3,
    // -1, 1, 3} therefore turn into {1, -1, 0, 1}, with -1 unchanged.
    printer_.weave.slots[1] = {3, -1, 1, 3};
    ASSERT_EQ(Load(1), kQomaOk);
    const QomaWeaveTable* weave = Model_GetWeaveTable(model_);
    ASSERT_EQ(weave->entryCount, 2u);
    EXPECT_EQ(weave->entries[0].pitch, 2);
    EXPECT_EQ(weave->entries[1].pitch, 4);
    EXPECT_EQ(std::vector<int16_t>(weave->slots, weave->slots + 4), (std::vector<int16_t>{1, -1, 0, 1}));
}

// Turns on many optional blocks together and gives them different values. A block read with the
// wrong length shifts everything after it, so the checks on later fields also cover the earlier
// ones.
TEST_F(ModelTest, OptionalPartsAreReadInOrder) {
    SvWeave& w = printer_.weave;
    w.maskKind = 2;
    w.mask1Rows = {11, 12};
    w.mask2Present = true;
    w.mask2Rows = {21};
    w.shiftTables = {1, 2, 3, 4};
    w.columnMasks = {0xF0F0};
    w.staggered = true;
    w.hPhaseCount = 2;
    w.staggerLengths = {3};
    w.staggerPositions = {5, 6};
    w.switching = true;
    w.switchLookAhead = 40;
    w.gapEnd = 50;
    w.blackCodes = {0};
    w.planeCodeTable = true;
    w.planeCodeWidth = 1;
    // One code for each of the four planes at width 1; a width of 2 would take eight.
    w.planeCodes = {0, 1, 2, 4};
    w.remap = true;
    w.remapCodes = {1};
    w.remapReplacements = {0x41};
    ASSERT_EQ(Load(), kQomaOk);
    const QomaHeadTable* head = Model_GetHeadTable(model_);
    EXPECT_EQ(head->mask1Rows[1], 12);
    EXPECT_EQ(head->mask2Rows[0], 21);
    EXPECT_EQ(head->shiftTables[3], 4);
    EXPECT_EQ(head->columnMasks[0], 0xF0F0);
    EXPECT_EQ(head->staggerPositions[1], 6);
    EXPECT_EQ(head->gapEnd, 50u);
    EXPECT_EQ(head->planeCodes[3], 4);
    EXPECT_EQ(Model_GetCommandTable(model_)->remapReplacements[0], 0x41);
    EXPECT_EQ(Model_GetWeaveTable(model_)->rowOffsets[0], 0);
}

// Every resource cut short gives its own code, never a read past the block (the blocks are exactly
// as long as the resource, so the sanitizer would catch one).
TEST(ModelTruncation, ShortResourcesGiveTheirCode) {
    TestPrinter printer;
    // Optional blocks are switched on so that some of the cuts fall inside them too.
    printer.weave.switching = true;
    printer.weave.blackCodes = {0};
    printer.weave.feedScaling = true;
    printer.weave.feedCorrections = {1};
    const std::pair<uint32_t, int32_t> resources[] = {
        {256, kQomaBadModelDefinition}, {kTestInkTable, kQomaBadInkTable}, {kTestWeave, kQomaBadWeave}};
    for (const auto& [number, code] : resources) {
        TestClient reference;
        printer.Install(reference);
        const std::vector<uint8_t> whole = reference.resources[number];
        // Length 0 is included: a resource that exists but is empty gives the bad-content code,
        // not the not-loadable code returned when the client lacks it.
        for (size_t length = 0; length < whole.size(); ++length) {
            TestClient client;
            printer.Install(client);
            client.resources[number].resize(length);
            const QomaMode mode{kTestMode, 0};
            QomaModel* model = nullptr;
            const int32_t result = Model_New(&mode, &client.callbacks, kQomaGenerationD, &model);
            ASSERT_EQ(result, code) << number << " cut to " << length;
            EXPECT_EQ(client.LiveBlocks(), 0u);
        }
    }
}

TEST(ModelAllocation, EveryFailedAllocationGivesACodeAndFreesEverything) {
    TestPrinter printer;
    // Moves the failing allocation one further each round until a load needs fewer than failAt
    // allows and succeeds.
    for (int failAt = 0;; ++failAt) {
        TestClient client;
        printer.Install(client);
        client.failAllocAt = failAt;
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        const int32_t code = Model_New(&mode, &client.callbacks, kQomaGenerationD, &model);
        if (code == kQomaOk) {
            Model_Delete(model);
            // The successful round also proves that Model_Delete returns every block of a complete
            // model.
            EXPECT_EQ(client.LiveBlocks(), 0u);
            break;
        }
        EXPECT_GE(code, kQomaModelNotAllocated) << failAt;
        EXPECT_EQ(client.LiveBlocks(), 0u) << failAt;
        // An allocation can fail while a resource is still held, so the error path has to release
        // resources as well as blocks.
        EXPECT_EQ(client.LiveResources(), 0) << failAt;
    }
}

}  // namespace
