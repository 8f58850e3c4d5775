/*
 * Builds printer resources in memory, loads them with Model_New as generation E, and checks either
 * the parsed tables or the exact error code. A TestPrinterE is edited, installed into a TestClient
 * as resource bytes, and read back through the model's head and weave tables. Cases that go
 * through the fixture's Load share one client and model. The others call Model_New themselves,
 * because they alter the bytes or the allocation limit after Install. A failed load must leave no
 * live block on the client.
 */
#include <gtest/gtest.h>

#include <string>

#include "rasterconv/model.h"
#include "rasterconv/sv_layout.h"
#include "sv_fixture.h"

namespace {

class ModelETest : public testing::Test {
protected:
    // Can be called several times in one test. The old model is freed and the pointer cleared
    // first, so a load that fails without setting model_ cannot make TearDown delete the old model
    // a second time.
    int32_t Load(const TestPrinterE& printer, int32_t variant = 0) {
        Model_Delete(model_);
        model_ = nullptr;
        printer.Install(client_);
        const QomaMode mode{kTestMode, variant};
        return Model_New(&mode, &client_.callbacks, kQomaGenerationE, &model_);
    }
    // The model goes first; its own blocks and resources would otherwise be counted as leaks.
    void TearDown() override {
        Model_Delete(model_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
        EXPECT_EQ(client_.LiveResources(), 0);
    }

    TestClient client_;
    QomaModel* model_ = nullptr;
};

TEST_F(ModelETest, ReadsEveryOptionalBlockAndTheMaskIndexLists) {
    ASSERT_EQ(Load(FullPrinterE()), kQomaOk);
    const QomaHeadTable* head = Model_GetHeadTable(model_);
    ASSERT_EQ(head->maskSetCount, 3);
    EXPECT_EQ(head->maskSets[0].values[1], 1);
    EXPECT_EQ(head->maskSets[1].count, 3);
    EXPECT_EQ(head->maskSets[1].values, nullptr);  // flags 4: a cycle set carries no list
    EXPECT_EQ(head->maskSets[2].values[1], 0xAA);
    EXPECT_EQ(head->switchFlags, 5);
    ASSERT_EQ(head->monoCodeCount, 3);
    EXPECT_EQ(head->monoCodes[2], 9);
    EXPECT_EQ(head->planeCodes[1], 8);
    EXPECT_EQ(head->repeatPlaneCode, 4);
    ASSERT_EQ(head->repeatCount, 3);
    EXPECT_EQ(head->repeatCodes[2], 6);
    EXPECT_EQ(head->dotSwitchTrigger, 1);
    EXPECT_EQ(head->dotSwitchReplacement, 3);
    EXPECT_EQ(head->dotSwitchRecord, 1);
    ASSERT_NE(head->density, nullptr);
    EXPECT_EQ(head->density->offsetWidth, 2);  // the plane code table's width
    EXPECT_EQ(head->density->upperThreshold, 900u);
    EXPECT_EQ(head->density->offsets[3], 2u);
    const QomaWeaveEntry& entry = Model_GetWeaveTable(model_)->entries[0];
    ASSERT_NE(entry.sections[0].maskIndices, nullptr);
    EXPECT_EQ(entry.sections[0].maskIndices[0], 2);
    // -1 is an accepted list value, whereas an index of 3 with these three mask sets is refused
    // further down.
    EXPECT_EQ(entry.sections[0].maskIndices[1], -1);
    // Without a list the next section follows the phase-B values directly.
    EXPECT_EQ(entry.sections[1].maskIndices, nullptr);
    // Kind and feed double as position markers: had the reader consumed a list for this section,
    // both would come from the wrong bytes.
    EXPECT_EQ(entry.sections[1].kind, 2);
    EXPECT_EQ(entry.sections[1].feeds[0], 180);
}

TEST_F(ModelETest, VersionZeroHasNoDotSwitchFlag) {
    TestPrinterE printer;
    printer.weave.version = 0;
    printer.weave.repeatPlane = true;
    // Two codes, so the density offset width becomes 2, and the two offsets below fill that width
    // for the single density code.
    printer.weave.repeatCodes = {4, 5};
    printer.weave.density = true;
    printer.weave.densityCodes = {4};
    printer.weave.densityOffsets = {0, 1};
    const std::vector<uint8_t> bytes = SvWriteWeaveE(printer.weave);
    EXPECT_EQ(bytes[kSvWeaveDotSwitchFlagE], 1);  // the density-split flag moved up
    ASSERT_EQ(Load(printer), kQomaOk);
    const QomaHeadTable* head = Model_GetHeadTable(model_);
    EXPECT_EQ(head->dotSwitchPresent, 0);
    ASSERT_NE(head->density, nullptr);
    EXPECT_EQ(head->density->offsetWidth, 2);  // the repeat-plane count
}

// `change` receives both the printer and its serialised weave, so a case can edit fields and write
// the weave again, or patch one byte directly. It is a plain function pointer, so the lambdas
// cannot capture.
struct Refusal {
    const char* name;
    void (*change)(TestPrinterE&, std::vector<uint8_t>&);
    int32_t code;
};

TEST_F(ModelETest, RefusesResourcesItCannotUse) {
    const Refusal cases[] = {
        {"family-D weave (format 2)",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             p.weave.version = 2;
             w = SvWriteWeave(p.weave);
         },
         kQomaBadWeave},
        {"version 2", [](TestPrinterE&, std::vector<uint8_t>& w) { w[2] = 2; }, kQomaBadWeave},
        {"density without plane code table or repeat plane",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             // Either of these can supply the offset width, so both have to be off to reach this
             // code.
             p.weave.planeCodeTable = false;
             p.weave.repeatPlane = false;
             w = SvWriteWeaveE(p.weave);
         },
         kQomaDensityWithoutWidth},
        {"dot switch naming no record",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             // The full printer has mask sets 0 to 2, which makes 3 the first index past them.
             p.weave.dotSwitchRecord = 3;
             w = SvWriteWeaveE(p.weave);
         },
         kQomaBadWeave},
        {"mask index naming no record",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             p.weave.entries[0].sections[0].maskIndices = {0, 3};
             w = SvWriteWeaveE(p.weave);
         },
         kQomaBadWeave},
        {"three input bytes per output byte",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             p.weave.inputDivisor = 240;
             w = SvWriteWeaveE(p.weave);
         },
         kQomaBadWeave},
        {"density split into no sub-passes",
         [](TestPrinterE& p, std::vector<uint8_t>& w) {
             p.weave.densitySplitCount = 0;
             w = SvWriteWeaveE(p.weave);
         },
         kQomaBadWeave},
    };
    for (const Refusal& c : cases) {
        TestPrinterE printer = FullPrinterE();
        // Serialised before the change runs, so that byte-patching cases have a valid weave to
        // patch.
        std::vector<uint8_t> weave = SvWriteWeaveE(printer.weave);
        c.change(printer, weave);
        printer.Install(client_);
        // Must follow Install, which writes the weave serialised from the printer and would
        // overwrite the altered bytes.
        client_.resources[kTestWeave] = weave;
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        EXPECT_EQ(Model_New(&mode, &client_.callbacks, kQomaGenerationE, &model), c.code) << c.name;
        EXPECT_EQ(client_.LiveBlocks(), 0u) << c.name;
    }
}

