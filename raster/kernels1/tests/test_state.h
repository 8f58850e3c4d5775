#pragma once
// A method-1 state filled the way the set-up fills it (colour grids, level map, diffusion curve,
// dot tables, threshold matrix, seeded generator, error rows, step buffers), a band call that
// stores the band as the dispatcher does, and output lines with guard bytes around every plane.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/ht1_state.h"
#include "engine/ht_workers.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1_test {

using BandRoot = int32_t (*)(Ht1State*);

// Colour-table channel of each plane's grid byte (the node swaps channels 4 and 5).
inline constexpr int32_t kPlaneChannel[8] = {0, 2, 4, 5, 1, 3, 6, 7};

// One band's input: colour pixels (three bytes) and tags of lines 0 and 1.
struct BandInput {
    std::vector<uint8_t> colour[2];
    std::vector<uint8_t> tags[2];

    static BandInput Flat(int32_t pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t tag = 85);
    // Two lines of varied colour: flat, graded and white stretches, both tags; y shifts the pattern.
    static BandInput Varied(int32_t width, int32_t y);
};

class TestState {
public:
    static constexpr int32_t kGuard = 16;
    static constexpr uint8_t kSentinel = 0xA5;

    // inks 4: one grid word a node, planes 0-3; inks 8: two words, planes 0-7.
    TestState(int32_t lineWidth, Ht1RatioMode ratio, int32_t bitsPerDot, int32_t halftoneMode,
              int32_t inks = 8);

    Ht1State* state() { return state_.get(); }
    int32_t inks() const { return state_->inkCount; }
    // Runs the planes on a pool of this many workers, as the band dispatcher hands it.
    void SetWorkers(int32_t workers);

    // Every node of both grids holds these plane levels (the first four with four inks).
    void SetFlatGridPlanes(const uint8_t planeLevels[8]);
    void SetFlatGrid(uint8_t level);
    // A smooth synthetic eight-ink separation of the colour cube.
    void SetGradientGrid();
    // Table 1 (body) of a slot at one level; every slot at one level.
    void SetLevel(int32_t slot, int32_t level, int32_t t0, int32_t t1, int32_t t2);
    void SetLevelAllSlots(int32_t level, int32_t t0, int32_t t1, int32_t t2);
    // Thresholds in the stored (interleaved) order; width x height of them, the first two repeated.
    void SetMatrix(int32_t width, int32_t height, const std::vector<int16_t>& stored, int32_t shiftStep);
    void SetCurve(int32_t value);
    // Values handed out before the generator's own.
    void InjectRandom(std::initializer_list<uint32_t> values);
    int32_t randomDraws() const { return draws_; }

    // Names the band of the next Run to the next Run, as the dispatcher does for a band call that
    // names the band after it: its input may be converted beside this band's planes.
    void NameNext(const BandInput& input, int32_t startX, int32_t width, int32_t bitOffset,
                  int32_t lineCount);
    // Stores the band as the dispatcher does and runs the kernel.
    int32_t Run(BandRoot root, int32_t lineNumber, const BandInput& input, int32_t startX, int32_t width,
                int32_t bitOffset, int32_t lineCount);

    // Plane p of output line l (output line 1 is used by two-line bands only).
    uint8_t* Plane(int32_t line, int32_t plane) {
        return output_[line].data() + kGuard + plane * planeBytes_;
    }
    int32_t planeBytes() const { return planeBytes_; }
    // Dot code at column x of a plane line (relative to the plane's first byte).
    int32_t Dot(int32_t line, int32_t plane, int32_t x);
    // Fills the output lines with the sentinel.
    void ClearOutput();
    // True when every byte outside the first `bytes` bytes of each plane still holds the sentinel.
    bool GuardsIntact(int32_t bytes);
    // Everything a band leaves behind: the output lines with their guards, the error rows, the
    // generator's state and the number of draws so far.
    std::vector<uint32_t> Snapshot() const;
    // Seeds the generator afresh and starts a new page, as the engine core's reset does.
    void ResetPage();
    int32_t* ErrorRowA(int32_t k) { return state_->errorRowA[k]; }
    int32_t* ErrorRowB(int32_t k) { return state_->errorRowB[k]; }

private:
    static uint32_t NextRandom(void* context);
    void PutNode(size_t node, const uint8_t channels[8]);

    std::unique_ptr<Ht1State> state_;
    std::vector<uint32_t> grid_;
    std::vector<int16_t> matrix_;
    std::vector<int32_t> errorBlock_;
    std::vector<uint32_t> prep_[9];
    std::vector<uint32_t> spare_[9];
    std::vector<uint8_t> output_[2];
    uint8_t* outputLines_[2];
    const uint8_t* inputLines_[4];
    int32_t planeBytes_;
    std::unique_ptr<HtWorkerPool> pool_;
    std::vector<uint32_t> drawRoom_;
    std::deque<uint32_t> injected_;
    int32_t draws_ = 0;
};

// One plane's arguments for a band that is a single flat zone across the whole line, as the band
// walk hands them to a diffusion kernel: slot `slot`'s body table, the matrix from its start, the
// plane's lines of both output lines, and the random words `draws`.
struct WholeBandPlane {
    Ht1Zone zones[5];
    kernels1::Ht1PlaneArgs args{};

    WholeBandPlane(TestState& t, int32_t width, int32_t slot, int32_t plane, const uint32_t* words,
                   const uint32_t* flags, const uint32_t* draws)
        : zones{{0, 0, 0, 1}, {0, 0, 0, 0}, {0, width, width, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}} {
        args.lineKind = 1;
        args.bandZones = zones;
        args.tables = &t.state()->dotTables[slot];
        args.matrixOffset = -4;
        args.stepWords = words;
        args.stepFlags = flags;
        args.lines[0] = t.Plane(0, plane);
        args.lines[1] = t.Plane(1, plane);
        args.draws = draws;
    }
    WholeBandPlane(const WholeBandPlane&) = delete;
    WholeBandPlane& operator=(const WholeBandPlane&) = delete;
};

// Share of each dot code (0..3) per plane over a patch of `lines` lines run in two-line bands.
struct CodeShares {
    double share[8][4];
};
CodeShares RunPatch(TestState& t, BandRoot root, const BandInput& input, int32_t width, int32_t lines);

}  // namespace kernels1_test
