/*
 * Fills a kernel state with synthetic tables, runs bands through a given group and reads back what
 * they leave. The constructor builds a complete default state whose pointers lead into vectors
 * owned by the TestState, and the setters then overwrite single tables in place. Run stores a
 * band's geometry and input pointers before calling the group, and line numbers carry over from
 * one Run to the next, so bands go in page order until ResetPage. The kernels draw random numbers
 * through NextRandom, which counts them, and Snapshot joins output, error rows, generator and
 * count so that two runs can be compared.
 */
#include "test_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#include "engine/ht_support.h"

namespace kernels1_test {

BandInput BandInput::Flat(int32_t pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t tag) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < pixels; ++x) in.colour[l].insert(in.colour[l].end(), {r, g, b});
        in.tags[l].assign(pixels, tag);
    }
    return in;
}

// Columns fall into areas 17 wide that repeat every four and move by one area for every two lines
// of y. Area 0 holds the constant colour (255, 0, 127), area 1 holds (70, 185, 35), and the other
// two change at each column and differ between the two lines.
BandInput BandInput::Varied(int32_t width, int32_t y) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t area = (x / 17 + y / 2) % 4;
            const auto v = static_cast<uint8_t>(area == 0   ? 255
                                                : area == 1 ? 70
                                                            : (x * 7 + l * 31 + y) % 256);
            in.colour[l].insert(in.colour[l].end(),
                                {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)});
            in.tags[l].push_back(x % 30 < 15 ? 85 : 0);
        }
    }
    return in;
}

namespace {
// The set-up's breakpoints of the diffusion curve (input level, value), values scaled by 4.
struct Breakpoints {
    std::vector<uint8_t> levels;
    std::vector<int32_t> values;
};
// Both lists of a curve must have the same length, because only the number of levels is passed on.
// The one-bit curve has one point more than the two-bit curve, (9, 150), so it drops right after
// level 8 instead of sloping down to level 14.
Breakpoints CurveBreakpoints(Ht1RatioMode ratio, int32_t bitsPerDot) {
    if (ratio == kRatioEqual) {
        return {{0, 1, 3, 6, 12, 13, 24, 35, 52, 53, 102, 125, 144, 160, 170, 190, 210, 255},
                {89, 89, 148, 170, 254, 170, 238, 260, 260, 280, 330, 390, 410, 460, 510, 560, 550, 642}};
    }
    if (bitsPerDot == 1) {
        return {{0, 1, 2, 5, 8, 9, 14, 23, 40, 41, 48, 49, 102, 180, 255},
                {70, 80, 100, 183, 242, 150, 170, 190, 220, 280, 280, 290, 340, 550, 640}};
    }
    return {{0, 1, 2, 5, 8, 14, 23, 40, 41, 48, 49, 102, 180, 255},
            {70, 80, 100, 183, 242, 170, 190, 220, 280, 280, 290, 340, 550, 640}};
}

uint32_t RoundUp4(uint32_t v) {
    return (v + 3u) & ~3u;
}
}  // namespace

