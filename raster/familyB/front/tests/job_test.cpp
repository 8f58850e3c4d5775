// Whole family-B jobs through the job layer: a chart of ten ink ramps becomes a complete print file in
// each plug-in, framed exactly, its raster read back by the interleave decoder with ten channels.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "devices/raster_decoder.h"
#include "familyB/front/create_prn_nira.h"
#include "familyB/front/profiles.h"
#include "front_test_support.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"

namespace familyB {
namespace {

using front_test::ScratchFolder;

constexpr int kInks = 10;
constexpr int kSteps = 6;
constexpr int kColumns = 8;  // chart pixels per patch
constexpr int kRowsPerInk = 4;

// The chart byte of channel c that gives output channel `ink` the amount and every other channel none.
uint8_t ChartByte(int c, int ink, uint8_t amount) {
    for (const joblayer::ChannelMove& move : kTenInkChannelMoves) {
        if (move.source != c) continue;
        const uint8_t value = move.target == ink ? amount : 0;
        return move.complement ? static_cast<uint8_t>(255 - value) : value;
    }
    return 0;
}

struct PlugIn {
    const char* name;
    const joblayer::JobProfile* profile;
    NiraVariant writer;
};
const PlugIn kPlugIns[] = {{"HalftoneB1", &kHalftoneB1Profile, kNiraB1},
                           {"HalftoneB2", &kHalftoneB2Profile, kNiraB2},
                           {"HalftoneB3", &kHalftoneB3Profile, kNiraB2}};

std::filesystem::path Resources(const PlugIn& plugIn) {
    return std::filesystem::path(PLUGIN_HTSV_DIR) / plugIn.name / "Resources";
}

// A print mode: its resolution and the media id that selects its row (1: method 1; 2 and 3: method 2
// at two and one bits, whose ten-ink files leave the ninth and tenth planes blank).
struct Mode {
    int32_t hRes, vRes;
    int32_t mediaId = 1;
};

constexpr int kMethod2Inks = 8;

class FamilyBJobTest : public ::testing::Test {
protected:
    // A chart of ten ramps printed by every plug-in in each mode and black ink: the framing exact, each
    // ramp on a channel of its own, rising from nothing to full.
    void PrintRamps(std::initializer_list<Mode> modes);

    static void SetUpTestSuite() { InstallFrontEnd(); }

    FamilyBJobTest() {
        // Band i of the chart ramps ink i from nothing to full across the patches.
        joblayer_test::InkChart chart{
            .width = kSteps * kColumns, .height = kInks * kRowsPerInk, .samples = 10};
        chart.pixel = [](uint32_t x, uint32_t y, int c) {
            const auto amount = static_cast<uint8_t>(255 * (x / kColumns) / (kSteps - 1));
            return ChartByte(c, static_cast<int>(y / kRowsPerInk), amount);
        };
        joblayer_test::WriteInkChart(chart_, chart);
    }

    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, int32_t blackInk, int32_t mediaId = 1) const {
        PRNFILE_INFO info = front_test::ValidJob(chart_, prnFile_);
        info.hResolution = hRes;
        info.vResolution = vRes;
        info.mediaId = mediaId;
        info.paperCode = 1;
        info.blackInk = blackInk;
        info.version = 0x220;
        return info;
    }

