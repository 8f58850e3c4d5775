// The planes of a band on a pool of workers give the same bits as one after the other: output
// bytes, error rows, generator state and the draws, after every band of a varied page.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "group_cases.h"
#include "kernels1/ht1_blocks.h"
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
std::vector<Band> Page(int32_t bits, uint32_t seed, int32_t lineWidth = kLineWidth) {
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
        b.width = 1 + pick(lineWidth - b.startX);
        b.bitOffset = pick(8 / bits);
        b.lineCount = 1 + pick(2);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < lineWidth; ++x) {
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

// The snapshots after each band of the page. nameNext: each band call names the band after it, as
// the dispatcher passes it on; every fifth names that band at another start and every fifth after
// it names this band's lines, so that the next band must not take what was converted ahead.
std::vector<std::vector<uint32_t>> RunPage(const Group& g, int32_t mode, int32_t workers,
                                           const std::vector<Band>& page, int32_t lineWidth = kLineWidth,
                                           bool nameNext = false) {
    TestState t(lineWidth, g.ratio, g.bits, mode, g.inks);
    t.SetGradientGrid();
    if (workers > 1) t.SetWorkers(workers);
    std::vector<std::vector<uint32_t>> after;
    for (size_t i = 0; i < page.size(); ++i) {
        const Band& b = page[i];
        if (b.resetFirst) t.ResetPage();
        if (nameNext && i + 1 < page.size()) {
            const Band& n = page[i + 1];
            const int32_t shift = i % 5 == 3 ? 4 : 0;
            t.NameNext(i % 5 == 4 ? b.input : n.input, n.startX + shift, n.width - shift, n.bitOffset,
                       n.lineCount);
        }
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

// Bands wide enough for the colour input to be cut into pieces, with the planes in the same run of
// the pool as the pieces, waiting for them and for the diffused planes' draws before them. Then each
// band call names the next band, whose input is converted beside this band's planes (its random
// numbers drawn ahead of the next band's turn): the bytes and error rows after every band, and the
// generator at the page's end, are still those of one band after the other, also where a call names
// a band other than the next one. The page reset drops the two numbers drawn ahead for the band
// after it, so only the count of draws, the snapshot's last word, differs there.
TEST(Workers, WideBandsGiveTheSameBitsAtEveryWorkerCount) {
    constexpr int32_t kWide = 4200;
    constexpr size_t kGenerator = 626;  // the generator's words and the draw count end a snapshot
    constexpr size_t kDrawCount = 1;
    for (const Group& g : kGroupCases) {
        for (int32_t mode : g.modes) {
            const std::vector<Band> page = Page(g.bits, 11u + static_cast<uint32_t>(mode), kWide);
            const auto alone = RunPage(g, mode, 1, page, kWide);
            for (int32_t workers : {3, 8}) {
                for (bool nameNext : {false, true}) {
                    const auto shared = RunPage(g, mode, workers, page, kWide, nameNext);
                    ASSERT_EQ(shared.size(), alone.size());
                    for (size_t i = 0; i < alone.size(); ++i) {
                        const size_t ahead = i + 1 < alone.size() ? kGenerator : kDrawCount;
                        const auto end = alone[i].end() - static_cast<ptrdiff_t>(nameNext ? ahead : 0);
                        ASSERT_TRUE(std::equal(alone[i].begin(), end, shared[i].begin()))
                            << g.name << " mode " << mode << " workers " << workers << " band " << i
                            << (nameNext ? ", next band named" : "");
                    }
                }
            }
        }
    }
}

// The colour input stage cut into pieces, one piece a worker, with the smoothing memory applied a
// plane at a time after them, gives the step words and flags of one pass, for both ink counts, both
// stages and every step mode; also where the line turns white, so that one smoothing chain runs
// through every later piece, and from either phase of the step cycle.
TEST(Workers, InputStageInPiecesGivesTheStepsOfOnePass) {
    constexpr int32_t kWide = 4099;
    const std::vector<Band> page = Page(2, 99u);
    for (int32_t whiteFrom : {2 * kWide, kWide / 2}) {
        BandInput in;
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < 2 * kWide; ++x) {
                const BandInput& from = page[static_cast<size_t>(x / kLineWidth) % page.size()].input;
                const int32_t at = x % kLineWidth;
                const uint8_t white[3] = {255, 255, 255};
                const uint8_t* rgb = x < whiteFrom ? &from.colour[l][3 * at] : white;
                in.colour[l].insert(in.colour[l].end(), rgb, rgb + 3);
                in.tags[l].push_back(x < whiteFrom ? from.tags[l][at] : 0);
            }
        }
        using Stage = int32_t (*)(Ht1State*, int32_t, int32_t, const uint8_t**);
        const struct {
            int32_t inks;
            Stage stage;
            std::vector<int32_t> stepModes;
        } stages[] = {
            {4, kernels1::Ht1ConvertInput4, {0, 1, 3}},
            {4, kernels1::Ht1ConvertInput2Bit4, {0, 7, -1}},
            {8, kernels1::Ht1ConvertInput8, {0, 15}},
            {8, kernels1::Ht1ConvertInput2Bit8, {0, 1, -1}},
        };
        for (const auto& c : stages) {
            for (int32_t stepMode : c.stepModes) {
                for (int32_t phase : {0, 1}) {
                    std::vector<uint32_t> alone;
                    for (int32_t workers : {1, 3, 8}) {
                        TestState t(kWide, kRatioEqual, 2, 3, c.inks);
                        t.SetGradientGrid();
                        if (workers > 1) t.SetWorkers(workers);
                        Ht1State* s = t.state();
                        s->stepCycleMode = stepMode;
                        s->startX = 0;
                        s->bandWidth = kWide;
                        const uint8_t* lines[4] = {in.colour[0].data(), in.colour[1].data(),
                                                   in.tags[0].data(), in.tags[1].data()};
                        ASSERT_EQ(c.stage(s, phase, 0, lines), 0);
                        std::vector<uint32_t> steps(s->prepBuffers[0], s->prepBuffers[0] + kWide / 64 + 1);
                        for (int32_t p = 0; p < c.inks; ++p)
                            steps.insert(steps.end(), s->prepBuffers[1 + p],
                                         s->prepBuffers[1 + p] + (kWide + 1) / 2);
                        const std::vector<uint32_t> snapshot = t.Snapshot();
                        steps.insert(steps.end(), snapshot.end() - 626,
                                     snapshot.end());  // generator and draws
                        if (workers == 1) {
                            alone = steps;
                        } else {
                            EXPECT_TRUE(steps == alone)
                                << c.inks << " inks, step mode " << stepMode << ", phase " << phase << ", "
                                << workers << " workers, white from " << whiteFrom;
                        }
                    }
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
