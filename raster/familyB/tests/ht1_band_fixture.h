#pragma once
// A family-B method-1 object set up by hand for the band tests: colour grids whose entry bytes the
// test chooses, a tone-to-grid map over the 64 cells, dot tables whose level v is v x 16 in every
// set (255 a full dot), identity ink curves, a threshold matrix, error rows with guard room, cell
// planes and a generator seeded as after a page.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ink_table_set.h"
#include "engine/shift_register.h"
#include "familyB/ht1_band.h"

namespace familyB_test {

inline constexpr int32_t kGridCells = 64 * 64 * 64;
inline constexpr int32_t kRowRoom = 30;

struct BandFixture {
    explicit BandFixture(int32_t inks, int32_t ratio = kRatioEqual, int32_t lineWidth = 128)
        : state(new Ht1State{}),
          stride(inks == 1 || inks == 4 ? 4
                 : inks == 8            ? 8
                                        : 12) {
        Ht1State& s = *state;
        object.state = state.get();
        object.tableCount = 1;
        object.kind = 8;
        s.channelCount = inks;
        s.mode = 1;
        s.bitsPerDot = 1;
        s.ratioMode = static_cast<Ht1RatioMode>(ratio);
        s.lineWidth = lineWidth;
        s.tableFlag = 0;
        s.channelOrder = 1;
        s.gridNodeStride = stride;
        grid.assign(static_cast<size_t>(kGridCells) * stride, 0);
        s.grids[0] = s.grids[1] = reinterpret_cast<const uint32_t*>(grid.data());
        for (int32_t v = 0; v < 256; ++v) s.gridLevelMap[v] = v * 63 * 256 / 255;
        std::fill(std::begin(s.diffusionThresholds), std::end(s.diffusionThresholds), 2040);
        for (int32_t t = 0; t < kHt1WideDotSlots; ++t) {
            for (int32_t v = 0; v < 256; ++v) {
                const Ht1DotLevel level{v * 16, v * 16, v * 16};
                for (int32_t set = 0; set < 3; ++set) s.inkDotTables[t][set][v] = level;
                s.compactDotTables[t][v] = level;
            }
        }
        curves.resize(kHt1WideDotSlots * 256);
        for (size_t i = 0; i < curves.size(); ++i) curves[i] = static_cast<int32_t>((i % 256) << 8);
        inkSet.tables = curves.data();
        inkSet.count = std::max(inks, 4);
        s.inkTables = &inkSet;
        // An 8 x 8 matrix of the samples 0, 64, ..., 4032 in a scattered order.
        matrix.resize(64 + 2);
        for (int32_t i = 0; i < 64; ++i) matrix[i] = static_cast<int16_t>(((i * 37) % 64) * 64);
        matrix[64] = matrix[0];
        matrix[65] = matrix[1];
        s.wideMatrix.width = 8;
        s.wideMatrix.height = 8;
        s.wideMatrix.values = matrix.data();
        const int32_t rowWords = (lineWidth + 60 + 3) / 4 * 4;
        rows.assign(static_cast<size_t>(rowWords) * kHt1WideErrorRows, 0);
        for (int32_t r = 0; r < kHt1WideErrorRows; ++r)
            s.errorRows[r] = rows.data() + r * rowWords + kRowRoom;
        const int32_t header = 1 + lineWidth / 32;
        const int32_t plane = lineWidth / 2 + 1;
        cells.assign(static_cast<size_t>(header + kHt1WideSlots * plane), 0);
        s.bitHeader = cells.data();
        for (int32_t k = 0; k < kHt1WideSlots; ++k) s.bitBuffers[k] = cells.data() + header + k * plane;
        const int32_t bounds[6] = {0, 0, 0, 0x7ffffffe, 0x7ffffffe, 0x7ffffffe};
        std::copy(bounds, bounds + 6, s.vZoneBounds);
        std::copy(bounds, bounds + 6, s.vBlendBounds);
        RandomSeed(&s.shiftRandom);
    }

    // Every grid entry's bytes from f(entry byte, i0, i1, i2).
    void FillGrid(const std::function<uint8_t(int32_t, int32_t, int32_t, int32_t)>& f) {
        for (int32_t i0 = 0; i0 < 64; ++i0)
            for (int32_t i1 = 0; i1 < 64; ++i1)
                for (int32_t i2 = 0; i2 < 64; ++i2)
                    for (int32_t b = 0; b < stride; ++b)
                        grid[static_cast<size_t>((i0 * 64 + i1) * 64 + i2) * stride + b] = f(b, i0, i1, i2);
    }
    // A second grid whose every byte is `value`, selected by every selector but 85; the first grid's
    // bytes become `first`.
    void SplitGrids(uint8_t first, uint8_t value) {
        std::fill(grid.begin(), grid.end(), first);
        gridB.assign(grid.size(), value);
        state->grids[1] = reinterpret_cast<const uint32_t*>(gridB.data());
    }
    // Draws that return `value` every time.
    void FixRandom(uint32_t value) {
        fixedDraw = value;
        state->randomSource = [](void* self) { return *static_cast<uint32_t*>(self); };
        state->randomContext = &fixedDraw;
    }
    void SetKernels(int32_t selector) {
        std::fill(std::begin(state->outputFlags), std::end(state->outputFlags), selector);
    }

    int32_t Band(const uint8_t* const* input, uint8_t* const* output, int32_t pitch, int32_t firstDot,
                 int32_t width, int32_t start, int32_t lines, int32_t y = 0) {
        const HalftoneBand band{input, output, pitch, firstDot, width, start, lines, y, 0, 0};
        return familyB::Ht1HalftoneBand(&object, band);
    }

    std::unique_ptr<Ht1State> state;
    familyB::Ht1Object object{};
    int32_t stride;
    std::vector<uint8_t> grid;
    std::vector<uint8_t> gridB;
    uint32_t fixedDraw = 0;
    std::vector<int32_t> curves;
    HtInkTableSet inkSet{};
    std::vector<int16_t> matrix;
    std::vector<int32_t> rows;
    std::vector<uint32_t> cells;
};

// A generator that counts and records its draws, standing in for the state's own.
struct RecordingSource {
    RandomState random{};
    std::vector<uint32_t> draws;
    static uint32_t Next(void* self) {
        auto* r = static_cast<RecordingSource*>(self);
        r->draws.push_back(RandomNext(&r->random));
        return r->draws.back();
    }
    void Attach(Ht1State& s) {
        RandomSeed(&random);
        s.randomSource = &RecordingSource::Next;
        s.randomContext = this;
    }
};

}  // namespace familyB_test