    // The framing the plug-in's writer gives this job, written alone: the header and the trailer.
    std::pair<std::string, std::string> Framing(const PlugIn& plugIn, const PRNFILE_INFO& info) const {
        std::vector<joblayer::PrintHeaderRow> rows;
        joblayer::PrintHeaderRow row{};
        EXPECT_EQ(joblayer::LoadPrintHeaders((Resources(plugIn) / "PrintSettings.ini").string(), &rows), 0);
        EXPECT_EQ(joblayer::FindPrintHeader(rows, info, &row), 0);
        PRNFILE_INFO alone = info;
        front_test::Copy(alone.prnFilePath, folder_ / "framing.prn");
        CCreatePrnNira writer(&alone, plugIn.writer);
        EXPECT_EQ(writer.WriteHeader(&row), kRasterOk);
        EXPECT_EQ(writer.WriteTrailer(), kRasterOk);
        const std::string framing = front_test::ReadFile(folder_ / "framing.prn");
        // The sizes the print-file format fixes: a preamble of 16 413 bytes; a job set-up of
        // 284 + 2n bytes for a job name ("<h>x<v>") of n characters, 7 more with the US record of
        // B2 and B3; a trailer of form feed, ESC @ and the 28-byte job end.
        const size_t jobName =
            std::to_string(info.hResolution).size() + 1 + std::to_string(info.vResolution).size();
        const size_t headerSize = 16413 + 284 + 2 * jobName + (plugIn.writer.userSettingRecord ? 7 : 0);
        constexpr size_t kTrailerSize = 3 + 28;
        EXPECT_EQ(framing.size(), headerSize + kTrailerSize);
        EXPECT_EQ(framing.substr(headerSize, 3), "\x0C\x1B\x40");
        return {framing.substr(0, headerSize), framing.substr(headerSize)};
    }

    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "ramps.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

// The ink of each patch of one channel across the lines of one chart band.
std::vector<int> PatchDots(const devices::DecodedRaster& decoded, int channel, int firstLine, int lines,
                           int columns) {
    std::vector<int> dots(kSteps);
    for (const auto& [y, line] : decoded.picture) {
        if (y < firstLine || y >= firstLine + lines || channel >= static_cast<int>(line.size())) continue;
        for (int x = 0; x < kSteps * columns && x < static_cast<int>(line[channel].size()); ++x) {
            dots[x / columns] += line[channel][x];
        }
    }
    return dots;
}

void FamilyBJobTest::PrintRamps(std::initializer_list<Mode> modes) {
    for (const PlugIn& plugIn : kPlugIns) {
        for (const Mode& mode : modes) {
            for (int32_t ink : {0, 1}) {
                SCOPED_TRACE(std::string(plugIn.name) + " " + std::to_string(mode.hRes) + "x" +
                             std::to_string(mode.vRes) + " media " + std::to_string(mode.mediaId) + " ink " +
                             std::to_string(ink));
                std::filesystem::remove(prnFile_);
                const PRNFILE_INFO info = Job(mode.hRes, mode.vRes, ink, mode.mediaId);
                ASSERT_EQ(joblayer::MakePrnFileIn(info, Resources(plugIn), *plugIn.profile), kRasterOk);
                const std::string file = front_test::ReadFile(prnFile_);
                const auto [header, trailer] = Framing(plugIn, info);
                ASSERT_GT(file.size(), header.size() + trailer.size());
                EXPECT_EQ(file.substr(0, header.size()), header);
                EXPECT_EQ(file.substr(file.size() - trailer.size()), trailer);

                const std::vector<uint8_t> raster(file.begin() + static_cast<long>(header.size()),
                                                  file.end() - static_cast<long>(trailer.size()));
                const int xScale = mode.hRes / 720, yScale = mode.vRes / 720;
                const devices::DecodedRaster decoded =
                    devices::decode_raster(raster, kInks, mode.hRes, mode.vRes, kSteps * kColumns * xScale);
                ASSERT_TRUE(decoded.ok);
                // Each ramp prints on a channel of its own (the engine orders the planes its way),
                // rising from nothing to full; method 2 prints the first eight inks and leaves the
                // last two planes blank.
                const bool method2 = mode.mediaId != 1;
                const int inkedRamps = method2 ? kMethod2Inks : kInks;
                EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(inkedRamps * kRowsPerInk * yScale));
                std::set<int> printed;
                for (int band = 0; band < inkedRamps; ++band) {
                    std::vector<std::vector<int>> dots;
                    for (int channel = 0; channel < kInks; ++channel) {
                        dots.push_back(PatchDots(decoded, channel, band * kRowsPerInk * yScale,
                                                 kRowsPerInk * yScale, kColumns * xScale));
                    }
                    const auto inked =
                        std::max_element(dots.begin(), dots.end(),
                                         [](const auto& a, const auto& b) { return a.back() < b.back(); });
                    printed.insert(static_cast<int>(inked - dots.begin()));
                    EXPECT_EQ(inked->front(), 0) << band;
                    EXPECT_GT(inked->back(), 0) << band;
                    for (int step = 1; step < kSteps; ++step)
                        EXPECT_GE((*inked)[step], (*inked)[step - 1]) << band;
                }
                EXPECT_EQ(printed.size(), static_cast<size_t>(inkedRamps));
                if (method2) {
                    for (int channel = kMethod2Inks; channel < kInks; ++channel) {
                        const std::vector<int> dots =
                            PatchDots(decoded, channel, 0, kInks * kRowsPerInk * yScale, kColumns * xScale);
                        EXPECT_EQ(std::count(dots.begin(), dots.end(), 0), kSteps) << channel;
                    }
                }
            }
        }
    }
}

TEST_F(FamilyBJobTest, RampsOfTenInksAtOneBit) {
    PrintRamps({{2880, 1440}});
}

TEST_F(FamilyBJobTest, RampsOfTenInksAtTwoBits) {
    PrintRamps({{720, 720}, {1440, 720}, {1440, 1440}, {720, 1440}});
}

TEST_F(FamilyBJobTest, RampsOfEightInksWithMethod2AtTwoBits) {
    PrintRamps({{720, 720, 2}, {1440, 720, 2}, {2880, 720, 2}, {720, 1440, 2}});
}

TEST_F(FamilyBJobTest, RampsOfEightInksWithMethod2AtOneBit) {
    PrintRamps({{720, 720, 3}, {1440, 720, 3}});
}

// The dots of each channel of a flat patch of every ink printed in a mode from the given resources.
std::vector<std::vector<uint8_t>> FlatPatchChannels(const std::filesystem::path& resources,
                                                    const PRNFILE_INFO& info,
                                                    const std::pair<std::string, std::string>& framing,
                                                    int32_t width) {
    EXPECT_EQ(joblayer::MakePrnFileIn(info, resources, kHalftoneB1Profile), kRasterOk);
    const std::string file = front_test::ReadFile(info.prnFilePath);
    const auto& [header, trailer] = framing;
    if (file.size() <= header.size() + trailer.size()) return {};
    const std::vector<uint8_t> raster(file.begin() + static_cast<long>(header.size()),
                                      file.end() - static_cast<long>(trailer.size()));
    const devices::DecodedRaster decoded = devices::decode_raster(
        raster, kInks, info.hResolution, info.vResolution, width * info.hResolution / 720);
    EXPECT_TRUE(decoded.ok);
    std::vector<std::vector<uint8_t>> channels(kInks);
    for (const auto& [y, line] : decoded.picture) {
        for (int c = 0; c < kInks && c < static_cast<int>(line.size()); ++c)
            channels[c].insert(channels[c].end(), line[c].begin(), line[c].end());
    }
    return channels;
}

// Every method-2 mode but two bits at 720 x 1440 diffuses three inks (planes 4 to 6): a flat patch of
// every ink printed with the shipped row and with the row set to screen (halftone mode 3) differs in
// exactly three inked channels and prints the same dots in all others.
TEST_F(FamilyBJobTest, Method2ModesDiffuseThreeInksOfAFlatPatch) {
    constexpr int32_t kWidth = 64;
    joblayer_test::InkChart chart{.width = kWidth, .height = 16, .samples = 10};
    chart.pixel = [](uint32_t, uint32_t, int) { return uint8_t{100}; };
    joblayer_test::WriteInkChart(chart_, chart);
    // The same resources with every method-2 row screening.
    const std::filesystem::path screened = folder_ / "Screened";
    std::filesystem::copy(Resources(kPlugIns[0]), screened, std::filesystem::copy_options::recursive);
    std::string settings = front_test::ReadFile(screened / "PrintSettings.ini");
    for (size_t at = 0; (at = settings.find(", 0, 7, 1, ", at)) != std::string::npos;)
        settings.replace(at + 8, 1, "3");
    std::filesystem::remove(screened / "PrintSettings.ini");
    front_test::WriteFile(screened / "PrintSettings.ini", settings);

    const Mode modes[] = {{720, 720, 2}, {1440, 720, 2}, {2880, 720, 2}, {720, 720, 3}, {1440, 720, 3}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes) + " media " +
                     std::to_string(mode.mediaId));
        const PRNFILE_INFO info = Job(mode.hRes, mode.vRes, 0, mode.mediaId);
        const auto framing = Framing(kPlugIns[0], info);
        std::filesystem::remove(prnFile_);
        const auto diffused = FlatPatchChannels(Resources(kPlugIns[0]), info, framing, kWidth);
        std::filesystem::remove(prnFile_);
        const auto screenedDots = FlatPatchChannels(screened, info, framing, kWidth);
        ASSERT_EQ(diffused.size(), screenedDots.size());
        std::vector<size_t> differing;
        for (size_t c = 0; c < diffused.size(); ++c) {
            if (diffused[c] == screenedDots[c]) continue;
            differing.push_back(c);
            EXPECT_NE(std::count(diffused[c].begin(), diffused[c].end(), 0),
                      static_cast<long>(diffused[c].size()))
                << "channel " << c;
        }
        EXPECT_EQ(differing, (std::vector<size_t>{4, 5, 6}));
    }
}

