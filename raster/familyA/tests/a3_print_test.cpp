// Charts printed whole by HalftoneA3 and HalftoneA4 with the usv library: the header and trailer are
// those of the model's writer, and the raster section between them, read back by a decoder of the
// command formats, holds exactly the lines the rasterizer put in.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "family_a_job.h"
#include "family_a_models.h"
#include "halftone_stages.h"
#include "htsv.h"
#include "platform/clock.h"
#include "devices/raster_decoder.h"
#include "tapped_usv.h"
#include "usv_decoder.h"

namespace front_test {
namespace {

constexpr int kSteps = 8;
constexpr int kColumns = 24;
constexpr int kRows = 24;
constexpr size_t kPageFormat = 35;
constexpr int32_t kRollPaper = 259;  // ESC ( C, ESC ( c and ESC ( S of the rasterizer

struct ChartMode {
    int32_t mediaId, mediaKey, hRes, vRes;
};

struct Printed {
    std::string file;
    size_t header = 0, trailer = 0;
};

// The leftmost dot of a print file, in the horizontal units of its set-up.
struct FirstDot {
    int64_t column;
    int unitsPerInch;
};
std::optional<FirstDot> FirstInkedColumn(const std::vector<uint8_t>& file) {
    devices::RasterCommandReader reader(360, 360);
    std::optional<FirstDot> first;
    for (size_t at = 0; at < file.size();) {
        size_t used = 0;
        devices::RasterBlock block;
        switch (reader.Read(file.data() + at, file.size() - at, &used, &block)) {
            case devices::RasterCommandReader::Result::kBlock: {
                const int pixels = block.bytes * 8 / block.bits;
                for (int r = 0; r < block.rows; ++r) {
                    const std::vector<uint8_t> dots = devices::plane_pixels(
                        block.data.data() + static_cast<size_t>(r) * block.bytes, pixels, block.bits);
                    const auto inked = std::find_if(dots.begin(), dots.end(), [](uint8_t d) { return d != 0; });
                    if (inked == dots.end()) continue;
                    const int64_t column = block.x + (inked - dots.begin()) * int64_t{block.units_per_pixel};
                    if (!first || column < first->column) first = FirstDot{column, reader.h_res()};
                }
                break;
            }
            case devices::RasterCommandReader::Result::kCommand: break;
            default: used = 1; break;  // the job header's bytes around the raster commands
        }
        at += used;
    }
    return first;
}

class A3PrintTest : public ::testing::TestWithParam<ChartMode> {
protected:
    static void SetUpTestSuite() { InstallHalftoneStages(); }

    PRNFILE_INFO Job(const ChartMode& mode, int32_t blackInk, int32_t paperCode) {
        const std::filesystem::path chart = folder_ / "ramp.tif";
        WriteGreyRamp(chart, kSteps, kColumns, kRows);
        PRNFILE_INFO info = ValidJob(chart, folder_ / "Chart.prn");
        info.expand = 1;
        info.hConversion = 0;
        info.paperCode = paperCode;
        info.hResolution = mode.hRes;
        info.vResolution = mode.vRes;
        info.mediaId = mode.mediaId;
        info.mediaKey = mode.mediaKey;
        info.blackInk = blackInk;
        // The second black ink also asks for the nozzle pattern: the page gets a pad and the extended weave.
        info.flags = blackInk == 1 ? kPrnFlagNozzlePattern : 0;
        return info;
    }

    Printed Print(const FamilyAModel& model, const PRNFILE_INFO& info, const ChartMode& mode) {
        Printed printed;
        TappedUsv tap;
        PRNFILE_INFO job = info;
        EXPECT_EQ(CHTSV(model).Execute(&job, HALFTONE_A3_RESOURCES), 0);
        printed.file = ReadFile(folder_ / "Chart.prn");

        PRNFILE_INFO alone = info;
        const std::filesystem::path framing = folder_ / "framing.prn";
        Copy(alone.prnFilePath, framing);
        auto writer = model.makeWriter();
        EXPECT_EQ(WriteWhole(framing, [&](FILE* f) { return writer->WriteHeader(&alone, f); }), kRasterOk);
        const std::string header = ReadFile(framing);
        std::filesystem::remove(framing);
        EXPECT_EQ(WriteWhole(framing,
                             [&](FILE* f) { return writer->WriteTrailer(&alone, HALFTONE_A3_RESOURCES, f); }),
                  kRasterOk);
        const std::string trailer = ReadFile(framing);
        std::filesystem::remove(framing);
        printed.header = header.size();
        printed.trailer = trailer.size();
        const std::string& file = printed.file;
        if (file.size() < header.size() + kPageFormat + trailer.size()) {
            ADD_FAILURE() << "print file of " << file.size() << " bytes";
            return printed;
        }
        EXPECT_EQ(file.substr(0, header.size()), header);
        EXPECT_EQ(file.substr(file.size() - trailer.size()), trailer);
        EXPECT_EQ(file.compare(header.size(), 3, "\x1B(C"), 0);

        const size_t start = header.size() + kPageFormat;
        const std::vector<uint8_t> section(file.begin() + static_cast<long>(start),
                                           file.end() - static_cast<long>(trailer.size()));
        const auto& lines = tap.lines();
        EXPECT_FALSE(lines.empty());
        const int lineCount = lines.empty() ? 0 : lines.rbegin()->first + 1;
        // Roll paper prints whole lines with no top offset; cut sheets two passes of alternate columns.
        const bool roll = info.paperCode == kRollPaper;
        const usv_test::DecodeGeometry geometry{
            mode.vRes / 180, roll ? 0 : 60 * mode.vRes / 360, roll ? 1 : 2, 8, lineCount, tap.stride()};
        usv_test::Decoded decoded;
        try {
            decoded = usv_test::DecodeRaster(section, geometry);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return printed;
        }
        EXPECT_EQ(decoded.overprinted, 0);
        EXPECT_EQ(decoded.outside, 0);
        // The ink of each patch by the ink model (one dot per chart pixel at every resolution).
        std::map<int, std::vector<std::vector<uint8_t>>> picture;
        for (const auto& [y, planes] : lines) {
            EXPECT_EQ(planes.size(), 8u);
            for (size_t c = 0; c < planes.size(); ++c) {
                EXPECT_EQ(decoded.planes[c][y], planes[c]) << "plane " << c << " line " << y;
                std::vector<uint8_t> dots(planes[c].size() * 4);
                for (size_t x = 0; x < dots.size(); ++x)
                    dots[x] = (planes[c][x / 4] >> (6 - 2 * (x % 4))) & 3;
                picture[y].push_back(std::move(dots));
            }
        }
        const std::vector<double> coverage = PatchCoverage(picture, kSteps, kColumns, 2);
        EXPECT_EQ(coverage.front(), 0) << "white prints no ink";
        for (int i = 1; i < kSteps; ++i) EXPECT_GT(coverage[i], coverage[i - 1]) << "patch " << i;
        return printed;
    }

