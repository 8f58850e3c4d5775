// The chart compositor's template load fed forged TIFF files: the committed corpus and deterministic
// mutations of it. A template it accepts is scaled and grown as a chart record would have it.

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "fuzz_corpus.h"
#include "workflow/chart/make_tiff_file.h"

namespace workflow::test {
namespace {

int FuzzTemplateLoad(const uint8_t* data, size_t size) {
    const int fd = memfd_create("chart_template_fuzz", 0);
    if (fd < 0) return 0;
    if (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) {
        CMakeTiffFile image;
        if (image.Load("/proc/self/fd/" + std::to_string(fd)) == kChartOk) {
            image.Scale(2, 3);
            image.GrowCanvas(PixelRect{0, 0, 40, 40});
        }
    }
    close(fd);
    return 0;
}

TEST(ChartTemplateFuzz, LoadSurvivesForgedTemplates) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 5, 8, 16, 0xFF},
         .shorts = {0, 1, 2, 3, 5, 8, 16, 0x7FFF, 0xFFFF},
         .words = {0, 1, 8, 720, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000}});
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(CHART_TEMPLATE_FUZZ_CORPUS), 2000,
                                         20261218, mutator, FuzzTemplateLoad);
}

}  // namespace
}  // namespace workflow::test
