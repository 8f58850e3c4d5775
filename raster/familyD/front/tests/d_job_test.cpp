// HalftoneD1 and HalftoneD2 as jobs: the job checks and expansion split of the driver, and chart TIFFs of
// ink ramps printed whole through the built plug-ins in every print mode, the raster section decoded back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "familyD/front/profile_d.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "platform/module.h"
#include "plugin/plugin_shell.h"
#include "plugin/result_codes.h"
#include "printfile/framing.h"
#include "raster_decoder.h"
#include "sv_resource_source.h"
#include "temp_folder.h"

namespace familyD {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs the job's checks in this process, without a plug-in. Job() writes a chart and returns
// settings that a test may still change; Prepare() builds a job from them and keeps it in `job`,
// where the test reads the chosen mode and expansion.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { InstallFrontEnd(); }
    // Writes the chart file anew on each call, so the next Prepare() sees the chart of the latest
    // Job(). Media 11 and expansion 1 are set here; at 1440 x 720 with a 720 dpi chart they give a
    // job that prepares without error, which the refusal cases start from.
    PRNFILE_INFO Job(float chartDpi, int32_t hRes, int32_t vRes, uint16_t samples = 8) {
        joblayer_test::InkChart chart{.width = 8, .height = 4, .xResolution = chartDpi, .yResolution = chartDpi,
                                      .samples = samples};
        joblayer_test::WriteInkChart(chartPath, chart);
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, hRes, vRes);
        info.mediaId = 11;
        info.expand = 1;
        return info;
    }
    int Prepare(const PRNFILE_INFO& info) {
        // The new job is constructed before the assignment destroys the one from an earlier call,
        // so for a moment both exist. References taken from the earlier job end here.
        job = std::make_unique<joblayer::CHTSV>(&info, D1_RESOURCES, kHalftoneD1Profile);
        return job->Prepare();
    }

    // Must stay the first of these members: the two paths below are initialised from it, and
    // members are destroyed in reverse order, so the job goes before the folder does.
    platform::test_support::TempFolder folder;
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "out.prn";
    std::unique_ptr<joblayer::CHTSV> job;
};

TEST_F(DriverTest, JobChecksAndPrintModes) {
    const std::filesystem::path calibration = folder.path() / "calib.bin";
    // Eleven bytes of text, far short of a calibration header. The file exists but cannot be
    // loaded, which the cases below tell apart from a file that is absent.
    joblayer_test::WriteText(calibration, "calibration");
    // Each case makes its change to a fresh copy of a job that would otherwise be accepted, so the
    // result belongs to that change.
    struct Case {
        const char* what;
        void (*change)(PRNFILE_INFO&, const std::filesystem::path&);
        int result;
    };
    const Case cases[] = {
        {"both calibration flags",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             // The path names a file that exists, and the expected code is kRasterInvalid, not the
             // kRasterMissing that this same file gives when its flag stands alone. The pair of
             // flags is therefore refused before the file's contents count.
             joblayer_test::CopyPath(i.calibPath, c);
             i.flags = kPrnFlagCalibFile | kPrnFlagPrinterData;
         },
         kRasterInvalid},
        {"missing calibration file",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             // A name in the same folder that is never created. An absent file is kRasterInvalid,
             // while a present but unreadable calibration is kRasterMissing.
             joblayer_test::CopyPath(i.calibPath, c.parent_path() / "none.bin");
             i.flags = kPrnFlagCalibFile;
         },
         kRasterInvalid},
        {"calibration file that is no calibration",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             joblayer_test::CopyPath(i.calibPath, c);
             i.flags = kPrnFlagCalibFile;
         },
         kRasterMissing},
        {"720 x 720", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.hResolution = i.vResolution = 720; },
         kRasterInvalid},
        {"media 11 at 1440 x 1440 with black ink 1",
         [](PRNFILE_INFO& i, const std::filesystem::path&) { i.vResolution = 1440, i.blackInk = 1; }, kRasterInvalid},
        {"bi-directional", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.biDirectional = 1; }, kRasterInvalid},
        {"expansion 0", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.expand = 0; }, kRasterInvalid},
        {"conversion 2", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.hConversion = 2; }, kRasterInvalid},
    };
    for (const Case& c : cases) {
        PRNFILE_INFO info = Job(720, 1440, 720);
        c.change(info, calibration);
        EXPECT_EQ(Prepare(info), c.result) << c.what;
        // A refused job must leave no output behind, not even an empty file.
        EXPECT_FALSE(std::filesystem::exists(prnPath)) << c.what;
    }
    // Media 11 at 1440 x 1440 with black ink 0 selects mode 128; the selector bit plays no part.
    PRNFILE_INFO info = Job(720, 1440, 1440);
    info.flags = kPrnFlagModeRow1;
    ASSERT_EQ(Prepare(info), kRasterOk);
    EXPECT_EQ(job->printMode().selector, 128);
    EXPECT_EQ(job->cmParam().optionList->count, 1);  // gamma 220 alone
    EXPECT_EQ(*static_cast<const int32_t*>(job->cmParam().optionList->entries[0].data), 220);
    // A chart of another sample count is one the job cannot print, not an internal failure.
    for (const uint16_t samples : {3, 4, 9}) {
        // The accepted count is 8, the default of Job(); 9 checks that an extra channel is refused
        // and not just ignored.
        EXPECT_EQ(Prepare(Job(720, 1440, 720, samples)), kRasterInvalid) << samples;
        EXPECT_FALSE(std::filesystem::exists(prnPath)) << samples;
    }
}

