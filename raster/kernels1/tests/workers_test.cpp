// The planes of a band on a pool of workers give the same bits as one after the other: output
// bytes, error rows, generator state and the draws, after every band of a varied page.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "group_cases.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using Group = GroupCase;

constexpr int32_t kLineWidth = 203;

struct Band {
    int32_t line;
    int32_t startX;
    int32_t width;
    int32_t bitOffset;
    int32_t lineCount;
    bool resetFirst;  // a new page: the generator seeded again, the error rows cleared
    BandInput input;
};

// A page of bands: consecutive line pairs, a jump, a repeated line, lines crossing a sixteenth line
// with bands that do not reach the line's end, a page reset; odd and even widths and starts, every
// first-byte offset, one and two lines; images that mix flat, detailed and white areas, both tags.
std::vector<Band> Page(int32_t bits, uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    std::vector<Band> bands;
    int32_t line = 0;
    for (int32_t i = 0; i < 24; ++i) {
        Band b{};
        const int32_t move = pick(10);
        line += move < 6 ? 2 : move < 8 ? 1 : move == 8 ? 7 : 0;
        b.resetFirst = i == 16;
        if (b.resetFirst) line = 0;
        b.line = line;
        b.startX = pick(3) == 0 ? pick(60) : 0;
        b.width = 1 + pick(kLineWidth - b.startX);
        b.bitOffset = pick(8 / bits);
        b.lineCount = 1 + pick(2);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < kLineWidth; ++x) {
                const int32_t area = (x / 23 + i) % 4;
                uint8_t rgb[3];
                for (uint8_t& c : rgb) {
                    c = area == 0   ? 255
                        : area == 1 ? static_cast<uint8_t>(60 + x % 5)
                                    : static_cast<uint8_t>(random());
                }
                b.input.colour[l].insert(b.input.colour[l].end(), rgb, rgb + 3);
                b.input.tags[l].push_back(pick(2) == 0 ? 85 : 0);
            }
        }
        bands.push_back(std::move(b));
    }
    return bands;
}

std::vector<std::vector<uint32_t>> RunPage(const Group& g, int32_t mode, int32_t workers,
                                           const std::vector<Band>& page) {
    TestState t(kLineWidth, g.ratio, g.bits, mode, g.inks);
    t.SetGradientGrid();
    if (workers > 1) t.SetWorkers(workers);
    std::vector<std::vector<uint32_t>> after;
    for (const Band& b : page) {
        if (b.resetFirst) t.ResetPage();
        EXPECT_EQ(t.Run(g.root, b.line, b.input, b.startX, b.width, b.bitOffset, b.lineCount), 0);
        after.push_back(t.Snapshot());
    }
    return after;
}

TEST(Workers, EveryWorkerCountGivesTheSameBitsAfterEveryBand) {
    for (const Group& g : kGroupCases) {
        for (int32_t mode : g.modes) {
            const std::vector<Band> page = Page(g.bits, 7u + static_cast<uint32_t>(mode));
            const auto alone = RunPage(g, mode, 1, page);
            for (int32_t workers : {2, 3, 5, 8}) {
                const auto shared = RunPage(g, mode, workers, page);
                ASSERT_EQ(shared.size(), alone.size());
                for (size_t i = 0; i < alone.size(); ++i) {
                    ASSERT_TRUE(shared[i] == alone[i])
                        << g.name << " mode " << mode << " workers " << workers << " band " << i;
                }
            }
        }
    }
}

// A pool runs every task once, on its threads and the caller, and returns only when all are done;
// it can be used band after band.
TEST(Workers, PoolRunsEveryTaskOnceAndWaitsForAll) {
    for (int32_t workers : {1, 2, 8}) {
        HtWorkerPool pool(workers);
        for (int32_t run = 0; run < 50; ++run) {
            std::vector<int32_t> done(static_cast<size_t>(run % 11), 0);
            auto task = [&](int32_t i) { done[static_cast<size_t>(i)] += i + 1; };
            pool.ForEach(static_cast<int32_t>(done.size()), task);
            for (size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i], static_cast<int32_t>(i) + 1);
        }
    }
}

}  // namespace
}  // namespace kernels1_test
