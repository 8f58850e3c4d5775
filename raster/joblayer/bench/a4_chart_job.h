#pragma once
// A whole job of a plug-in of the newer job layer on an A4 chart: the plug-in loaded as the program
// loads it, the chart written once a process, MakePrnFileEx timed per iteration on the given number of
// halftone workers (0: the default count). Reports chart pixels, printed dot positions and print-file
// bytes per second; the print file (made on a clock that stands still, as its job time is in it) must
// be the same bytes at every worker count, or the case ends with an error.
//
// Two charts, the benchmark argument `chart`:
//   0 (ChartKind::kPrintRoad): the job the program sends (app/workflow/print/job_record.cpp,
//     FillJobRecord): a chart at 180 ppi, expand v / 180 and horizontal conversion h / v - 1. The page
//     is A4, 1488 x 2104 pixels as in HalftoneA1's benchmark, in the chart's channels of the plug-in's
//     bundled models (Lumino8Samples and Lumino8SamplesLLK: 8, Lumino10: 10). It is laid out as a
//     measuring chart is: a title in black ink, then patches of about 7 mm with white gaps, each one
//     ink at one step of its ramp, in runs of ten as the bundled charts' rows are (the first paper
//     white, then 255 k / 9 of the run's ink, k = 1..9), the runs cycling through the inks.
//   1 (ChartKind::kDense720): the older synthetic chart, 5953 x 8419 pixels at 720 ppi with every
//     channel inked everywhere (a 64-pixel gradient), expand 1: far more ink and pixels than a
//     measuring chart, kept so that both figures stay visible.
//
// Why not the bundled chart template itself: the templates the measure data generator writes
// (<plug-in resources>/<model>/i1.tif, ...) are blank canvases, 190 x 120 mm at 180 ppi; the
// compositor (app/workflow/chart) draws the patches, title and picture on them from the measuring
// plug-in's chart record (6 mm patches without gaps, one row of ten a channel). Reading the template
// would add nothing but paper white, and drawing its patches would need the measuring libraries, so
// the A4 page above is drawn here, with the same inks, ramp and sample order.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "halftone_workers_setting.h"
#include "joblayer_test_support.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "temp_folder.h"

namespace joblayer_bench {

enum class ChartKind : int64_t { kPrintRoad = 0, kDense720 = 1 };

// What the job asks of the plug-in besides the chart.
struct A4ChartJob {
    int32_t hRes;
    int32_t vRes;
    int32_t mediaId;
    uint16_t inks = 8;  // chart channels
    uint32_t flags = 0;
    int32_t paperCode = 0;
};

// The print-road chart: A4 at the chart resolution of the program's print road.
inline constexpr uint32_t kPrintRoadPpi = 180;
inline constexpr uint32_t kPrintRoadWidth = 1488;   // 210 mm
inline constexpr uint32_t kPrintRoadLength = 2104;  // 297 mm
inline constexpr uint32_t kMargin = 36;             // 5 mm
inline constexpr uint32_t kPatch = 50;              // 7 mm
inline constexpr uint32_t kGap = 4;
// The title: a line of 12-point glyphs (30 pixels) in black ink, then a gap above the patches.
inline constexpr uint32_t kTitleRows = 30;
inline constexpr uint32_t kTitleGlyphs = 60;
inline constexpr uint32_t kPatchTop = kMargin + kTitleRows + 18;
inline constexpr uint32_t kPatchColumns = (kPrintRoadWidth - 2 * kMargin + kGap) / (kPatch + kGap);
inline constexpr uint32_t kPatchRows = (kPrintRoadLength - kPatchTop - kMargin + kGap) / (kPatch + kGap);
// A run of the bundled charts: paper white, then nine steps of one ink's ramp.
inline constexpr uint32_t kRunLength = 10;
// The chart sample of black ink: the bundled models' charts carry cyan, magenta, yellow, black first.
inline constexpr int kBlackSample = 3;

// The ink amounts of the print-road chart at (x, y): the ink of the pixel's patch or title, and its
// amount (0 for paper white).
struct ChartInk {
    int sample = 0;
    uint8_t amount = 0;
};

// Whether the title inks (x, y): glyphs of 5 x 7 cells of 3 x 4 pixels, a sixth column between them
// and every seventh glyph a space; each glyph inks about half of its cells, in a pattern of its own,
// so that the line reads like text of varied letters.
inline bool TitleInk(uint32_t x, uint32_t y) {
    constexpr uint32_t kCellWidth = 3, kCellHeight = 4, kGlyphWidth = 6 * kCellWidth;
    const uint32_t glyph = (x - kMargin) / kGlyphWidth;
    const uint32_t column = (x - kMargin) % kGlyphWidth / kCellWidth;
    const uint32_t row = (y - kMargin) / kCellHeight;
    if (glyph >= kTitleGlyphs || column >= 5 || row >= 7 || glyph % 7 == 6) return false;
    const uint64_t cells = (glyph + 1) * 0x9E3779B97F4A7C15ull;
    return ((cells >> (row * 5 + column)) & 1u) != 0;
}

inline ChartInk PrintRoadInk(uint32_t x, uint32_t y, uint16_t inks) {
    if (y >= kMargin && y < kMargin + kTitleRows && x >= kMargin && TitleInk(x, y))
        return {kBlackSample, 255};
    if (y < kPatchTop || x < kMargin) return {};
    const uint32_t column = (x - kMargin) / (kPatch + kGap);
    const uint32_t row = (y - kPatchTop) / (kPatch + kGap);
    if (column >= kPatchColumns || row >= kPatchRows || (x - kMargin) % (kPatch + kGap) >= kPatch ||
        (y - kPatchTop) % (kPatch + kGap) >= kPatch)
        return {};
    const uint32_t cell = row * kPatchColumns + column;
    const uint32_t step = cell % kRunLength;
    return {static_cast<int>(cell / kRunLength % inks), static_cast<uint8_t>(255 * step / (kRunLength - 1))};
}

inline joblayer_test::InkChart MakeChart(ChartKind kind, uint16_t inks) {
    if (kind == ChartKind::kDense720) {
        joblayer_test::InkChart dense{.width = 5953, .height = 8419, .samples = inks};  // A4 at 720 ppi
        dense.pixel = [](uint32_t x, uint32_t y, int c) { return uint8_t((x / 64 + y / 64 + c) * 37); };
        return dense;
    }
    joblayer_test::InkChart chart{.width = kPrintRoadWidth,
                                  .height = kPrintRoadLength,
                                  .xResolution = float(kPrintRoadPpi),
                                  .yResolution = float(kPrintRoadPpi),
                                  .samples = inks};
    // The extra samples (from the fifth on) carry the amount complemented, as the compositor writes them.
    chart.pixel = [inks](uint32_t x, uint32_t y, int c) {
        const ChartInk ink = PrintRoadInk(x, y, inks);
        return joblayer_test::InkByte(c, c == ink.sample ? ink.amount : uint8_t{0});
    };
    return chart;
}

// Size and FNV-1a digest of a file, read in pieces so that the check adds no print file to the
// process's memory (the benchmark table measures its peak).
struct FileDigest {
    uintmax_t size = 0;
    uint64_t hash = 0;
    bool operator==(const FileDigest&) const = default;
};

inline bool DigestFile(const std::filesystem::path& path, FileDigest& digest) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    digest = {0, 14695981039346656037ull};
    std::vector<char> piece(1 << 16);
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            digest.hash = (digest.hash ^ uint8_t(piece[size_t(i)])) * 1099511628211ull;
        }
        digest.size += uintmax_t(in.gcount());
    }
    return in.eof();
}