// Checks how the whole expansion is split. The total across is hRes / dpi and down it is vRes /
// dpi: 1440 / 360 = 4 both ways in the first case. Half of the horizontal expansion is done on the
// input line (2 of 4), and the remaining factor of 2 is left to the dot pairs. The modifier is
// present when the input part or the vertical expansion exceeds 1.
TEST_F(DriverTest, ExpansionAndDotPairs) {
    struct Case {
        float dpi;
        int32_t hRes, vRes;
        int x, inputX, y, replication;
        bool modifier;
    };
    const Case cases[] = {
        {360, 1440, 1440, 4, 2, 4, 1, true},
        {720, 1440, 720, 2, 1, 1, 1, false},
        {720, 2880, 1440, 4, 2, 2, 1, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Prepare(Job(c.dpi, c.hRes, c.vRes)), kRasterOk) << c.dpi << " " << c.hRes;
        EXPECT_EQ(job->expandX(), c.x);
        EXPECT_EQ(job->inputExpandX(), c.inputX);
        EXPECT_EQ(job->expandY(), c.y);
        EXPECT_EQ(job->halftoneParam().replicationMode, c.replication);
        EXPECT_EQ(job->hasExpansionModifier(), c.modifier);
        EXPECT_EQ(job->halftoneParam().lineCapacity, c.x * 8);  // output line width: expansion x width
    }
}

// The built plug-ins loaded as the program loads them.
using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// Prints through the entry point each built plug-in exports. Index 0 is HalftoneD1 and index 1 is
// HalftoneD2 in both arrays. Both write to the one prnPath, so a test has to call File() before it
// prints again.
class PluginPrint : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            // A fatal failure in SetUp keeps the test body from running, so Print() is not reached
            // with a null entry point.
            ASSERT_TRUE(plugins_[i].Load(i == 0 ? HALFTONE_D1_PATH : HALFTONE_D2_PATH)) << plugins_[i].LastError();
            make_[i] = plugins_[i].Function<MakePrnFileExFn>("MakePrnFileEx");
            ASSERT_NE(make_[i], nullptr);
        }
    }
    int32_t Print(int plugin, const PRNFILE_INFO& info) { return make_[plugin](&info); }
    // Reads the whole output again on each call and turns it into unsigned bytes, so that values
    // above 127 compare and shift as expected.
    Bytes File() const {
        const std::string text = joblayer_test::ReadText(prnPath);
        return Bytes(text.begin(), text.end());
    }

    platform::Module plugins_[2];
    MakePrnFileExFn make_[2] = {};
    platform::test_support::TempFolder folder;
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "chart.prn";
};

