#pragma once
// A whole job of a plug-in of the newer job layer on an A4 chart at 720 ppi: the plug-in loaded as the
// program loads it, the chart written once, MakePrnFileEx timed per iteration on the given number of
// halftone workers (0: the default count) and counted in chart pixels per second.

#include <benchmark/benchmark.h>

#include <string>

#include "halftone_workers_setting.h"
#include "joblayer_test_support.h"
#include "platform/module.h"
#include "temp_folder.h"

namespace joblayer_bench {

// What the job asks of the plug-in besides the chart.
struct A4ChartJob {
    int32_t hRes;
    int32_t vRes;
    int32_t mediaId;
    uint16_t inks = 8;  // chart channels
    uint32_t flags = 0;
    int32_t paperCode = 0;
};

inline void RunA4ChartJob(benchmark::State& state, const char* pluginPath, const A4ChartJob& job,
                          int64_t workers) {
    using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);
    platform::Module plugin;
    if (!plugin.Load(pluginPath)) {
        state.SkipWithError("the plug-in does not load");
        return;
    }
    const auto makeEx = plugin.Function<MakePrnFileExFn>("MakePrnFileEx");
    platform::test_support::TempFolder folder;
    const auto chart = folder.path() / "a4.tif";
    joblayer_test::InkChart a4{
        .width = 5953, .height = 8419, .samples = job.inks};  // 210 x 297 mm at 720 ppi
    a4.pixel = [](uint32_t x, uint32_t y, int c) { return uint8_t((x / 64 + y / 64 + c) * 37); };
    joblayer_test::WriteInkChart(chart, a4);
    PRNFILE_INFO info = joblayer_test::A5Job(chart, folder.path() / "a4.prn", job.hRes, job.vRes);
    info.mediaId = job.mediaId;
    info.flags = job.flags;
    info.paperCode = job.paperCode;
    info.expand = 1;
    engine_bench::SetHalftoneWorkers(workers);
    for (auto _ : state) {
        if (const int32_t result = makeEx(&info); result != 0) {
            state.SkipWithError(("job failed: " + std::to_string(result)).c_str());
            break;
        }
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(a4.width) * a4.height, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace joblayer_bench