inline void RunA4ChartJob(benchmark::State& state, const char* pluginPath, const A4ChartJob& job,
                          ChartKind kind, int64_t workers) {
    using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);
    // The print file records the job's time: a clock that stands still lets the file of each worker
    // count be compared whole.
    static platform::TestClock clock;
    static platform::test_support::TempFolder folder("a4_chart_job");
    static std::map<std::string, std::unique_ptr<platform::Module>> plugins;
    platform::SetClock(&clock);
    auto& plugin = plugins[pluginPath];
    if (plugin == nullptr) {
        plugin = std::make_unique<platform::Module>();
        if (!plugin->Load(pluginPath)) {
            plugin.reset();
            state.SkipWithError("the plug-in does not load");
            return;
        }
    }
    const auto makeEx = plugin->Function<MakePrnFileExFn>("MakePrnFileEx");
    const bool printRoad = kind == ChartKind::kPrintRoad;
    const joblayer_test::InkChart a4 = MakeChart(kind, job.inks);
    const auto chart =
        folder.path() / ((printRoad ? "road_" : "dense_") + std::to_string(job.inks) + "_inks.tif");
    if (!std::filesystem::exists(chart)) joblayer_test::WriteInkChart(chart, a4);
    const auto printFile = folder.path() / "a4.prn";
    PRNFILE_INFO info = joblayer_test::A5Job(chart, printFile, job.hRes, job.vRes);
    info.mediaId = job.mediaId;
    info.flags = job.flags;
    info.paperCode = job.paperCode;
    if (printRoad) {
        // As FillJobRecord fills them.
        info.expand = static_cast<uint32_t>(job.vRes / 180);
        info.hConversion = job.vRes != 0 ? job.hRes / job.vRes - 1 : 0;
    } else {
        info.expand = 1;
        info.hConversion = 0;
    }
    engine_bench::SetHalftoneWorkers(workers);
    for (auto _ : state) {
        if (const int32_t result = makeEx(&info); result != 0) {
            state.SkipWithError(("job failed: " + std::to_string(result)).c_str());
            return;
        }
    }
    FileDigest digest;
    if (!DigestFile(printFile, digest)) {
        state.SkipWithError("print file unreadable");
        return;
    }
    using Key = std::tuple<std::string, int32_t, int32_t, int32_t, uint32_t, int32_t, uint16_t, ChartKind>;
    static std::map<Key, FileDigest> printFiles;
    const auto [first, isNew] = printFiles.emplace(
        Key{pluginPath, job.hRes, job.vRes, job.mediaId, job.flags, job.paperCode, job.inks, kind}, digest);
    if (!isNew && !(first->second == digest)) {
        state.SkipWithError("print file differs between worker counts");
        return;
    }
    state.SetLabel(printRoad ? "print-road chart, 180 ppi" : "dense chart, 720 ppi");
    const double chartPixels = double(a4.width) * a4.height;
    const double dotPositions =
        chartPixels * (job.hRes / int32_t(a4.xResolution)) * (job.vRes / int32_t(a4.yResolution));
    using benchmark::Counter;
    state.counters["chart_pixels"] = Counter(chartPixels, Counter::kIsIterationInvariantRate);
    state.counters["dot_positions"] = Counter(dotPositions, Counter::kIsIterationInvariantRate);
    state.counters["bytes_written"] = Counter(double(digest.size), Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = Counter(double(digest.size));
}

}  // namespace joblayer_bench