// These sizes depend on one another: 64 / 4 gives segments 16 pixels wide, and 16 rows hold eight
// inks of two rows each.
constexpr int kChartWidth = 64, kChartHeight = 16, kSegments = 4;

// Eight ink ramps, two chart rows each: ink y / 2 at four rising levels across.
void WriteRamps(const std::filesystem::path& path) {
    joblayer_test::InkChart chart{.width = kChartWidth, .height = kChartHeight};
    chart.pixel = [](uint32_t x, uint32_t y, int c) {
        // Gives 63, 127, 191 and 255 for the four segments: pixel 20 lies in segment 1, so (1 + 1)
        // * 64 - 1 = 127. The - 1 keeps the last level within a byte.
        const auto level = static_cast<uint8_t>((x / (kChartWidth / kSegments) + 1) * 64 - 1);
        return joblayer_test::InkByte(c, c == static_cast<int>(y / 2) ? level : 0);
    };
    joblayer_test::WriteInkChart(path, chart);
}

// A calibration file of eight curves (ink ids in another order than the chart's), each a gentle lift.
Bytes CalibrationFile() {
    const uint32_t channels = 8;
    // 128 + 4096 + 380 is 4604 bytes, the same as 508 + 4096, so the eight curves that start at
    // offset 508 end exactly at the end of the file.
    Bytes file(128 + 512 * channels + 380, 0);
    // Stores the value low byte first: 400 (0x190) becomes 0x90, 0x01, 0, 0.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The order is reversed, so a reader that matched curves to channels by position instead of by
    // id would pick the wrong ones. All eight ids must be present, since a missing ink makes a
    // line impossible to calibrate.
    const uint32_t ids[channels] = {11, 7, 5, 4, 0, 3, 2, 1};
    put32(0, static_cast<uint32_t>(file.size()));
    put32(8, 400);
    put32(16, 256);
    put32(20, 12);
    put32(24, channels);
    for (uint32_t c = 0; c < channels; ++c) {
        const uint32_t offset = 508 + 512 * c;
        // The directory starts at byte 32 with eight bytes a channel, the curve's offset and then
        // its ink id. Eight entries end at byte 96, well before the first curve.
        put32(32 + 8 * c, offset);
        put32(36 + 8 * c, ids[c]);
        for (uint32_t e = 0; e < 256; ++e) {
            // Entries are levels in sixteenths. Entry 128 is 2048 + 32 = 2080, level 130, and
            // entry 0 stays 0. The cap at 4080, level 255, takes effect from entry 252, where the
            // sum would be 4095. The curve never falls, so calibrated ramps still rise.
            const uint32_t value = std::min<uint32_t>(4080, e * 16 + e / 4);
            file[offset + 2 * e] = static_cast<uint8_t>(value);
            file[offset + 2 * e + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    file.resize(508 + 512 * channels);
    put32(0, static_cast<uint32_t>(file.size()));
    return file;
}

// Filled by position in the tables below, so the order of the fields matters. Media and black ink
// belong to the choice as much as the resolution does: media 15 is printed with both black inks at
// 1440 x 1440.
struct Mode {
    int32_t media, black, hRes, vRes;
};

// The size of the trailer: the page format with the nozzle pattern (flag bit 0), the form feed, the
// reset and the job end.
size_t TrailerSize(uint32_t flags, const std::filesystem::path& pattern) {
    // One byte of form feed, two of reset and 51 of job end: 54, the number the tests without a
    // nozzle pattern write out directly.
    size_t size = 1 + 2 + 51;
    if (flags & kPrnFlagNozzlePattern) {
        Bytes bytes;
        // A check that does not return, because the fatal kind can only be used in a function that
        // returns void.
        EXPECT_EQ(printfile::LoadNozzlePattern(pattern, &bytes), 0);
        size += 13 + 9 + 13 + 9 + bytes.size();
    }
    return size;
}

// Prints each mode plain, with the nozzle pattern and with a calibration file, by both plug-ins.
// The first plug-in's file is cut into header, 72 bytes of set-up, raster and trailer; the raster
// is decoded and its dots counted by row and segment. The second file is then compared with the
// first byte by byte.
TEST_F(PluginPrint, RampChartsInEveryPrintMode) {
    WriteRamps(chartPath);
    const std::filesystem::path calibPath = folder.path() / "chart.clb";
    const Bytes calibration = CalibrationFile();
    joblayer_test::WriteText(calibPath, std::string(calibration.begin(), calibration.end()));
    const Mode modes[] = {{11, 0, 1440, 720}, {12, 0, 1440, 720},  {13, 0, 1440, 720},  {43, 0, 1440, 720},
                          {29, 0, 1440, 720}, {29, 1, 1440, 720},  {15, 0, 1440, 1440}, {15, 1, 1440, 1440},
                          {15, 1, 2880, 1440}, {38, 0, 2880, 1440}};
    const std::filesystem::path pattern =
        std::filesystem::path(HALFTONE_D1_PATH).parent_path() / "HalftoneD1" / "Resources" / "NozzlePattern.prn";
    for (const Mode& mode : modes) {
        for (uint32_t flags : {0u, kPrnFlagNozzlePattern, kPrnFlagCalibFile}) {
            const std::string what = std::to_string(mode.media) + "/" + std::to_string(mode.black) + " " +
                                     std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes) + " flags " +
                                     std::to_string(flags);
            PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, mode.hRes, mode.vRes);
            info.mediaId = mode.media;
            info.blackInk = mode.black;
            info.expand = 1;
            info.flags = flags;
            joblayer_test::CopyPath(info.calibPath, calibPath);
            Bytes files[2];
            for (int plugin = 0; plugin < 2; ++plugin) {
                ASSERT_EQ(Print(plugin, info), kRasterOk) << what;
                // Read before the next plug-in runs, since that one writes to the same path.
                files[plugin] = File();
            }
            const Bytes& file = files[0];
            const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
            // The header grows by two bytes for each character of the resolution name: 248 + 2 * 8
            // = 264 for "1440x720" and 266 for "1440x1440".
            const size_t header = 248 + 2 * name.size();
            const size_t trailer = TrailerSize(flags, pattern);
            // Stops here if the file is too short, because the iterators below would otherwise
            // pass each other or leave the file.
            ASSERT_GT(file.size(), header + 72 + trailer) << what;
            // The frame: the set-up's reset opens the raster part; the job end closes the file.
            EXPECT_EQ(file[header], 0x1B) << what;
            EXPECT_EQ(file[header + 1], '@') << what;
            EXPECT_EQ(file[file.size() - 51], 0x1B) << what;
            const DecodedRaster raster =
                DecodeRaster(Bytes(file.begin() + static_cast<long>(header + 72), file.end() - static_cast<long>(trailer)));
            ASSERT_EQ(raster.error, "") << what;

            // Dots by output row and by ramp segment: every drawn row of the chart has ink, and each ramp
            // covers more as its level rises.
            const int pitch = mode.vRes == 720 ? 4 : 8;
            const int expandY = mode.vRes / 720;
            const int dotsPerPixel = mode.hRes / 720;
            std::map<int, std::vector<int>> rows;  // output row -> dots per segment
            for (const DecodedBlock& block : raster.blocks) {
                for (size_t k = 0; k < block.rows.size(); ++k) {
                    // Neighbouring rows of a block are one nozzle apart, 4 output rows at 720 and
                    // 8 at 1440, which is 1/180 inch either way. At 1440, row 3 of a block fed to
                    // 10 is output row 34.
                    const int row = block.feedPosition + static_cast<int>(k) * pitch;
                    for (size_t i = 0; i < block.rows[k].size(); ++i) {
                        for (int d = 0; d < 4; ++d) {
                            // Four dots of two bits in each byte, the leftmost in the top bits.
                            // Any nonzero size counts as one dot.
                            if (((block.rows[k][i] >> (6 - 2 * d)) & 3) == 0) continue;
                            const int x = block.x + static_cast<int>(4 * i) + d;
                            // Goes from dots back to chart pixels and then to the ramp's segment:
                            // at 1440 across, dot 70 is pixel 35, in segment 2.
                            const int segment = x / dotsPerPixel / (kChartWidth / kSegments);
                            auto& counts = rows[row];
                            // Only the first dot of a row makes this vector grow; later calls
                            // leave its counts alone. A dot beyond the last segment still
                            // registers its row, though it is not counted.
                            counts.resize(kSegments, 0);
                            if (segment < kSegments) ++counts[static_cast<size_t>(segment)];
                        }
                    }
                }
            }
            ASSERT_EQ(static_cast<int>(rows.size()), kChartHeight * expandY) << what;
            const int first = rows.begin()->first;
            // With the count of distinct rows already checked, a span of the same length means
            // there are no gaps between them.
            EXPECT_EQ(rows.rbegin()->first - first + 1, kChartHeight * expandY) << what;
            for (int ink = 0; ink < 8; ++ink) {
                // Each ink holds two chart rows, so 2 * expandY output rows in sequence: at 1440
                // down, ink 3 covers first + 12 to first + 15.
                std::vector<int> coverage(kSegments, 0);
                for (int r = 0; r < 2 * expandY; ++r)
                    for (int s = 0; s < kSegments; ++s)
                        coverage[static_cast<size_t>(s)] += rows[first + 2 * expandY * ink + r][static_cast<size_t>(s)];
                // Neighbouring segments may tie, but the darkest must have strictly more dots than
                // the lightest.
                for (int s = 1; s < kSegments; ++s)
                    EXPECT_GE(coverage[static_cast<size_t>(s)], coverage[static_cast<size_t>(s - 1)]) << what << " ink " << ink;
                EXPECT_GT(coverage[kSegments - 1], coverage[0]) << what << " ink " << ink;
            }

            // The two plug-ins' files differ only in the page-end lengths (and the clock's seconds).
            ASSERT_EQ(files[1].size(), file.size()) << what;
            std::vector<size_t> differences;
            for (size_t i = 0; i < file.size(); ++i)
                if (files[0][i] != files[1][i]) differences.push_back(i);
            const size_t pageFormat = file.size() - trailer;
            for (size_t i : differences) {
                const bool inTime = i < header;
                // Differences are allowed in the header, and with the nozzle pattern also in the
                // 44 bytes that open the trailer, the 13 + 9 + 13 + 9 of TrailerSize(). The raster
                // and the pattern itself must match.
                EXPECT_TRUE(inTime || (flags & kPrnFlagNozzlePattern && i >= pageFormat && i < pageFormat + 44))
                    << what << " byte " << i;
            }
        }
    }
}

// The page rows of the 1440 x 720 weave (nozzles four rows apart) that print ink.
std::set<int> InkedRows(const DecodedRaster& raster) {
    // A set, because several blocks can print on the same page row. Rows that hold only zero bytes
    // are left out.
    std::set<int> rows;
    for (const DecodedBlock& block : raster.blocks)
        for (size_t k = 0; k < block.rows.size(); ++k)
            if (std::any_of(block.rows[k].begin(), block.rows[k].end(), [](uint8_t b) { return b != 0; }))
                rows.insert(block.feedPosition + 4 * static_cast<int>(k));
    return rows;
}

TEST_F(PluginPrint, VersionsAndOddRows) {
    WriteRamps(chartPath);
    PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, 1440, 720);
    info.mediaId = 11;
    info.expand = 1;
    // The values on either side of 0x220, which is the version accepted further down.
    for (uint16_t version : {0x210, 0x221}) {
        info.version = version;
        EXPECT_EQ(Print(0, info), kRasterInvalid);
        EXPECT_FALSE(std::filesystem::exists(prnPath));
    }
    // An odd number of rows: the last band has one line, written once.
    joblayer_test::InkChart chart{.width = 8, .height = 5};
    chart.pixel = [](uint32_t, uint32_t, int c) { return joblayer_test::InkByte(c, c == 3 ? 255 : 0); };
    joblayer_test::WriteInkChart(chartPath, chart);
    info.version = 0x220;
    ASSERT_EQ(Print(0, info), kRasterOk);
    const Bytes file = File();
    const DecodedRaster raster =
        DecodeRaster(Bytes(file.begin() + 264 + 72, file.end() - 54));
    ASSERT_EQ(raster.error, "");
    // Five chart rows at 720 down give five inked rows; a last line repeated on the row after it
    // would make six.
    EXPECT_EQ(InkedRows(raster).size(), 5u);
}

