/*
 * Builds a complete object for the band kernels in memory, runs bands through it and reads back
 * the dots. The object only points at its matrix, error rows, prepared input and wide tables;
 * TestObject owns them in vectors, so those must not move while the object uses them. A test sets
 * tables, matrix and ratio, calls Run for each band, then looks at the result with Dot,
 * GuardsIntact or Snapshot. Error rows, generator and last line number carry over from one Run to
 * the next. OnePlane skips Run and calls one plane's kernel directly, while RunPatch repeats Run
 * down a patch.
 */
#include "test_object.h"

#include <algorithm>
#include <cstring>

#include "engine/ht1_state.h"

namespace kernels2_test {

BandInput BandInput::Grey(int32_t pixels, uint8_t value) {
    BandInput in;
    // Three bytes a pixel plus two spare pixels, all of the same value, so a read slightly past
    // the band still sees the flat grey.
    for (auto& line : in.lines) line.assign(static_cast<size_t>(pixels) * 3 + 6, value);
    return in;
}

BandInput BandInput::Samples(int32_t pixels, uint16_t sample) {
    BandInput in;
    for (auto& line : in.lines) {
        line.resize(static_cast<size_t>(pixels) * 16 + 32);
        // The sample is copied in the machine's own byte order. The length is even, so the two
        // spare pixels at the end are filled too.
        for (size_t i = 0; i + 1 < line.size(); i += 2) memcpy(&line[i], &sample, 2);
    }
    return in;
}

TestObject::TestObject(int32_t lineWidth, int32_t bitsPerDot, int32_t halftoneMode, int32_t inputLayout)
    : object_(std::make_unique<Ht2Object>()) {
    Ht2Object* o = object_.get();
    o->ratioCode = kHt2RatioEqual;
    o->inkCount = 8;
    o->inputLayout = inputLayout;
    o->lineWidth = lineWidth;
    o->bitsPerDot = bitsPerDot;
    o->stepCycleMode = 0;
    o->halftoneMode = halftoneMode;
    o->vBlendBounds[3] = o->vBlendBounds[4] = o->vBlendBounds[5] = 0x7ffffffe;
    o->vZoneBounds[3] = o->vZoneBounds[4] = o->vZoneBounds[5] = 0x7ffffffe;
    o->lineNumber = -100;
    Ht2MakeRatioCurve(kHt2RatioEqual, bitsPerDot, o->ratioCurve);
    Ht2Seed(o);
    const int32_t rowLength = lineWidth + 64;
    errorBlock_.assign(static_cast<size_t>(16 * rowLength), 0);
    o->lineBufferBlock = reinterpret_cast<uint8_t*>(errorBlock_.data());
    o->lineBufferBytes = static_cast<int32_t>(errorBlock_.size() * 4);
    auto* rows = reinterpret_cast<int32_t*>(errorBlock_.data());
    for (int32_t k = 0; k < 8; ++k) {
        // Each plane has two neighbouring rows in the one block, with the lead before column 0. At
        // lineWidth 64 a row is 128 words, so plane 2 has row A at word 512 and row B at word 640,
        // each plus the lead.
        o->errorRowA[k] = rows + (2 * k) * rowLength + kHt2ErrorRowLead;
        o->errorRowB[k] = rows + (2 * k + 1) * rowLength + kHt2ErrorRowLead;
    }
    for (int32_t i = 0; i < 9; ++i) {
        prep_[i].assign(static_cast<size_t>(lineWidth) + 1, 0);
        o->prepBuffers[i] = reinterpret_cast<uint8_t*>(prep_[i].data());
    }
    for (int32_t s = 0; s < kHt2Slots; ++s) {
        wide_[s].assign(kHt2WideEntries, Ht2Triple{});
        Ht2ViewWideTables(o, s, wide_[s].data());
    }
    // Eight bytes more than the dots need, which GuardsIntact can check for overruns: 32 two-bit
    // dots take 8 bytes, so a plane line has 16.
    planeBytes_ = (lineWidth * bitsPerDot + 7) / 8 + 8;
    for (int32_t l = 0; l < 2; ++l) {
        output_[l].assign(static_cast<size_t>(8 * planeBytes_ + 2 * kGuard), kSentinel);
        outputLines_[l] = output_[l].data() + kGuard;
    }
    SetBayerMatrix(4);
}

// Without this call the pool and the draw words stay null in Run. The draw room is sized from the
// object's line width.
void TestObject::SetWorkers(int32_t workers) {
    pool_ = std::make_unique<HtWorkerPool>(workers);
    drawRoom_.assign(static_cast<size_t>(kHt1DrawnPlanes * Ht1DrawWordsPerPlane(object_->lineWidth)), 0);
}

void TestObject::SetTables(const std::function<Ht2Triple(int32_t)>& level) {
    for (int32_t s = 0; s < kHt2Slots; ++s) {
        for (int32_t v = 0; v < 256; ++v) {
            object_->tripleTableSets[s][1][v] = level(v);
            object_->levelTableSets[s][1][v] = level(v).t2;
        }
    }
}

void TestObject::SetWideTables(const std::function<Ht2Triple(int32_t)>& wide) {
    for (int32_t s = 0; s < kHt2Slots; ++s) {
        // Written in place: the object was given the address of this storage in the constructor,
        // so the vector must not be resized.
        for (int32_t v = 0; v < kHt2WideEntries; ++v) wide_[s][static_cast<size_t>(v)] = wide(v);
    }
}

// Needs at least two thresholds. The object's pointer is taken after the two appends, because an
// append may move the vector. The plane shifts are stored unreduced, so they may exceed the matrix
// size.
void TestObject::SetMatrix(int32_t width, int32_t height, const std::vector<int16_t>& stored,
                           int32_t shiftStep) {
    matrix_ = stored;
    matrix_.push_back(stored[0]);
    matrix_.push_back(stored[1]);
    object_->matrix = matrix_.data();
    object_->matrixHeader[0] = width;
    object_->matrixHeader[1] = height;
    for (int32_t k = 0; k < 8; ++k) {
        object_->matrixHeader[3 + 2 * k] = k * shiftStep;
        object_->matrixHeader[4 + 2 * k] = 2 * k * shiftStep;
    }
}

// The size must be a power of two, from 2 up, since the ranks grow by doubling and are then
// indexed with size as the row length.
void TestObject::SetBayerMatrix(int32_t size, int32_t shiftStep) {
    // Ranks of the recursive ordered dither, scaled to 0 .. 4080 - 4080 / cells.
    std::vector<int32_t> rank(1, 0);
    // Each round turns an n x n square into four copies of 4 x rank, offset by 0, 2, 3 and 1. From
    // the single rank 0 the first round gives the rows 0 2 and 3 1.
    for (int32_t n = 1; n < size; n *= 2) {
        std::vector<int32_t> next(static_cast<size_t>(4 * n * n));
        for (int32_t r = 0; r < n; ++r) {
            for (int32_t c = 0; c < n; ++c) {
                const int32_t v = 4 * rank[static_cast<size_t>(r * n + c)];
                next[static_cast<size_t>(r * 2 * n + c)] = v;
                next[static_cast<size_t>(r * 2 * n + c + n)] = v + 2;
                next[static_cast<size_t>((r + n) * 2 * n + c)] = v + 3;
                next[static_cast<size_t>((r + n) * 2 * n + c + n)] = v + 1;
            }
        }
        rank = next;
    }
    const int32_t cells = size * size;
    std::vector<int16_t> stored(static_cast<size_t>(cells));
    for (int32_t r = 0; r < size; ++r) {
        for (int32_t c = 0; c < size; ++c) {
            // Rows are stored in pairs with their columns interleaved, so the thresholds of a
            // band's two lines lie side by side. At size 4, row 3 column 1 goes to 2 * 4 + 2 + 1 =
            // 11.
            stored[static_cast<size_t>((r & ~1) * size + 2 * c + (r & 1))] =
                static_cast<int16_t>(rank[static_cast<size_t>(r * size + c)] * 4080 / cells);
        }
    }
    SetMatrix(size, size, stored, shiftStep);
}

void TestObject::SetRatio(Ht2RatioCode ratioCode) {
    Ht2Object* o = object_.get();
    o->ratioCode = ratioCode;
    Ht2MakeRatioCurve(ratioCode, o->bitsPerDot, o->ratioCurve);
}

// Returns the band check's status without calling the root if that is not zero; the band fields,
// line number included, are stored even then. The input must outlive the call, as only pointers to
// it are kept.
int32_t TestObject::Run(BandRoot root, int32_t lineNumber, const BandInput& input, int32_t startX,
                        int32_t width, int32_t bitOffset, int32_t lineCount) {
    Ht2Object* o = object_.get();
    o->planeBytes = planeBytes_;
    o->bitOffset = bitOffset;
    o->bandWidth = width;
    o->startX = startX;
    o->endX = startX + width;
    o->lineCount = lineCount;
    // Must come before the new line number is stored, or the previous one would be lost.
    o->previousLineNumber = o->lineNumber;
    o->lineNumber = lineNumber;
    inputLines_[0] = input.lines[0].data();
    inputLines_[1] = input.lines[1].data();
    o->inputLines = inputLines_;
    o->outputLines = outputLines_;
    if (const int32_t status = Ht2CheckBand(*o)) return status;
    // The root gets four line pointers, the pair given twice. A one-line band repeats its first
    // line in place of the second.
    const uint8_t* frame[4] = {inputLines_[0], lineCount == 2 ? inputLines_[1] : inputLines_[0],
                               inputLines_[0], lineCount == 2 ? inputLines_[1] : inputLines_[0]};
    o->inputLines = frame;
    o->pool = pool_.get();
    o->drawWords = drawRoom_.empty() ? nullptr : drawRoom_.data();
    o->drawWordCount = static_cast<int32_t>(drawRoom_.size());
    const int32_t status = root(o);
    // The four-pointer array is local to this call, so the object must not keep pointing at it.
    o->inputLines = inputLines_;
    return status;
}

int32_t TestObject::Dot(int32_t line, int32_t plane, int32_t d) {
    const int32_t bits = object_->bitsPerDot;
    const int32_t perByte = 8 / bits;
    const uint8_t byte = Plane(line, plane)[d / perByte];
    // Dots fill a byte from the high end. With two bits, dot 5 is the second dot of byte 1, at
    // shift 8 - 2 * 2 = 4.
    const int32_t shift = 8 - bits * (d % perByte + 1);
    return (byte >> shift) & ((1 << bits) - 1);
}

void TestObject::ClearOutput(uint8_t value) {
    for (auto& line : output_) std::fill(line.begin(), line.end(), value);
}

// Meaningful only while the output was last cleared to the sentinel; a kernel byte that happens to
// equal it passes as untouched.
bool TestObject::GuardsIntact(int32_t bytes) {
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t i = 0; i < kGuard; ++i) {
            if (output_[l][static_cast<size_t>(i)] != kSentinel ||
                output_[l][output_[l].size() - 1 - i] != kSentinel)
                return false;
        }
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t i = bytes; i < planeBytes_; ++i) {
                if (Plane(l, k)[i] != kSentinel) return false;
            }
        }
    }
    return true;
}