// A 720-ppi chart whose two rows differ prints both rows at 1440 x 720, where the input repeats no line;
// and an odd number of lines ends in a band of one written line.
TEST_F(FamilyBJobTest, EveryRowPrintsAtOneLinePerRow) {
    for (const uint32_t height : {2u, 3u}) {
        SCOPED_TRACE(height);
        joblayer_test::InkChart chart{.width = 16, .height = height, .samples = 10};
        // Row y inks channel y only.
        chart.pixel = [](uint32_t, uint32_t y, int c) { return ChartByte(c, static_cast<int>(y), 255); };
        joblayer_test::WriteInkChart(chart_, chart);
        std::filesystem::remove(prnFile_);
        const PRNFILE_INFO info = Job(1440, 720, 0);
        ASSERT_EQ(joblayer::MakePrnFileIn(info, Resources(kPlugIns[0]), kHalftoneB1Profile), kRasterOk);
        const std::string file = front_test::ReadFile(prnFile_);
        const auto [header, trailer] = Framing(kPlugIns[0], info);
        const std::vector<uint8_t> raster(file.begin() + static_cast<long>(header.size()),
                                          file.end() - static_cast<long>(trailer.size()));
        const devices::DecodedRaster decoded = devices::decode_raster(raster, kInks, 1440, 720, 32);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.picture.size(), height);
        std::set<int> channels;
        for (const auto& [y, line] : decoded.picture) {
            for (int c = 0; c < kInks; ++c) {
                if (std::any_of(line[c].begin(), line[c].end(), [](uint8_t dot) { return dot != 0; }))
                    channels.insert(c);
            }
        }
        EXPECT_EQ(channels.size(), height);  // each row's own ink
    }
}

}  // namespace
}  // namespace familyB