// The page format's top margin is the job's own, and the chart's first row prints where the page starts:
// on the first pass, before any feed. Both page layouts count: the small margins of a page with the
// nozzle pattern and the full ones without.
TEST_F(PluginPrint, ChartStartsAtTheJobsTopMargin) {
    joblayer_test::InkChart chart{.width = 8, .height = 6};
    chart.pixel = [](uint32_t, uint32_t, int c) { return joblayer_test::InkByte(c, c == 3 ? 255 : 0); };
    joblayer_test::WriteInkChart(chartPath, chart);
    const std::filesystem::path pattern =
        std::filesystem::path(HALFTONE_D1_PATH).parent_path() / "HalftoneD1" / "Resources" / "NozzlePattern.prn";
    // ESC ( c with its parameter length, 8, low byte first. The top margin is the first four of
    // those eight bytes, at index 5 to 8 of the match.
    const Bytes margins = {0x1B, '(', 'c', 8, 0};
    for (const Mode& mode : {Mode{11, 0, 1440, 720}, Mode{15, 0, 1440, 1440}, Mode{15, 1, 2880, 1440}}) {
        for (uint32_t flags : {0u, kPrnFlagNozzlePattern}) {
            const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
            const std::string what = name + " flags " + std::to_string(flags);
            PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, mode.hRes, mode.vRes);
            info.mediaId = mode.media;
            info.blackInk = mode.black;
            info.expand = 1;
            info.flags = flags;
            info.topMargin = 3;
            ASSERT_EQ(Print(0, info), kRasterOk) << what;
            const Bytes file = File();
            const auto setup = file.begin() + static_cast<long>(248 + 2 * name.size());
            const auto format = std::search(setup, setup + 72, margins.begin(), margins.end());
            ASSERT_NE(format, setup + 72) << what;
            const auto top = static_cast<int32_t>(format[5] | format[6] << 8 | format[7] << 16 | format[8] << 24);
            // The margin in rows, with the fraction dropped: 3 mm is 85.04 rows at 720, so 85, and
            // 170.08 at 1440, so 170.
            EXPECT_EQ(top, static_cast<int32_t>(3 * mode.vRes / 25.4)) << what;

            const DecodedRaster raster =
                DecodeRaster(Bytes(setup + 72, file.end() - static_cast<long>(TrailerSize(flags, pattern))));
            ASSERT_EQ(raster.error, "") << what;
            const int pitch = mode.vRes == 720 ? 4 : 8;
            // Starts above any real row, so a raster without ink fails the check for 0 instead of
            // passing it.
            int first = INT32_MAX;
            for (const DecodedBlock& block : raster.blocks)
                for (size_t k = 0; k < block.rows.size(); ++k)
                    if (std::any_of(block.rows[k].begin(), block.rows[k].end(), [](uint8_t b) { return b != 0; }))
                        first = std::min(first, block.feedPosition + pitch * static_cast<int>(k));
            EXPECT_EQ(first, 0) << what;
        }
    }
}