std::vector<uint32_t> TestObject::Snapshot() const {
    std::vector<uint32_t> out(errorBlock_);
    for (const auto& line : output_) out.insert(out.end(), line.begin(), line.end());
    // The generator's next pointer is left out, since it is an address and would differ between
    // two objects in equal states.
    const HtMtState& random = object_->random;
    out.insert(out.end(), std::begin(random.words), std::end(random.words));
    out.push_back(static_cast<uint32_t>(random.wordsLeft));
    return out;
}

namespace {

// Undoes y ^= (y >> shift) or y ^= (y << shift) & mask: each round fixes `shift` more bits.
uint32_t UndoRight(uint32_t y, int32_t shift) {
    uint32_t x = y;
    // The top `shift` bits of y are already right and each round adds as many. For shift 11 that
    // is 11, 22, then all 32; a further round changes nothing.
    for (int32_t i = 0; i < 32 / shift + 1; ++i) x = y ^ (x >> shift);
    return x;
}
uint32_t UndoLeft(uint32_t y, int32_t shift, uint32_t mask) {
    uint32_t x = y;
    for (int32_t i = 0; i < 32 / shift + 1; ++i) x = y ^ ((x << shift) & mask);
    return x;
}

// The state word the generator's tempering turns into y.
uint32_t Untemper(uint32_t y) {
    // The steps are undone in reverse, the last one applied first.
    y = UndoRight(y, 18);
    y = UndoLeft(y, 15, 0xEFC60000u);
    y = UndoLeft(y, 7, 0x9D2C5680u);
    return UndoRight(y, 11);
}

}  // namespace