    ScratchFolder folder_;
    platform::TestClock clock_{1'772'600'767};
    platform::ScopedClock scoped_{clock_};
};

TEST_P(A3PrintTest, ChartPrintsWholeInBothModels) {
    const ChartMode mode = GetParam();
    // Cut sheets with each black ink, then roll paper (continuous, no pad).
    for (const auto& [blackInk, paperCode] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{0, kRollPaper}}) {
        SCOPED_TRACE(testing::Message() << "black ink " << blackInk << " paper " << paperCode);
        const PRNFILE_INFO info = Job(mode, blackInk, paperCode);
        const Printed a3 = Print(HalftoneA3Model(), info, mode);
        const Printed a4 = Print(HalftoneA4Model(), info, mode);
        ASSERT_EQ(a3.file.size(), a4.file.size());
        size_t first = 0;
        while (first < a3.file.size() && a3.file[first] == a4.file[first]) ++first;
        EXPECT_GE(first, a3.file.size() - a3.trailer) << "the files differ before the trailer";
        if (blackInk == 0) {
            EXPECT_EQ(a3.file, a4.file);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PrintModes, A3PrintTest,
                         ::testing::Values(ChartMode{15, 0, 1440, 720}, ChartMode{15, 0, 1440, 1440},
                                           ChartMode{25, 0, 2880, 1440}, ChartMode{15, 352, 2880, 1440}));

// The chart's left edge lies at the job's left margin in every print mode of both plug-ins: the first
// inked column of the print, placed as the printer places it (the page units of the set-up, the head
// position of each raster block and the pixel pitch of the raster resolution), is where the margin's
// millimetres put it.
TEST_F(A3PrintTest, ChartStartsAtTheJobsLeftMargin) {
    constexpr int32_t kLeftMargin = 15;
    for (const ChartMode& mode :
         {ChartMode{15, 0, 1440, 720}, ChartMode{15, 0, 1440, 1440}, ChartMode{11, 0, 1440, 720},
          ChartMode{11, 0, 1440, 1440}, ChartMode{11, 0, 2880, 1440}, ChartMode{25, 0, 2880, 1440},
          ChartMode{15, 352, 2880, 1440}}) {
        for (const FamilyAModel* model : {&HalftoneA3Model(), &HalftoneA4Model()}) {
            SCOPED_TRACE(testing::Message() << (model == &HalftoneA3Model() ? "A3" : "A4") << " media "
                                            << mode.mediaId << "/" << mode.mediaKey << " " << mode.hRes << " x "
                                            << mode.vRes);
            PRNFILE_INFO info = Job(mode, 0, 3);
            // A black patch beside a white one: black puts a dot in the chart's first column.
            WriteRgbChart(folder_ / "ramp.tif", 2 * kColumns, kRows, [](int x, int) {
                const uint8_t level = x < kColumns ? 0 : 255;
                return Rgb{level, level, level};
            });
            info.leftMargin = kLeftMargin;
            TappedUsv tap;
            ASSERT_EQ(CHTSV(*model).Execute(&info, HALFTONE_A3_RESOURCES), 0);
            const std::string file = ReadFile(folder_ / "Chart.prn");
            const std::vector<uint8_t> bytes(file.begin(), file.end());
            const std::optional<FirstDot> first = FirstInkedColumn(bytes);
            ASSERT_TRUE(first.has_value());
            const double millimetres = static_cast<double>(first->column) * 25.4 / first->unitsPerInch;
            EXPECT_NEAR(millimetres, kLeftMargin, 0.1)
                << "first inked column " << first->column << " of " << first->unitsPerInch << " a inch";
        }
    }
}

// A write that fails while the last passes go out fails the job as a write failure, and no print
// file is left.
TEST(A3PrintFailure, FailedFlushLeavesNoFile) {
    InstallHalftoneStages();
    ScratchFolder folder;
    const std::filesystem::path chart = folder / "ramp.tif";
    WriteGreyRamp(chart, kSteps, kColumns, kRows);
    PRNFILE_INFO info = ValidJob(chart, folder / "Chart.prn");
    info.expand = 1;
    info.hConversion = 0;
    info.paperCode = 3;
    TappedUsv tap;
    tap.FailFlushWrites();
    EXPECT_EQ(CHTSV(HalftoneA3Model()).Execute(&info, HALFTONE_A3_RESOURCES), -6);
    EXPECT_FALSE(std::filesystem::exists(folder / "Chart.prn"));
}

}  // namespace
}  // namespace front_test
