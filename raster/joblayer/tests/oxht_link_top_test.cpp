// The link through the engine's top layer, with stand-in colour and halftone objects and a stand-in
// band operation that records what it is handed.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/dispatch.h"
#include "engine/mem.h"
#include "joblayer/create_prn.h"
#include "joblayer/data_input.h"
#include "joblayer/oxht_link.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

struct BandSeen {
    int32_t lineCount;
    bool repeatsLineZero;  // both input lines hold the same bytes
    bool nullTail;         // entries past the lines handed over are null
};
std::vector<BandSeen> gBands;
int gResets = 0;
// The status that StandInReset returns; a test sets it to make the page reset fail.
int32_t gResetStatus = 0;
int gToken = 0;

int32_t StandInBand(HalftoneObject*, const uint8_t* const* input, uint8_t* const*, int32_t, int32_t,
                    int32_t pixelCount, int32_t, int32_t lineCount, int32_t, int32_t, int32_t) {
    // The comparison covers eight bytes for each pixel.
    const size_t bytes = static_cast<size_t>(pixelCount) * 8;
    // The line count is tested first, so the second input line is read only when there is one.
    // With a single line, entry 1 must be null as well as entries 2 and 3.
    gBands.push_back({lineCount, lineCount == 2 && std::equal(input[0], input[0] + bytes, input[1]),
                      input[2] == nullptr && input[3] == nullptr && (lineCount == 2 || input[1] == nullptr)});
    return 0;
}

int32_t StandInReset(HalftoneObject*) {
    // The call is counted even when the reset is about to be refused, so the count shows that it
    // was tried.
    ++gResets;
    return gResetStatus;
}

// Objects that need no resource: every chain is empty.
void InstallStandIns() {
    ColourEngineOps colour{};
    // Reporting kNoResource as the first number leaves no chain to load, so the link can be set up
    // on a folder without resource files.
    colour.create = [](const CmParam*, const HalftoneParam*, int32_t, int32_t* first, void** engine) {
        *first = kNoResource;
        *engine = &gToken;
        return 0;
    };
    colour.output = [](void*) -> void* { return &gToken; };
    colour.destroy = [](void*) { return 0; };
    gColourEngines[0] = colour;
    HalftoneMethodOps method{};
    method.create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first, void** object) {
        *first = kNoResource;
        *object = &gToken;
        return 0;
    };
    method.destroy = [](void*) { return 0; };
    gHalftoneMethods[1] = method;
    // Only the band and reset operations are replaced; finalizing stays the engine's own.
    EngineInstallFamily({StandInBand, StandInReset, HalftoneFinalize});
}

class CountingWriter : public CCreatePrn {
public:
    explicit CountingWriter(const PRNFILE_INFO* info) : CCreatePrn(info) {}
    int WriteLine(const uint8_t*, size_t) override {
        ++lines;
        return kRasterOk;
    }
    int lines = 0;
};

// An input whose row `failingRow` cannot be read.
class FailingInput : public CDataInput {
public:
    FailingInput(int height, int failingRow)
        : CDataInput(8, height, 8, 8, 1, 1, false), failingRow_(failingRow) {}

protected:
    int ReadSourceLine() override {
        // The row starts at -1 and is raised before the tests, so the first call is row 0. With a
        // height of 3, the fourth call returns 1 for the end. A failingRow of -1 never matches,
        // since the row is at least 0 by then.
        if (++row_ >= height_) return 1;
        return row_ == failingRow_ ? kRasterReadError : kRasterOk;
    }

private:
    int failingRow_;
    int row_ = -1;
};

class TopLayerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables must be saved before InstallStandIns writes over entries in them.
        savedColour_ = gColourEngines;
        savedMethods_ = gHalftoneMethods;
        InstallStandIns();
        MemInit();
        gBands.clear();
        gResets = 0;
        gResetStatus = 0;
        ht_.mode = 1;
        ht_.inputKind = 10;
        ht_.inkSetType = 16;
        ht_.outputBits = 2;
    }
    void TearDown() override {
        gColourEngines = savedColour_;
        gHalftoneMethods = savedMethods_;
        // The family is set back to a fixed one, not to a saved value as the tables are.
        EngineInstallFamily(kEngineFamilyB);
    }
    int SetUpEngine(COXHTLink& link, CDataInput& input) {
        // The input is opened before the link is set up on it.
        EXPECT_EQ(input.Open(), kRasterOk);
        return link.SetupEngine(&cm_, &ht_, &input, &writer_);
    }

    platform::test_support::TempFolder folder_;
    PRNFILE_INFO info_{};
    // Takes the address of info_, which is declared above it and so is constructed first and
    // destroyed last.
    CountingWriter writer_{&info_};
    CmParam cm_{};
    HalftoneParam ht_{};
    std::array<ColourEngineOps, kColourEngineCount> savedColour_{};
    std::array<HalftoneMethodOps, kHalftoneMethodCount> savedMethods_{};
    static constexpr plugin::ResourceName kNir{"HT", "Nir", 3, ".bin"};
};