void TestObject::InjectRandom(const std::vector<uint32_t>& words) {
    injected_.clear();
    for (uint32_t w : words) injected_.push_back(Untemper(w));
    HtMtState& random = object_->random;
    random.next = injected_.data();
    // RandomDraws subtracts from this same start, so after injecting 5 words the count is 6, and a
    // count of 4 means two draws. Before any injection its result means nothing.
    random.wordsLeft = static_cast<int32_t>(injected_.size()) + 1;
}

int32_t TestObject::RandomDraws() const {
    return static_cast<int32_t>(injected_.size()) + 1 - object_->random.wordsLeft;
}

OnePlane::OnePlane(PlaneKernel k, int32_t bits, Ht2RatioCode ratio, int32_t groups, Ht2Triple triple,
                   int32_t curve)
    : t(64, bits, 1), kernel(k), luminance(static_cast<size_t>(groups) + 1, 0x80808080u) {
    Ht2Object* o = t.object();
    t.SetRatio(ratio);
    t.SetTables([&](int32_t) { return triple; });
    // After SetRatio, which would overwrite the flat curve. The table holds the same triple for
    // every value, so the luminance bytes do not change the level.
    if (curve >= 0) std::fill(std::begin(o->ratioCurve), std::end(o->ratioCurve), curve);
    o->startX = 0;
    o->bandWidth = o->endX = 2 * groups;
    o->bitOffset = 0;
    kernels2::Ht2ColumnZones(o);
    clipped[2] = {0, 2 * groups, 64, 1};
    t.ClearOutput(0);
}