// The horizontal units per inch the printer set-up's ESC ( U gives the head positions: its base over the
// horizontal unit. 0 when the set-up holds none.
int HorizontalUnitsPerInch(const Bytes& setup) {
    static const uint8_t kUnits[] = {0x1B, '(', 'U', 5, 0};
    const auto at = std::search(setup.begin(), setup.end(), std::begin(kUnits), std::end(kUnits));
    // The distance is 0 when the command is absent and below 10 when it is cut off, so one test
    // covers both before its parameters are read. The second condition prevents a division by
    // zero.
    if (setup.end() - at < 10 || at[7] == 0) return 0;
    // The base is stored low byte first: 0x40, 0x0B is 2880, and with a horizontal unit of 2 that
    // gives 1440 units an inch.
    return (at[8] | (at[9] << 8)) / at[7];
}

// The chart's left edge lies at the job's left margin in every print mode of both plug-ins: the first
// inked column, in the units the printer set-up gives the head positions, is where the margin's
// millimetres put it. The ramps' first segment is inked on every ramp, so its first dot is the chart's.
TEST_F(PluginPrint, ChartStartsAtTheJobsLeftMargin) {
    constexpr int32_t kLeftMargin = 15;
    WriteRamps(chartPath);
    for (const Mode& mode : {Mode{11, 0, 1440, 720}, Mode{15, 0, 1440, 1440}, Mode{15, 1, 2880, 1440},
                             Mode{38, 0, 2880, 1440}}) {
        for (int plugin = 0; plugin < 2; ++plugin) {
            const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
            const std::string what = "D" + std::to_string(plugin + 1) + " media " + std::to_string(mode.media) + " " + name;
            PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, mode.hRes, mode.vRes);
            info.mediaId = mode.media;
            info.blackInk = mode.black;
            info.expand = 1;
            info.leftMargin = kLeftMargin;
            ASSERT_EQ(Print(plugin, info), kRasterOk) << what;
            const Bytes file = File();
            const size_t header = 248 + 2 * name.size();
            ASSERT_GT(file.size(), header + 72 + 54) << what;
            const int units = HorizontalUnitsPerInch(Bytes(file.begin() + static_cast<long>(header),
                                                           file.begin() + static_cast<long>(header + 72)));
            // The conversion to millimetres below divides by this, and 0 is the answer when the
            // set-up has no unit command.
            ASSERT_GT(units, 0) << what;
            const DecodedRaster raster = DecodeRaster(Bytes(file.begin() + static_cast<long>(header + 72), file.end() - 54));
            ASSERT_EQ(raster.error, "") << what;
            int64_t first = INT64_MAX;
            for (const DecodedBlock& block : raster.blocks) {
                // Takes the dot size from the block: two bits give 4 dots a byte and mask 3, one
                // bit gives 8 dots and mask 1. A block's x is already in head units, while
                // positions inside its rows are in dots, so only those are scaled by units / hRes.
                const int dotsPerByte = 8 / block.bitsPerDot, mask = (1 << block.bitsPerDot) - 1;
                for (const std::vector<uint8_t>& row : block.rows)
                    for (size_t i = 0; i < row.size(); ++i)
                        for (int d = 0; d < dotsPerByte; ++d)
                            if ((row[i] >> (8 - block.bitsPerDot * (d + 1)) & mask) != 0)
                                first = std::min(first, int64_t{block.x} + (static_cast<int64_t>(i) * dotsPerByte + d) *
                                                                              (units / mode.hRes));
            }
            ASSERT_NE(first, INT64_MAX) << what;
            const double millimetres = static_cast<double>(first) * 25.4 / units;
            // At 1440 units an inch the margin of 15 mm lies at about 850.4 units. The tolerance
            // of 0.1 mm is less than six units, enough for rounding but not for a shifted chart.
            EXPECT_NEAR(millimetres, kLeftMargin, 0.1) << what << ": first inked column " << first << " of " << units
                                                       << " a inch";
        }
    }
}

}  // namespace
}  // namespace familyD