TestState::TestState(int32_t lineWidth, Ht1RatioMode ratio, int32_t bitsPerDot, int32_t halftoneMode,
                     int32_t inks)
    : state_(std::make_unique<Ht1State>()) {
    Ht1State* s = state_.get();
    s->inkCount = inks;
    s->gridNodeBytes = inks;
    s->ratioMode = ratio;
    s->lineWidth = lineWidth;
    s->bitsPerDot = bitsPerDot;
    s->halftoneMode = halftoneMode;
    s->stepCycleMode = 0;
    s->inputLayout = 3;  // colour pixels with tag lines
    Ht1MakeLevelMap(s->gridLevelMap, kHt1GridLevels);
    const Breakpoints curve = CurveBreakpoints(ratio, bitsPerDot);
    // The argument 2 is the shift that scales the values by 4. Entry 250 of the one-bit curve lies
    // between (180, 550) and (255, 640): 2200 + 70 * 360 / 75 = 2536.
    HtInterpolateBreakpoints(curve.levels.data(), curve.values.data(),
                             static_cast<int32_t>(curve.levels.size()), 2, s->diffusionThresholds);

    // Body tables: level v covers v / 255 of the area, a third of it in large dots and another third
    // in medium dots: {a + b + c, b + c, c}.
    for (int32_t v = 0; v < 256; ++v) SetLevelAllSlots(v, v * 16, v * 16 * 2 / 3, v * 16 / 3);

    // One word a node for four inks, two for eight. Both grid pointers share this buffer, so a
    // single PutNode changes the node in both.
    grid_.assign(static_cast<size_t>(inks / 4) * 64 * 64 * 64, 0);
    s->grids[0] = s->grids[1] = grid_.data();

    // A 64 x 64 matrix holding every threshold 0..4079 evenly, in a fixed random order.
    std::vector<int16_t> stored(64 * 64);
    // 4096 entries share 4080 values, so each value occurs at least once and 16 of them twice; the
    // last entry is 4095 * 4080 / 4096 = 4079, just below the 4080 that level 255 has as its first
    // sum.
    for (int32_t i = 0; i < 64 * 64; ++i) stored[i] = static_cast<int16_t>(i * 4080 / 4096);
    std::mt19937 order(1234);
    std::shuffle(stored.begin(), stored.end(), order);
    SetMatrix(64, 64, stored, 1);

    ResetPage();
    s->randomSource = &TestState::NextRandom;
    // The state keeps this object's address, so the TestState must not be moved while the state is
    // in use.
    s->randomContext = this;

    // Each row has 30 entries before column 0 and at least 30 after the last column, so small
    // negative indices such as row[-6] stay inside the block. A line of 203 gives rows of 264
    // entries, indexed from -30 to 233.
    const int32_t rowLength = static_cast<int32_t>(RoundUp4(static_cast<uint32_t>(lineWidth + 60)));
    errorBlock_.assign(16 * static_cast<size_t>(rowLength), 0);
    s->lineBufferBlock = errorBlock_.data();
    s->lineBufferBytes = static_cast<int32_t>(errorBlock_.size() * sizeof(int32_t));
    for (int32_t k = 0; k < 8; ++k) {
        s->errorRowA[k] = errorBlock_.data() + k * rowLength + 30;
        s->errorRowB[k] = errorBlock_.data() + (8 + k) * rowLength + 30;
    }
    // Buffer 0 holds the step flags, and buffer 1 + p the words of plane p, one for every two
    // columns.
    prep_[0].assign(static_cast<size_t>(lineWidth / 32 + 4), 0);
    for (int32_t k = 1; k < 9; ++k) prep_[k].assign(static_cast<size_t>(lineWidth / 2 + 4), 0);
    for (int32_t k = 0; k < 9; ++k) s->prepBuffers[k] = prep_[k].data();

    const int32_t defaults[6] = {0, 0, 0, 0x7ffffffe, 0x7ffffffe, 0x7ffffffe};
    memcpy(s->vZoneBounds, defaults, sizeof defaults);
    memcpy(s->vBlendBounds, defaults, sizeof defaults);

    // Each plane line is followed by guard bytes before the next plane.
    planeBytes_ = lineWidth / 4 + 2 + kGuard;
    for (int32_t l = 0; l < 2; ++l) {
        // Room for eight planes is made even with four inks, so GuardsIntact can also see writes
        // into planes that should stay unused. A line of 203 gives 50 + 2 + 16 = 68 bytes a plane
        // and 32 + 544 = 576 in all.
        output_[l].assign(static_cast<size_t>(2 * kGuard + 8 * planeBytes_), kSentinel);
        outputLines_[l] = output_[l].data() + kGuard;
    }
}

uint32_t TestState::NextRandom(void* context) {
    TestState* self = static_cast<TestState*>(context);
    ++self->draws_;
    // Injected values count as draws but leave the generator where it is, so its own sequence
    // starts only once the queue is empty.
    if (!self->injected_.empty()) {
        const uint32_t v = self->injected_.front();
        self->injected_.pop_front();
        return v;
    }
    return HtMtNext(&self->state_->random);
}

void TestState::InjectRandom(std::initializer_list<uint32_t> values) {
    injected_.insert(injected_.end(), values);
}

void TestState::SetWorkers(int32_t workers) {
    Ht1State* s = state_.get();
    pool_ = std::make_unique<HtWorkerPool>(workers);
    drawRoom_.assign(static_cast<size_t>(kHt1DrawnPlanes * Ht1DrawWordsPerPlane(s->lineWidth)), 0);
    s->workers = pool_.get();
    s->drawWords = drawRoom_.data();
    s->drawWordCount = static_cast<int32_t>(drawRoom_.size());
    for (int32_t k = 0; k < 9; ++k) {
        // The spare buffers take their sizes from the step buffers, which the constructor has
        // already allocated.
        spare_[k].assign(prep_[k].size(), 0);
        s->spareBuffers[k] = spare_[k].data();
    }
}

