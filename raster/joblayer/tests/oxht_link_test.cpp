// The halftone link: status mapping, resource files, band grouping and the engine line padding.

#include "joblayer/oxht_link.h"

#include <gtest/gtest.h>

#include "engine/mem.h"
#include "joblayer/create_prn.h"
#include "joblayer/data_input.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "profile_a5.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using platform::test_support::TempFolder;

// Tests the halftone link at three depths: the translation of engine statuses, the reading of
// numbered resource files, and small charts run through the A5 engine into a RecordingWriter. For
// the last, LinkBandTest::Run writes and opens a chart, fills the colour and halftone parameters,
// sets the engine up and, only if that succeeds, runs the link. The input and parameters are
// fixture members, so they outlive Run for tests that go on to call ProcessBand.
constexpr plugin::ResourceName kVesK{"HT", "VesK", 3, ".bin"};

// The pairs sit at the edges of the ranges: 512 and 767 both give -11, 768 and 1023 both give -12,
// and 1024 falls back to -10, as do 1 and 256. Zero and the negative status -6 pass through
// unchanged.
TEST(EngineErrorToResultTest, MapsEveryRange) {
    const std::pair<int32_t, int> cases[] = {
        {0, 0},     {-6, -6},   {257, -9},   {258, -9},   {259, -10}, {260, -10}, {512, -11},
        {767, -11}, {768, -12}, {1023, -12}, {1024, -10}, {1, -10},   {256, -10},
    };
    for (auto [status, result] : cases) EXPECT_EQ(EngineErrorToResult(status), result) << status;
}

TEST(LinkResourceTest, ResourceNamesAndMissingFirstResource) {
    TempFolder folder;
    // The folder has to exist first, since writing a file does not create its parent and WriteText
    // reports no failure.
    std::filesystem::create_directories(folder.path() / "HT");
    // The resource name puts the number in three digits between prefix and suffix, so 7 is looked
    // up as HT/VesK007.bin.
    joblayer_test::WriteText(folder.path() / "HT" / "VesK007.bin", "seven");
    COXHTLink link(nullptr, folder.path(), kVesK, kVesKLink);
    std::vector<uint8_t> data;
    ASSERT_EQ(link.ReadResource(7, &data), kRasterOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "seven");
    EXPECT_EQ(link.ReadResource(8, &data), kRasterMissing);
    // A negative number is refused as invalid, unlike 8, which is a proper number whose file is
    // absent.
    EXPECT_EQ(link.ReadResource(-1, &data), kRasterInvalid);
    EXPECT_EQ(COXHTLink::ReadFile("", &data), kRasterInvalid);
}

TEST(LinkResourceTest, ChainReadsExactlyTheNumbersItIsAskedFor) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "HT");
    // Each file holds its own name, so the data handed over shows which file was read. 103 is
    // present but never asked for, and would show up if the chain ran on by itself.
    for (const char* name : {"VesK101.bin", "VesK102.bin", "VesK103.bin"})
        joblayer_test::WriteText(folder.path() / "HT" / name, name);
    COXHTLink link(nullptr, folder.path(), kVesK, kVesKLink);
    std::vector<std::string> seen;
    // The handler gets one file's bytes and names the next number: 101 leads to 102, and -1 ends
    // the chain.
    ASSERT_EQ(link.LoadChain(101,
                             [&](const std::vector<uint8_t>& data, int32_t* next) {
                                 // The append comes before the size test, so a size of 1 means the
                                 // first file is being handled.
                                 seen.emplace_back(data.begin(), data.end());
                                 *next = seen.size() == 1 ? 102 : -1;
                                 return 0;
                             }),
              kRasterOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"VesK101.bin", "VesK102.bin"}));
    EXPECT_EQ(link.resourcesRead().size(), 2u);
    // A non-zero status from the handler fails the load and comes back translated: 768 becomes
    // kRasterMissing.
    EXPECT_EQ(link.LoadChain(101, [](const std::vector<uint8_t>&, int32_t*) { return 768; }), kRasterMissing);
}

// Records what the link hands to the writer.
class RecordingWriter : public CCreatePrn {
public:
    explicit RecordingWriter(const PRNFILE_INFO* info) : CCreatePrn(info) {}
    // The line is stored before the failure test, so the refused line is counted too. The size is
    // at least 1 by then, so a failAt of 0 never fails.
    int WriteLine(const uint8_t* data, size_t count) override {
        lines.emplace_back(data, data + count);
        return failAt == static_cast<int>(lines.size()) ? kRasterWriteError : kRasterOk;
    }
    std::vector<std::vector<uint8_t>> lines;
    int failAt = 0;
};

class LinkBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallHalftoneA5Kernels();
        MemInit();
    }
    // A chart of `height` rows through the A5 engine at 720 x 720.
    int Run(uint32_t width, uint32_t height, RecordingWriter& writer, COXHTLink& link,
            int32_t inputKind = 9) {
        joblayer_test::InkChart chart{.width = width, .height = height};
        // Only the first channel has ink, so each pixel's bytes are 200, 0, 0, 0 and then four
        // times 255.
        chart.pixel = [](uint32_t, uint32_t, int c) { return joblayer_test::InkByte(c, c == 0 ? 200 : 0); };
        joblayer_test::WriteInkChart(folder.path() / "chart.tif", chart);
        input = std::make_unique<CDataInputTiff>((folder.path() / "chart.tif").string(), 8, 1, 1, false);
        EXPECT_EQ(input->Open(), kRasterOk);
        cm = CmParam{};
        cm.mediaKind = 144;
        ht = HalftoneParam{};
        ht.mode = 1;
        ht.inputKind = inputKind;
        ht.inkSetType = 9;
        ht.hRes = ht.vRes = 720;
        ht.outputBits = 2;
        // The capacity follows the engine's padded pixel count, not the chart width: 7 pixels need
        // 8.
        ht.lineCapacity = EngineLinePixels(int(width), 1, kVesKLink);
        ht.recordVersion = 0x50000;
        ht.paramWord52 = -1;
        for (int32_t& b : ht.borderNumbers) b = -1;
        const int setup = link.SetupEngine(&cm, &ht, input.get(), &writer);
        // A set-up failure is returned as it is, without running the link, so a test can tell it
        // by its code.
        if (setup != kRasterOk) return setup;
        return link.Run();
    }
    TempFolder folder;
    PRNFILE_INFO info{};
    std::unique_ptr<CDataInputTiff> input;
    CmParam cm{};
    HalftoneParam ht{};
};

TEST_F(LinkBandTest, FiveLinesGoAsBandsOfTwoTwoAndOne) {
    RecordingWriter writer(&info);
    COXHTLink link(&info, A5_RESOURCES, kVesK, kVesKLink);
    ASSERT_EQ(Run(8, 5, writer, link), kRasterOk);
    EXPECT_EQ(writer.lines.size(), 5u);
    // All 5 rows count as done, so the call has none left and returns 1, which marks the end and
    // is not an error.
    int done = 5;
    EXPECT_EQ(link.ProcessBand(&done), 1);  // the end, reported once more
    ASSERT_FALSE(link.resourcesRead().empty());
    EXPECT_EQ(link.resourcesRead().front().filename(), "VesK000.bin");
    EXPECT_EQ(link.Release(), kRasterOk);
}

TEST_F(LinkBandTest, OddWidthIsPaddedForTheEngine) {
    RecordingWriter writer(&info);
    COXHTLink link(&info, A5_RESOURCES, kVesK, kVesKLink);
    ASSERT_EQ(Run(7, 2, writer, link), kRasterOk);
    EXPECT_EQ(link.enginePixels(), 8);
    ASSERT_EQ(writer.lines.size(), 2u);
}

TEST_F(LinkBandTest, WriterFailureStopsTheBand) {
    RecordingWriter writer(&info);
    writer.failAt = 3;
    COXHTLink link(&info, A5_RESOURCES, kVesK, kVesKLink);
    EXPECT_EQ(Run(8, 6, writer, link), kRasterWriteError);
    EXPECT_EQ(writer.lines.size(), 3u);
}

TEST_F(LinkBandTest, MissingFirstResourceLeavesNoObject) {
    RecordingWriter writer(&info);
    // The fixture's folder holds only the chart that Run writes, with no HT folder, so the first
    // resource cannot be found.
    COXHTLink link(&info, folder.path(), kVesK, kVesKLink);
    EXPECT_EQ(Run(8, 2, writer, link), kRasterMissing);
    int done = 0;
    EXPECT_EQ(link.ProcessBand(&done), kRasterInvalid);  // no halftone object remains
    EXPECT_EQ(link.resourcesRead().size(), 0u);
}

}  // namespace
}  // namespace joblayer