// Neither the error rows nor the output are reset here, so a second call continues from what the
// first left, and a caller can preset the rows through Medium and Small.
void OnePlane::Run(const uint32_t* draws) {
    kernels2::Ht2PlaneArgs a{};
    a.lineKind = 1;
    a.clipped = clipped;
    a.slot = 4;
    a.matrixIndex = -4;
    a.input = luminance.data();
    a.lines[0] = t.Plane(0, 4);
    a.lines[1] = t.Plane(1, 4);
    a.draws = draws;
    kernel(t.object(), a, Medium(), Small());
}

// The line count must be even: each band counts two lines, so 5 lines would count six but divide
// by five. A failed band gives all-zero shares.
CodeShares RunPatch(TestObject& t, BandRoot root, const BandInput& input, int32_t width, int32_t lines) {
    int64_t counts[8][4] = {};
    for (int32_t y = 0; y < lines; y += 2) {
        t.ClearOutput(0);
        if (t.Run(root, y, input, 0, width, 0, 2) != 0) return {};
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t k = 0; k < 8; ++k) {
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t code = t.Dot(l, k, x);
                    // A code counts for every class up to its own, so code 3 adds to classes 1, 2
                    // and 3. Class 0 is not counted and its share stays zero.
                    for (int32_t c = 1; c <= code; ++c) ++counts[k][c];
                }
            }
        }
    }
    CodeShares shares{};
    const double pixels = static_cast<double>(width) * lines;
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t c = 0; c < 4; ++c) shares.atLeast[k][c] = static_cast<double>(counts[k][c]) / pixels;
    }
    return shares;
}

}  // namespace kernels2_test