namespace familyD {
namespace {

// Every calibration index of the family-D model files names a media, resolution pair and black ink that
// the compiled print modes hold.
TEST(FamilyDModelData, CalibrationIndicesHavePrintModes) {
    const std::pair<const char*, const char*> models[] = {{"ORVEX Lumino 4400.ini", "HalftoneD1"},
                                                          {"ORVEX Lumino 4450.ini", "HalftoneD2"}};
    for (const auto& [model, plugIn] : models) {
        SCOPED_TRACE(model);
        const std::string text = joblayer_test::ReadText(std::filesystem::path(MODEL_FOLDER) / model);
        // The newline after the name makes this a match of the whole value, so a longer name with
        // the same beginning does not pass.
        EXPECT_NE(text.find(std::string("HTSVName=") + plugIn + "\n"), std::string::npos);
        int indices = 0;
        // The newline in the search text admits only keys at the start of a line. Searching again
        // from at + 1 moves past the current match.
        for (size_t at = text.find("\nCalibIndex"); at != std::string::npos; at = text.find("\nCalibIndex", at + 1)) {
            int number = 0, id = 0, media = 0, unused = 0, h = 0, v = 0, third = 0, black = 0;
            // All eight numbers must be read for the line to count. Two of them are read only to
            // reach the fields that follow.
            if (std::sscanf(text.c_str() + at + 1, "CalibIndex%d=%d,%d,%d,%d,%d,%d,%d", &number, &id, &media, &unused,
                            &h, &v, &third, &black) != 8)
                continue;
            ++indices;
            PRNFILE_INFO info{};
            info.mediaId = media;
            info.hResolution = h;
            info.vResolution = v;
            info.blackInk = black;
            joblayer::PrintModeRow row{};
            EXPECT_EQ(joblayer::FindPrintMode(kPrintModes, info, &row, true, false), kRasterOk) << id;
        }
        // Catches lines that were skipped above because they did not parse, and a file with no
        // indices at all, for which the loop would check nothing.
        EXPECT_EQ(indices, 5);
    }
}

// Blank skipping moves the plan past a gap as if every pass printed neighbouring rows; on the interleaved
// 1440 x 720 weave it printed only a few rows after a gap. A 1600-row chart blank in rows 200 to 1399
// prints all its 400 inked rows without blank skipping, and with it the job is refused before anything
// is written.
TEST(PluginBlankSkipping, InterleavedWeaveIsRefused) {
    platform::test_support::TempFolder folder;
    // Works on a copy of the plug-in and its resources, since the weave resource is overwritten
    // further down.
    joblayer_test::PluginCopy plugin(folder.path(), HALFTONE_D1_PATH, D1_RESOURCES);
    const joblayer_test::PluginEntry make = plugin.Load();
    ASSERT_NE(make, nullptr) << plugin.LastError();
    const std::filesystem::path chart = folder.path() / "chart.tif", prn = folder.path() / "chart.prn";
    joblayer_test::InkChart gapped{.width = 64, .height = 1600};
    gapped.pixel = [](uint32_t x, uint32_t y, int c) {
        const bool inked = y < 200 || y >= 1400;
        // Inks change every eight rows, so rows 0 to 7 are ink 0 and rows 8 to 15 ink 1. The level
        // rises from 3 at the left edge to 255 at x = 63, so every inked row reaches full level.
        return joblayer_test::InkByte(c, inked && c == static_cast<int>(y / 8 % 8) ? uint8_t(x * 4 + 3) : 0);
    };
    joblayer_test::WriteInkChart(chart, gapped);
    PRNFILE_INFO info = joblayer_test::A5Job(chart, prn, 1440, 720);
    info.mediaId = 11;
    info.expand = 1;
    ASSERT_EQ(make(&info), kRasterOk);
    const std::string text = joblayer_test::ReadText(prn);
    const Bytes file(text.begin(), text.end());
    const DecodedRaster raster = DecodeRaster(Bytes(file.begin() + 264 + 72, file.end() - 54));
    ASSERT_EQ(raster.error, "");
    // 200 rows above the gap and 200 below it, each printed as one row at 720 down.
    EXPECT_EQ(InkedRows(raster).size(), 400u);

    std::string source = joblayer_test::ReadText(std::filesystem::path(D1_SV_SOURCES) / "weave_1440x720.txt");
    // find() gives the newline before the first entry line, so + 1 puts the new setting on a line
    // of its own just ahead of the entries.
    source.insert(source.find("\nentry") + 1, "blank-skip 1\n");
    Bytes weave;
    std::string error;
    ASSERT_TRUE(WriteSvResourceBlock(source, &weave, &error)) << error;
    // Replaces the weave in the copied resources while the plug-in stays loaded, so the next call
    // has to read the resource again to see the change.
    joblayer_test::WriteText(plugin.resources() / "SV" / "201.bin", std::string(weave.begin(), weave.end()));
    // Removes the output of the successful run, which the last check would otherwise take for
    // output of the refused one.
    std::filesystem::remove(prn);
    EXPECT_EQ(make(&info), kRasterMissing);
    EXPECT_FALSE(std::filesystem::exists(prn));
}

}  // namespace
}  // namespace familyD
