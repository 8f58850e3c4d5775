/*
 * Checks the text-to-binary step for weave, model and ink-table resources: a source goes in as
 * text, and the block that comes out is compared with an expected one or refused with a set
 * message. The accepting tests fill the matching structs by hand and pass them to the SvWrite
 * functions, so text and struct must describe the same values in step. One test goes further and
 * loads the built block through Model_New, then reads the values from the resulting head and weave
 * tables. The two table-driven tests at the end feed in faulty sources and look for part of the
 * expected message. All of them go through one helper, which turns a refusal into an empty block
 * plus a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterconv/model.h"
#include "rasterconv/sv_writer.h"
#include "sv_fixture.h"
#include "sv_resource_source.h"

namespace {

// Returns an empty vector on refusal and writes the caller's error only then. On success the error
// string keeps its old content, so a caller that tests it must pass in an empty one.
std::vector<uint8_t> Build(const std::string& text, std::string* error = nullptr) {
    std::vector<uint8_t> block;
    std::string message;
    if (!WriteSvResourceBlock(text, &block, &message)) {
        if (error) *error = message;
        return {};
    }
    return block;
}

// A version-1 weave with every optional part the version allows, two entries and per-variant values.
TEST(SvResourceSource, WeaveWithOptionalPartsMatchesTheWriter) {
    const std::string text = R"(kind weave
version 1
dot-resolution 2880
row-resolution 1440
first-printable-row 1 2 3 4 5
ring-height 400
blank-skip 1
mask-kind 2
row-shifting 1
mask-1-rows 3 4
mask-2-present 1
mask-2-rows 9
h-phase-count 2
shift-tables 1 2 3
column-masks 0xFF00
staggered 1
stagger-lengths 7
stagger-positions 0 5
switching 1
switch-look-ahead 30
black-codes 0 16
plane-code-table 1
plane-code-width 1
plane-codes 4 5
remap 1
remap-codes 6
remap-replacements 2
run-length-min -1
mode-table 1 2 3
plane-list 0 16
row-offsets 0 32
slots 0 -1 1 -1
slots 2 1 0 -1 -1
entry
pitch 2
cycle-a 5 6
section
kind 3
first -4
last 90
feeds 3 5
nozzle-ranges 0 10 2 12
phase-a 1 2
entry
cycle-b 0 4
cycle-b 1 0
cycle-b 2 0
cycle-b 3 0
cycle-c 0 1
cycle-c 1 2
cycle-c 2 3
)";
    // Fields not assigned below keep the struct's defaults. The byte comparison therefore also
    // checks that a statement missing from the text, such as plan-flags, gives the same result as
    // an untouched field.
    SvWeave w;
    w.version = 1;
    w.dotResolution = 2880;
    w.rowResolution = 1440;
    w.firstPrintableRow = {1, 2, 3, 4, 5};
    // The text gives ring-height and blank-skip a single value, which applies to all variants,
    // whereas first-printable-row lists five separate ones. Any other count is an error: the
    // refusal test below gives ring-height two values and gets "expected 5".
    for (SvVariant& v : w.variants) {
        v.ringHeight = 400;
        v.blankSkip = 1;
    }
    w.maskKind = 2;
    w.rowShifting = 1;
    w.mask1Rows = {3, 4};
    w.mask2Present = true;
    w.mask2Rows = {9};
    w.hPhaseCount = 2;
    w.shiftTables = {1, 2, 3};
    w.columnMasks = {0xFF00};
    w.staggered = true;
    w.staggerLengths = {7};
    w.staggerPositions = {0, 5};
    w.switching = true;
    w.switchLookAhead = 30;
    w.blackCodes = {0, 16};
    w.planeCodeTable = true;
    w.planeCodeWidth = 1;
    w.planeCodes = {4, 5};
    w.remap = true;
    w.remapCodes = {6};
    w.remapReplacements = {2};
    w.runLengthMin = -1;
    w.modeTable = {1, 2, 3};
    w.planeList = {0, 16};
    w.rowOffsets = {0, 32};
    // A slots statement with four values sets all variants. With five values the first is the
    // variant index, so "slots 2 1 0 -1 -1" replaces only variant 2 with 1, 0, -1, -1. The general
    // assignment has to come first here, or it would overwrite that variant.
    for (auto& slots : w.slots) slots = {0, -1, 1, -1};
    w.slots[2] = {1, 0, -1, -1};
    SvWeaveEntry first;
    first.pitch = 2;
    first.cycleA = {5, 6};
    SvSection section;
    section.kind = 3;
    section.first = -4;
    section.last = 90;
    section.feeds = {3, 5};
    // The text holds a flat list that is read in pairs: 0 10 2 12 becomes {0, 10} and {2, 12}.
    // There must be as many pairs as feeds, here two for feeds 3 and 5.
    section.nozzleRanges = {{0, 10}, {2, 12}};
    section.phaseA = {1, 2};
    first.sections = {section};
    SvWeaveEntry second;
    // The first number of a cycle-b or cycle-c statement picks the list and the rest are its
    // values, so "cycle-b 0 4" puts 4 into list 0. The lists of one cycle have equal lengths,
    // which is why the zero lists are spelled out too.
    second.cycleB = {{{4}, {0}, {0}, {0}}};
    second.cycleC = {{{1}, {2}, {3}}};
    w.entries = {first, second};

    std::string error;
    // A refused source yields an empty block, so the comparison fails and the streamed message
    // tells why the source was refused.
    EXPECT_EQ(Build(text, &error), SvWriteWeave(w)) << error;
}

TEST(SvResourceSource, ModelAndInkTableMatchTheWriter) {
    SvModelDefinition model;
    model.planePositions = {10, 20};
    model.maskPatterns = {0xDEADBEEF};
    model.rowShifts = {1, 2};
    // Repeated mode statements add up in source order, one pair for each. The text after # on the
    // second one is a comment and must not reach the block.
    model.modes = {{118, 0x201}, {160, 0x203}};
    model.inkTable = 0x101;
    EXPECT_EQ(Build("kind model\nplane-positions 10 20\nmask-patterns 0xDEADBEEF\nrow-shifts 1 2\n"
                    "mode 118 0x201\nmode 160 0x203 # last\nink-table 0x101\n"),
              SvWriteModelDefinition(model));

    SvInkTable inks;
    inks.ids = {0, 3};
    // Runs parallel to ids, so id 3 has colour code 4. Lists of different length are refused.
    inks.colourCodes = {0, 4};
    EXPECT_EQ(Build("kind inks\nids 0 3\ncolour-codes 0 4\n"), SvWriteInkTable(inks));
}

// Format 4 writes generation E's layouts, with versions 0 and 1.
TEST(SvResourceSource, FormatFourWritesGenerationELayouts) {
    SvModelDefinition model;
    model.format = 4;
    model.version = 1;
    model.modes = {{1, 0x201}};
    EXPECT_EQ(Build("kind model\nformat 4\nversion 1\nmode 1 0x201\n"), SvWriteModelDefinition(model));

    SvInkTable inks;
    inks.format = 4;
    inks.version = 0;
    inks.ids = {1};
    inks.colourCodes = {2};
    EXPECT_EQ(Build("kind inks\nformat 4\nversion 0\nids 1\ncolour-codes 2\n"), SvWriteInkTable(inks));

    // Unlike the two structs above, the weave gets no format value here; the layout is chosen by
    // calling SvWriteWeaveE. Plan flags are accepted with version 1 in this format, while the same
    // pair without a format statement is refused with "need version 2".
    SvWeave w;
    w.version = 1;
    w.planFlags = 2;
    w.planeList = {0};
    w.rowOffsets = {0};
    SvWeaveEntry entry;
    SvSection section;
    section.feeds = {5};
    section.nozzleRanges = {{0, 5}};
    entry.sections = {section};
    w.entries = {entry};
    std::string error;
    EXPECT_EQ(Build("kind weave\nformat 4\nversion 1\nplan-flags 2\nplane-list 0\nrow-offsets 0\n"
                    "entry\nsection\nfeeds 5\nnozzle-ranges 0 5\n",
                    &error),
              SvWriteWeaveE(w))
        << error;
}

// The test printer's weave with every optional block of format 4, as a source: mask-set records of
// each kind, switching with monochrome codes, a plane code table, a repeat plane, a dot switch, a
// density split and a section with a mask-index list.
constexpr const char* kEveryBlockE = R"(kind weave
format 4
version 1
ring-height 360
plane-list 0 1 2 4
row-offsets 0 0 0 0
slots 0 -1 -1 -1
mask-set 1 2 0 1
mask-set 4 3          # a cycle set: a count, no values
mask-set 0x10 2 0x55 0xAA
switching 1
switch-flags 5
gap-end 30
mono-passes-per-check 2
black-codes 0
mono-codes 0 8 9
plane-code-table 1
plane-code-width 2
plane-codes 0 8 1 0xFF 2 0xFF 4 0xFF
repeat-plane 1
repeat-plane-code 4
repeat-codes 4 5 6
dot-switch 1
dot-switch-trigger 1
dot-switch-replacement 3
dot-switch-record 1
density 1
density-weights 2 3 5
density-lower 100
density-upper 900
density-run-length 7
density-window 4
density-split-count 2
density-codes 1 2
density-offsets 0 3 1 2
entry
section
feeds 90 90
nozzle-ranges 0 90 90 180
mask-indices 2 -1
section
kind 2
feeds 180
nozzle-ranges 0 180
)";

// The source writes the layout byte for byte, and the library's loader reads every value back.
TEST(SvResourceSource, FormatFourWeaveWithEveryBlockReadsBack) {
    TestPrinterE printer = FullPrinterE();
    // These three settings bring the fixture's weave into line with the density statements in the
    // text. They have to be made before the weave is written for comparison and before the printer
    // is installed.
    printer.weave.densityWeights = {2, 3, 5};
    printer.weave.densityRunLength = 7;
    printer.weave.densityWindow = 4;
    std::string error;
    const std::vector<uint8_t> block = Build(kEveryBlockE, &error);
    // Stops the test on a refusal, since an empty block would only cause misleading failures
    // further down.
    ASSERT_EQ(error, "");
    EXPECT_EQ(block, SvWriteWeaveE(printer.weave));

    TestClient client;
    printer.Install(client);
    // Puts the block built from text under the weave's key after Install has run, so the values
    // read back below come from the text source and not from the fixture.
    client.resources[kTestWeave] = block;
    const QomaMode mode{kTestMode, 0};
    QomaModel* model = nullptr;
    ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationE, &model), kQomaOk);
    const QomaHeadTable* head = Model_GetHeadTable(model);
    // The counts are asserted before their arrays are indexed, so a short table ends the test
    // instead of causing a read past its end.
    ASSERT_EQ(head->maskSetCount, 3);
    EXPECT_EQ(head->maskSets[0].flags, 1);
    EXPECT_EQ(head->maskSets[0].values[1], 1);
    EXPECT_EQ(head->maskSets[1].count, 3);
    // The record "mask-set 4 3" carries a count of 3 but no values, so the loader must leave the
    // pointer null and not point it at the next record.
    EXPECT_EQ(head->maskSets[1].values, nullptr);
    EXPECT_EQ(head->maskSets[2].flags, 0x10);
    EXPECT_EQ(head->maskSets[2].values[1], 0xAA);
    EXPECT_EQ(head->switchFlags, 5);
    EXPECT_EQ(head->gapEnd, 30u);
    ASSERT_EQ(head->monoCodeCount, 3);
    EXPECT_EQ(head->monoCodes[2], 9);
    EXPECT_EQ(head->planeCodeWidth, 2);
    // With a width of 2 the codes lie in pairs, one pair for each of the four planes: 0 8, 1 0xFF,
    // 2 0xFF, 4 0xFF. Index 1 is thus the second code of the first plane.
    EXPECT_EQ(head->planeCodes[1], 8);
    EXPECT_EQ(head->repeatPlaneCode, 4);
    ASSERT_EQ(head->repeatCount, 3);
    EXPECT_EQ(head->repeatCodes[2], 6);
    EXPECT_EQ(head->dotSwitchTrigger, 1);
    EXPECT_EQ(head->dotSwitchReplacement, 3);
    EXPECT_EQ(head->dotSwitchRecord, 1);
    ASSERT_NE(head->density, nullptr);
    const QomaDensityBlock& density = *head->density;
    EXPECT_EQ(density.weights[2], 5);
    EXPECT_EQ(density.lowerThreshold, 100u);
    EXPECT_EQ(density.upperThreshold, 900u);
    EXPECT_EQ(density.runLength, 7);
    EXPECT_EQ(density.window, 4);
    EXPECT_EQ(density.splitCount, 2);
    ASSERT_EQ(density.inkCount, 2);
    EXPECT_EQ(density.codes[1], 2);
    EXPECT_EQ(density.offsetWidth, 2);
    // Two density codes take two offsets each, so 0 3 1 2 splits into 0 3 and 1 2, and index 3 is
    // the last one.
    EXPECT_EQ(density.offsets[3], 2u);
    const QomaWeaveEntry& entry = Model_GetWeaveTable(model)->entries[0];
    ASSERT_EQ(entry.sectionCount, 2u);
    ASSERT_NE(entry.sections[0].maskIndices, nullptr);
    // Index 2 names the third mask-set record, as records count from 0. The value -1 is accepted
    // although it names no record; -2 is refused in the next test.
    EXPECT_EQ(entry.sections[0].maskIndices[0], 2);
    EXPECT_EQ(entry.sections[0].maskIndices[1], -1);
    // The second section has no mask-indices statement, which must read back as a null list, not
    // as a list of zeros.
    EXPECT_EQ(entry.sections[1].maskIndices, nullptr);
    EXPECT_EQ(entry.sections[1].feeds[0], 180);
    Model_Delete(model);
    // Checked after the model is deleted, so that any block still held from the client's callbacks
    // shows up as a leak.
    EXPECT_EQ(client.LiveBlocks(), 0u);
}

// Malformed optional blocks of format 4 are refused with the line of the statement at fault.
TEST(SvResourceSource, RefusesMalformedFormatFourBlocks) {
    const std::string e = "kind weave\nformat 4\nversion 1\n";                          // lines 1 to 3
    const std::string section = "entry\nsection\nfeeds 5 5\nnozzle-ranges 0 5 5 10\n";  // section at line 5
    // Each message is only a part of the full text. Several cases sit just past a limit:
    // switch-flags 8 sets bit 3 where bits 0 to 2 exist, and dot-switch-record 1 asks for a second
    // record when one mask-set gives only record 0.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {e + "mask-set 1\n", "line 4: mask-set: expected the flags"},
        {e + "mask-set 1 2 0\n", "line 4: mask-set: a set of 2 rows needs 2 values, not 1"},
        {e + "mask-set 8 2 0 1\n", "line 4: mask-set: a cycle set"},
        {e + "mask-set 0x10000 0\n", "line 4: mask-set: value 65536 out of range"},
        {e + "mask-kind 1\n", "line 4: mask-kind: format 4 has no"},
        {"kind weave\nversion 2\ndensity 1\n", "line 3: density: needs format 4"},
        {"kind weave\nversion 2\n" + section + "mask-indices 0 0\n",
         "line 4: section: mask-indices need format 4"},
        {e + "switch-flags 2\n", "line 4: switch-flags: needs switching 1"},
        {e + "mono-codes 0\n", "line 4: mono-codes: needs switching 1"},
        {e + "switching 1\nswitch-flags 8\n", "line 5: switch-flags: the flags are bits 0 to 2"},
        {e + "repeat-codes 4 5\n", "line 4: repeat-codes: needs repeat-plane 1"},
        {"kind weave\nformat 4\nversion 0\ndot-switch 1\n",
         "line 4: dot-switch: the dot-switch block needs version 1"},
        {e + "dot-switch-trigger 1\n", "line 4: dot-switch-trigger: needs dot-switch 1"},
        {e + "mask-set 4 1\ndot-switch 1\ndot-switch-record 1\n",
         "line 6: dot-switch-record: names mask-set record 1 of 1"},
        {e + "density 1\n", "line 4: density: the density split needs a plane code table or a repeat plane"},
        {e + "density-upper 900\n", "line 4: density-upper: needs density 1"},
        {e + "repeat-plane 1\nrepeat-codes 4 5\ndensity 1\ndensity-codes 4\ndensity-offsets 0\n",
         "line 8: density-offsets: needs 2 offsets a density code (2), not 1"},
        {e + "repeat-plane 1\nrepeat-codes 4\ndensity 1\ndensity-split-count 0\n",
         "line 7: density-split-count: must be at least 1"},
        {e + "density-weights 1 2\n", "line 4: density-weights: expected 3"},
        {e + section + "mask-indices 0\n", "line 5: section: mask-indices need one index a feed"},
        {e + "mask-set 4 1\n" + section + "mask-indices 0 1\n",
         "line 6: section: mask index 1 names no mask-set"},
        {e + section + "mask-indices -2 -1\n", "mask index -2"},
    };
    // The checks are EXPECT, not ASSERT, so one failing case does not hide the ones after it.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Build(c.text, &error).empty()) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

// Sources whose written counts would not match the lists after them, or that cannot be read, are
// refused with a message that names the fault.
TEST(SvResourceSource, RefusesInconsistentSources) {
    // Some cases turn on context or count. After entry, plane-list is an unknown field because it
    // belongs to the weave level. "slots 5 0 0 0 0" has five values, so 5 is taken as a variant
    // index, and the variants run from 0 to 4. "cycle-c 0 1 2" fills one list with two values and
    // leaves the others empty, so the lengths differ.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"version 2\n", "first statement"},
        {"kind palette\n", "unknown kind"},
        {"kind inks\nids 1 2\ncolour-codes 0\n", "differ in length"},
        {"kind inks\nids 256\n", "out of range"},
        {"kind model\nversion 3\n", "version"},
        {"kind model\nformat 4\nversion 2\n", "0 or 1 in format 4"},
        {"kind inks\nformat 3\n", "format must be 2 or 4"},
        {"kind weave\nformat 4\nversion 1\nshift-tables 0\n", "no shift tables"},
        {"kind model\nmode 1\n", "expected 2"},
        {"kind model\ntop-value x\n", "not a number"},
        {"kind weave\ncolour 1\n", "unknown field"},
        {"kind weave\nversion 1\nplan-flags 2\n", "need version 2"},
        {"kind weave\nmask-1-rows 1\n", "mask kind 1 or 2"},
        {"kind weave\nstagger-lengths 1\n", "staggered 1"},
        {"kind weave\nplane-list 0 1\nrow-offsets 0\n", "one value a weave plane"},
        {"kind weave\nring-height 1 2\n", "expected 5"},
        {"kind weave\nslots 5 0 0 0 0\n", "variant 5"},
        {"kind weave\nsection\n", "outside an entry"},
        {"kind weave\nentry\nsection\nfeeds 1 2\nnozzle-ranges 0 1\n", "one nozzle range a feed"},
        {"kind weave\nentry\nsection\nnozzle-ranges 0\n", "pairs"},
        {"kind weave\nentry\ncycle-b 4 1\n", "0 to 3"},
        {"kind weave\nentry\ncycle-c 0 1 2\n", "differ in length"},
        {"kind weave\nentry\nplane-list 0\n", "unknown field"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop because Build leaves the string alone on success; a message
        // kept from the previous case could otherwise match by accident.
        std::string error;
        EXPECT_TRUE(Build(c.text, &error).empty()) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