TEST_F(ModelETest, FamilyDModelAndInkTableAreRefused) {
    TestPrinterE printer;
    printer.model.format = 2;
    EXPECT_EQ(Load(printer), kQomaBadModelDefinition);
    // Starts again from a valid printer, so the ink table alone can cause the second refusal.
    printer = TestPrinterE();
    printer.inks.format = 2;
    EXPECT_EQ(Load(printer), kQomaBadInkTable);
}

// Every count is checked against the block: each shortened resource fails, with nothing read past
// its end (the sanitizer watches the exact-size blocks) and nothing left allocated.
TEST(ModelE, EveryTruncationFailsWithTheWeaveCode) {
    const TestPrinterE printer = FullPrinterE();
    const std::vector<uint8_t> whole = SvWriteWeaveE(printer.weave);
    // Stops one byte short of the full length, since the whole weave loads successfully.
    for (size_t size = 0; size < whole.size(); ++size) {
        TestClient client;
        printer.Install(client);
        client.resources[kTestWeave].resize(size);
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationE, &model), kQomaBadWeave) << size;
        ASSERT_EQ(client.LiveBlocks(), 0u) << size;
    }
}

TEST(ModelE, EveryFailedAllocationGivesACodeAndFreesEverything) {
    const TestPrinterE printer = FullPrinterE();
    // Each round lets one more allocation succeed. The loop has no upper bound: it ends when
    // failAt lies beyond the last allocation a load makes and Model_New returns kQomaOk.
    for (int failAt = 0;; ++failAt) {
        TestClient client;
        printer.Install(client);
        client.failAllocAt = failAt;
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        const int32_t code = Model_New(&mode, &client.callbacks, kQomaGenerationE, &model);
        if (code == kQomaOk) {
            Model_Delete(model);
            break;
        }
        // Which code comes back depends on the allocation that failed, so only the range is
        // checked. Allocation codes must therefore stay numbered from kQomaModelNotAllocated
        // upwards.
        EXPECT_GE(code, kQomaModelNotAllocated) << failAt;
        ASSERT_EQ(client.LiveBlocks(), 0u) << failAt;
    }
}

}  // namespace