// Channels c0-c3 in the first word; eight inks: c5, c4, c6, c7 in the second.
void TestState::PutNode(size_t node, const uint8_t c[8]) {
    // The first channel goes into the top byte: levels {200, 0, 0, 0} give 0xC8000000. The casts
    // to unsigned keep a shift by 24 from overflowing a signed int.
    const uint32_t w0 = uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3];
    if (state_->inkCount == 4) {
        grid_[node] = w0;
        return;
    }
    grid_[2 * node] = w0;
    grid_[2 * node + 1] = uint32_t{c[5]} << 24 | uint32_t{c[4]} << 16 | uint32_t{c[6]} << 8 | c[7];
}

void TestState::SetFlatGridPlanes(const uint8_t planeLevels[8]) {
    uint8_t c[8] = {};
    // With eight inks, plane 2 goes to channel 4, which PutNode stores in the second byte of the
    // second word. With four inks the plane number is the channel, and levels past the fourth are
    // not read.
    for (int32_t p = 0; p < inks(); ++p) c[inks() == 4 ? p : kPlaneChannel[p]] = planeLevels[p];
    for (size_t node = 0; node < size_t{64} * 64 * 64; ++node) PutNode(node, c);
}

void TestState::SetFlatGrid(uint8_t level) {
    uint8_t levels[8];
    memset(levels, level, sizeof levels);
    SetFlatGridPlanes(levels);
}

void TestState::SetGradientGrid() {
    for (int32_t i = 0; i < 64; ++i) {
        for (int32_t j = 0; j < 64; ++j) {
            for (int32_t k = 0; k < 64; ++k) {
                const int32_t coordinate[3] = {i, j, k};
                uint8_t c[8];
                // Channels 0 to 3 run from 252 at coordinate 0 down to 0 at 63, channels 4 to 6
                // from 126 to 0, and channel 7 from 146 to 20, so it is never empty.
                for (int32_t ch = 0; ch < 8; ++ch) {
                    // Darker for lower coordinates; light inks (channels 4-7) at half strength.
                    const int32_t ink = 252 - 4 * coordinate[ch % 3];
                    c[ch] = static_cast<uint8_t>(ch < 4 ? ink : ink / 2 + (ch == 7 ? 20 : 0));
                }
                PutNode(static_cast<size_t>((i * 64 + j) * 64 + k), c);
            }
        }
    }
}

void TestState::SetLevel(int32_t slot, int32_t level, int32_t t0, int32_t t1, int32_t t2) {
    // Writes the triple twice, into both halves of the entry. The values are running sums, so (50,
    // 50, 0) means no small dots, 50 of medium and no large ones.
    state_->dotTables[slot][1][level] = {t0, t1, t2, t0, t1, t2};
}

void TestState::SetLevelAllSlots(int32_t level, int32_t t0, int32_t t1, int32_t t2) {
    for (int32_t slot = 0; slot < kHt1TableSlots; ++slot) SetLevel(slot, level, t0, t1, t2);
}

void TestState::SetMatrix(int32_t width, int32_t height, const std::vector<int16_t>& stored,
                          int32_t shiftStep) {
    matrix_ = stored;
    // The two repeated values let a read of a pair at the very end continue with the start of the
    // matrix. The pointer is taken after both appends because they may reallocate the vector.
    matrix_.push_back(stored[0]);
    matrix_.push_back(stored[1]);
    Ht1State* s = state_.get();
    s->matrix = matrix_.data();
    s->matrixHeader[0] = width;
    s->matrixHeader[1] = height;
    for (int32_t c = 0; c < 8; ++c) {
        // Pair c is shifted by (11c, 6c) times the step, so step 1 gives pair 2 the values 22 and
        // 12, while step 0 leaves all pairs aligned.
        s->matrixHeader[5 + 2 * c] = 11 * c * shiftStep;
        s->matrixHeader[6 + 2 * c] = 6 * c * shiftStep;
    }
}

void TestState::SetCurve(int32_t value) {
    // The value is stored as it is, without the scaling by 4 that breakpoints get: 100 here equals
    // a breakpoint value of 25.
    for (int32_t& v : state_->diffusionThresholds) v = value;
}

