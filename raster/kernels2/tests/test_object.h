#pragma once
// A method-2 object filled the way the engine core fills it (threshold matrix, ratio curve, seeded
// generator, error rows, prepared-input buffers, 8-bit and wide tables), a band call that stores the
// band as the engine core does, and output lines with guard bytes around every plane.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ht2_object.h"
#include "engine/ht_workers.h"
#include "kernels2/ht2_kernels.h"

namespace kernels2_test {

using BandRoot = int32_t (*)(Ht2Object*);

// One band's input lines: three colour bytes a pixel (8-bit path) or eight 16-bit samples a pixel
// stored as bytes (16-bit path).
struct BandInput {
    std::vector<uint8_t> lines[2];
    static BandInput Grey(int32_t pixels, uint8_t value);
    // Every channel of every pixel holds the sample.
    static BandInput Samples(int32_t pixels, uint16_t sample);
};

class TestObject {
public:
    static constexpr int32_t kGuard = 16;
    static constexpr uint8_t kSentinel = 0xA5;

    TestObject(int32_t lineWidth, int32_t bitsPerDot, int32_t halftoneMode, int32_t inputLayout = 1);

    Ht2Object* object() { return object_.get(); }
    // The resolution ratio (kHt2Ratio...) and its ratio curve; equal until set.
    void SetRatio(Ht2RatioCode ratioCode);
    // Runs the planes on a pool of this many workers, as the band call lends it.
    void SetWorkers(int32_t workers);

    // Table 1 (body) of every slot, 8-bit and wide: level(v) for the 8-bit value v, wide(s) for
    // the 16-bit sample s; one bit reads the third value.
    void SetTables(const std::function<Ht2Triple(int32_t)>& level);
    void SetWideTables(const std::function<Ht2Triple(int32_t)>& wide);
    // Thresholds in the stored (interleaved) order; width x height of them, the first two repeated;
    // plane k shifted by (k x shiftStep, 2k x shiftStep).
    void SetMatrix(int32_t width, int32_t height, const std::vector<int16_t>& stored, int32_t shiftStep = 0);
    // A width x height ordered-dither matrix of thresholds 0 .. 4080 (rows given row by row).
    void SetBayerMatrix(int32_t size, int32_t shiftStep = 0);

    // Stores the band as the engine core does, runs its band check and then the root.
    int32_t Run(BandRoot root, int32_t lineNumber, const BandInput& input, int32_t startX, int32_t width,
                int32_t bitOffset, int32_t lineCount);

    uint8_t* Plane(int32_t line, int32_t plane) {
        return output_[line].data() + kGuard + plane * planeBytes_;
    }
    int32_t planeBytes() const { return planeBytes_; }
    // Dot code at dot position d of a plane line.
    int32_t Dot(int32_t line, int32_t plane, int32_t d);
    void ClearOutput(uint8_t value = kSentinel);
    // True when every byte of each plane line from byte `bytes` on (and the guards) holds the sentinel.
    bool GuardsIntact(int32_t bytes);
    // The output lines, the error rows and the generator's state.
    std::vector<uint32_t> Snapshot() const;
    // The generator gives these words next; RandomDraws counts the words taken since (up to their
    // number).
    void InjectRandom(const std::vector<uint32_t>& words);
    int32_t RandomDraws() const;

private:
    std::unique_ptr<Ht2Object> object_;
    std::vector<int16_t> matrix_;
    std::vector<uint32_t> errorBlock_;
    std::vector<uint32_t> prep_[9];
    std::vector<Ht2Triple> wide_[kHt2Slots];
    std::vector<uint8_t> output_[2];
    uint8_t* outputLines_[2];
    const uint8_t* inputLines_[2];
    int32_t planeBytes_;
    std::unique_ptr<HtWorkerPool> pool_;
    std::vector<uint32_t> drawRoom_;
    std::vector<uint32_t> injected_;
};

// A method-2 diffusion kernel of one plane; a one-bit kernel takes the small-dot row.
using PlaneKernel = void (*)(Ht2Object*, const kernels2::Ht2PlaneArgs&, int32_t* mediumRow,
                             int32_t* smallRow);

// Plane 4 (slot 4) of a band of `groups` groups of one flat triple, run alone through a diffusion
// kernel with the given random words; curve >= 0 makes the ratio curve flat, otherwise the ratio's
// own is used.
struct OnePlane {
    OnePlane(PlaneKernel kernel, int32_t bits, Ht2RatioCode ratio, int32_t groups, Ht2Triple triple,
             int32_t curve = -1);
    int32_t* Medium() { return t.object()->errorRowB[4]; }
    int32_t* Small() { return t.object()->errorRowA[4]; }
    void Run(const uint32_t* draws = nullptr);

    TestObject t;
    PlaneKernel kernel;
    Ht2Zone clipped[5] = {};
    std::vector<uint32_t> luminance;
};

// Share of the pixels whose code is at least 1, at least 2, and 3, per plane, over a flat patch of
// `lines` lines run in two-line bands.
struct CodeShares {
    double atLeast[8][4];
};
CodeShares RunPatch(TestObject& t, BandRoot root, const BandInput& input, int32_t width, int32_t lines);

}  // namespace kernels2_test