TEST_F(TopLayerLinkTest, ThreeRowsGoAsTwoBandsTheLastLineTwice) {
    joblayer_test::WriteInkChart(folder_.path() / "chart.tif", {.width = 8, .height = 3});
    CDataInputTiff input((folder_.path() / "chart.tif").string(), 8, 1, 1, false);
    COXHTLink link(&info_, folder_.path(), kNir, kTenInkTopLayerLink);
    ASSERT_EQ(SetUpEngine(link, input), kRasterOk);
    EXPECT_EQ(link.Run(), kRasterOk);
    // Rows 0 and 1 make the first band; row 2 makes the second and is handed over twice to fill
    // the pair. The writer still gets 3 lines, so the repeat is not printed.
    ASSERT_EQ(gBands.size(), 2u);
    EXPECT_EQ(gBands[1].lineCount, 2);  // input kind 10: the short band still goes as a pair
    EXPECT_TRUE(gBands[1].repeatsLineZero);
    EXPECT_EQ(writer_.lines, 3);
    EXPECT_EQ(gResets, 1);

    // With another input kind the short band hands over its one line alone.
    gBands.clear();
    ht_.inputKind = 9;
    // The first input has been read to its end, so the second run opens the chart again, with a
    // writer and link of its own.
    CDataInputTiff again((folder_.path() / "chart.tif").string(), 8, 1, 1, false);
    CountingWriter writer(&info_);
    COXHTLink other(&info_, folder_.path(), kNir, kTenInkTopLayerLink);
    ASSERT_EQ(again.Open(), kRasterOk);
    ASSERT_EQ(other.SetupEngine(&cm_, &ht_, &again, &writer), kRasterOk);
    EXPECT_EQ(other.Run(), kRasterOk);
    ASSERT_EQ(gBands.size(), 2u);
    EXPECT_EQ(gBands[1].lineCount, 1);
    EXPECT_TRUE(gBands[1].nullTail);
}

TEST_F(TopLayerLinkTest, ThePageIsResetWhateverTheLoopGave) {
    struct Case {
        const char* name;
        int failingRow;  // -1: every row reads
        int32_t resetStatus;
        int result;
    };
    // A refused reset decides the result even over an earlier read error: row 2 unreadable with
    // reset status 512 gives kRasterInvalid. With status 0, the loop's own error stands.
    const Case cases[] = {
        {"unreadable row", 2, 0, kRasterReadError},
        {"reset refused after a complete page", -1, 768, kRasterMissing},
        {"reset refused after an unreadable row", 2, 512, kRasterInvalid},
    };
    for (const Case& c : cases) {
        MemInit();
        gResets = 0;
        gResetStatus = c.resetStatus;
        FailingInput input(3, c.failingRow);
        COXHTLink link(&info_, folder_.path(), kNir, kEightInkTopLayerLink);
        ASSERT_EQ(SetUpEngine(link, input), kRasterOk) << c.name;
        EXPECT_EQ(link.Run(), c.result) << c.name;
        // Exactly one reset is expected on each path, including those where the loop stopped
        // early.
        EXPECT_EQ(gResets, 1) << c.name;
    }
}

TEST_F(TopLayerLinkTest, ReleaseClosesTheEngineOnce) {
    FailingInput input(2, -1);
    COXHTLink link(&info_, folder_.path(), kNir, kEightInkTopLayerLink);
    ASSERT_EQ(SetUpEngine(link, input), kRasterOk);
    ASSERT_NE(link.engine(), nullptr);
    EXPECT_EQ(link.Release(), kRasterOk);
    EXPECT_EQ(link.engine(), nullptr);
    // Everything taken from the engine's memory manager has been given back.
    EXPECT_EQ(MemLiveCount(), 0);
    EXPECT_EQ(link.Release(), kRasterOk);  // nothing left to close: the memory manager reports no misuse
    int done = 0;
    // Once released, the link refuses a band with an error code and does not use the closed
    // engine.
    EXPECT_EQ(link.ProcessBand(&done), kRasterInvalid);
}

TEST_F(TopLayerLinkTest, MissingResourceFailsTheSetupAndReleasesTheLink) {
    // A halftone object that asks for a resource file the folder lacks.
    gHalftoneMethods[1].create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first,
                                    void** object) {
        *first = 701;
        *object = &gToken;
        return 0;
    };
    FailingInput input(2, -1);
    COXHTLink link(&info_, folder_.path(), kNir, kEightInkTopLayerLink);
    EXPECT_EQ(SetUpEngine(link, input), kRasterInternal);  // status 1: a resource file did not load
    // The failed set-up has already closed the engine and returned its memory, with no call to
    // Release from here.
    EXPECT_EQ(link.engine(), nullptr);
    EXPECT_EQ(MemLiveCount(), 0);
}

}  // namespace
}  // namespace joblayer