int32_t TestState::Run(BandRoot root, int32_t lineNumber, const BandInput& input, int32_t startX,
                       int32_t width, int32_t bitOffset, int32_t lineCount) {
    Ht1State* s = state_.get();
    const int32_t second = lineCount == 2 ? 1 : 0;
    inputLines_[0] = input.colour[0].data();
    inputLines_[1] = input.colour[second].data();
    inputLines_[2] = input.tags[0].data();
    inputLines_[3] = input.tags[second].data();
    // Must come before the new number is stored, since the kernel sees both.
    s->previousLineNumber = s->lineNumber;
    s->lineNumber = lineNumber;
    s->inputLines = inputLines_;
    s->outputLines = outputLines_;
    s->planeBytes = planeBytes_;
    s->bitOffset = bitOffset;
    s->bandWidth = width;
    s->startX = startX;
    s->endX = startX + width;
    s->lineCount = lineCount;
    const int32_t status = root(s);
    // A name holds for one call only, so NameNext has to be called again before each Run that
    // should have one.
    s->nextBand.named = false;
    return status;
}

void TestState::NameNext(const BandInput& input, int32_t startX, int32_t width, int32_t bitOffset,
                         int32_t lineCount) {
    Ht1NextBand& next = state_->nextBand;
    const int32_t second = lineCount == 2 ? 1 : 0;
    // Only pointers are kept, so the named input must outlive the coming Run; a temporary passed
    // here would be gone by then.
    next = {true,
            {input.colour[0].data(), input.colour[second].data(), input.tags[0].data(),
             input.tags[second].data()},
            startX,
            width,
            bitOffset,
            lineCount};
}

// The order matters to callers: the last 626 entries are the generator's words, its remaining
// count and the draw count, and tests cut the comparison by these positions.
std::vector<uint32_t> TestState::Snapshot() const {
    std::vector<uint32_t> out;
    for (const auto& line : output_) out.insert(out.end(), line.begin(), line.end());
    for (int32_t v : errorBlock_) out.push_back(static_cast<uint32_t>(v));
    const HtMtState& g = state_->random;
    out.insert(out.end(), std::begin(g.words), std::end(g.words));
    out.push_back(static_cast<uint32_t>(g.wordsLeft));
    out.push_back(static_cast<uint32_t>(draws_));
    return out;
}

// The draw count, injected values, output and error rows are left alone, so numbers drawn ahead
// and dropped here still show in the count.
void TestState::ResetPage() {
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    HtMtInitByArray(key, 4, &state_->random);
    state_->drawnAheadLeft = 0;
    state_->inputAhead.ready = false;
    state_->previousLineNumber = -4;
    state_->lineNumber = -4;
}

int32_t TestState::Dot(int32_t line, int32_t plane, int32_t x) {
    const uint8_t byte = Plane(line, plane)[x * state_->bitsPerDot / 8];
    if (state_->bitsPerDot == 1) return (byte >> (7 - x % 8)) & 1;
    // The leftmost dot sits in the highest bits: at two bits, column 5 is in byte 1, shifted down
    // by 4. The caller must add the band's bit offset to x.
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

void TestState::ClearOutput() {
    for (auto& line : output_) std::fill(line.begin(), line.end(), kSentinel);
}

bool TestState::GuardsIntact(int32_t bytes) {
    for (auto& line : output_) {
        for (int32_t i = 0; i < static_cast<int32_t>(line.size()); ++i) {
            const int32_t inPlane = i - kGuard;
            const bool written =
                inPlane >= 0 && inPlane < inks() * planeBytes_ && inPlane % planeBytes_ < bytes;
            if (!written && line[i] != kSentinel) return false;
        }
    }
    return true;
}

// The number of lines must be even for the shares of a plane to add up to 1, since each pass
// counts two lines. Error rows carry on from band to band, and planes beyond the ink count keep
// shares of 0.
CodeShares RunPatch(TestState& t, BandRoot root, const BandInput& input, int32_t width, int32_t lines) {
    double counts[8][4] = {};
    for (int32_t y = 0; y < lines; y += 2) {
        t.Run(root, y, input, 0, width, 0, 2);
        // Counted after each band because the next Run writes over the same two output lines.
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t p = 0; p < t.inks(); ++p) {
                for (int32_t x = 0; x < width; ++x) counts[p][t.Dot(l, p, x)] += 1;
            }
        }
    }
    CodeShares shares{};
    for (int32_t p = 0; p < 8; ++p) {
        for (int32_t c = 0; c < 4; ++c)
            shares.share[p][c] = counts[p][c] / (static_cast<double>(width) * lines);
    }
    return shares;
}

}  // namespace kernels1_test
