// The band entry of method 1, its check, the five drivers and the block colour conversion. A kernel
// walks the band in 2 x 2 blocks: a flat block is converted once through the grid, an edge block
// pixel by pixel; every ink level then passes its per-ink table with noise on its last eight bits.
// The words are screened afterwards by the plane packers.

#include <algorithm>
#include <cstring>

#include "engine/ht1_line_stage.h"
#include "engine/ht_workers.h"
#include "engine/status.h"
#include "fd_engine/ht1_object.h"
#include "fd_engine/screen.h"

namespace familyd {

namespace {

// Indexes both the ink tables and the screen's inks by plane. Plane 3 takes slot 0, and the
// one-ink path uses that same pairing of plane 3 and slot 0.
constexpr int32_t kPlaneSlot[8] = {1, 2, 3, 0, 4, 5, 6, 7};
constexpr int32_t kChannelOfPlane4[8] = {0, 1, 2, 3, -1, -1, -1, -1};
// Gives the byte of a two-word grid node that holds each plane's level, counted from the top byte
// of the first word. Plane 2 maps to 4, the top byte of the second word. The first six entries
// stay below 6, so a six-ink kernel leaves bytes 6 and 7 unread.
constexpr int32_t kChannelOfPlane8[8] = {0, 2, 4, 5, 1, 3, 6, 7};

// Decides when a pixel's selector ends the smoothing run of flat blocks. It matters only when the
// object has two colour tables.
enum class SelectorRule { kNone, kNonZero, kChanged };

struct KernelKind {
    int32_t inkCount;  // 1, 4, 6 or 8 (eight serves seven-ink drivers too)
    // Zero for the one-ink kernel, which reads a byte table instead of a grid.
    int32_t wordsPerNode;
    SelectorRule rule;
};

struct Pixel {
    int32_t v[3];
    uint8_t selector;
};

// The noise bits of a step: offset alternation, dither bit b and dither pair u.
struct StepNoise {
    int32_t offset;
    uint32_t b;
    uint32_t u;
};

// Call it once per step, in step order. An even step draws an even offset from 0 to 126 out of the
// random word; the odd step after it moves that offset by 64 within the same range, so 30 is
// followed by 94 and 94 by 30. Each pair of steps thus has one offset below 64 and one at or above
// it.
StepNoise NextNoise(Ht1State* state, int32_t step, uint32_t r, int32_t* offset) {
    *offset = step % 2 == 0 ? static_cast<int32_t>((r >> 24) & 126) : (*offset < 64 ? *offset + 64 : *offset - 64);
    // This counter holds the next bit to use, so the word is renewed after all 32 bits are spent.
    // Both noise words and counters live in the state, and a new band carries on from where the
    // last one stopped.
    if (state->counter1 == 32) {
        state->noise1 = state->noise1 * 13u - 1u;
        state->counter1 = 0;
    }
    const uint32_t b = (state->noise1 >> state->counter1) & 1u;
    ++state->counter1;
    // This counter holds the shift used last. Setting it to -2 makes the addition below land on 0,
    // the first of the 16 bit pairs in the new word.
    if (state->counter2 >= 30) {
        state->noise2 = state->noise2 * 13u - 1u;
        state->counter2 = -2;
    }
    state->counter2 += 2;
    const uint32_t u = (state->noise2 >> state->counter2) & 3u;
    return StepNoise{*offset, b, u};
}

class BlockConverter {
public:
    BlockConverter(Ht1State* state, const Ht1Object& object, const KernelKind& kind, const uint8_t* const lines[4])
        : state_(state), kind_(kind), channels_(kind.inkCount == 1 ? 1 : 3), g_(state->toneCount) {
        for (int32_t i = 0; i < 4; ++i) lines_[i] = lines[i];
        grids_[0] = state->grids[0];
        grids_[1] = state->grids[1];
        // With one table the selector lines are the colour lines again, so the selector is then
        // just an image byte. This flag keeps such bytes from ending smoothing runs.
        gridsDiffer_ = object.tableCount == 2;
    }

    // Each step covers two output pixels on two lines and leaves one word per plane, plus one bit
    // in the edge bitmap that tells the packers how to read those words. A flat block's word holds
    // one level in its low byte; an edge block's word holds four.
    int32_t Run() {
        int32_t cycle[9];
        Ht1GetStepCycle(state_->stepMode, cycle);
        uint32_t r = Ht1Random24(&state_->random);
        int32_t offset = 0, position = 0, prev[3] = {kHt1PreviousStart, kHt1PreviousStart, kHt1PreviousStart};
        int32_t prevSmooth[8] = {};
        uint8_t prevSelector = 0;
        // Starts true so that the first flat block is not averaged with the zeros in prevSmooth.
        bool forced = true;
        uint32_t bitmapWord = 0;
        int32_t maskIndex = 0, bitmapIndex = 0;
        const int32_t bpp = channels_;
        size_t at[2] = {0, 0};  // pixel positions of lines 1 and 2
        int32_t step = 0;
        // The start pixel only sets the loop bounds: input positions, the step cycle and the word
        // index all begin at 0.
        for (int32_t x = state_->startPixel; x < state_->startPixel + state_->pixelCount; x += 2, ++step) {
            const StepNoise noise = NextNoise(state_, step, r, &offset);
            Pixel a, b, c, d;
            if (state_->stepMode == -1) {
                // This mode halves the resolution: each step takes four input pixels per line and
                // keeps one of each neighbouring pair.
                a = Lighter(0, at[0]), b = Lighter(0, at[0] + 2), c = Lighter(1, at[1]), d = Lighter(1, at[1] + 2);
                at[0] += 4, at[1] += 4;
            } else {
                // Codes 0 and 1 double one input pixel, codes 2 and 3 read two; the position then
                // moves by 0, 1, 2 and 1 pixels. Mode 2051 has the cycle 0, 3, 1, 1, which spreads
                // input pixels 0, 1, 2 over eight outputs as 0 0 0 1 1 1 2 2.
                const int32_t code = cycle[position];
                a = Read(0, at[0]), c = Read(1, at[1]);
                if (code >= 2) {
                    b = Read(0, at[0] + 1), d = Read(1, at[1] + 1);
                } else {
                    b = a, d = c;
                }
                const size_t advance = code == 3 ? 1 : static_cast<size_t>(std::max(code, 0));
                at[0] += advance, at[1] += advance;
                // A negative code marks the end of the cycle, so the position wraps before that
                // code is ever used.
                if (++position >= 9 || cycle[position] < 0) position = 0;
            }
            (void)bpp;
            int32_t levels[8][4] = {};
            const bool edge = Ht1IsEdgeBlock(a.v, b.v, c.v, d.v, channels_);
            if (edge) {
                // The first step of each group of 32 is the lowest bit.
                bitmapWord |= 1u << maskIndex;
                // The next flat block must start a fresh run, because prev and prevSmooth still
                // describe the flat block before this edge.
                forced = true;
                const Pixel* pixels[4] = {&a, &b, &c, &d};
                for (int32_t q = 0; q < 4; ++q) {
                    int32_t inks[8];
                    Convert(pixels[q]->v, pixels[q]->selector, noise, inks);
                    for (int32_t i = 0; i < 8; ++i) levels[i][q] = inks[i];
                }
            } else {
                // A flat block joins the run only if the block before it was flat too and its
                // first pixel does not break with that block's first pixel.
                bool reset = forced || Ht1RunBroken(a.v, prev, channels_);
                if (!reset && gridsDiffer_) {
                    if (kind_.rule == SelectorRule::kNonZero) reset = a.selector != 0;
                    if (kind_.rule == SelectorRule::kChanged) reset = a.selector != prevSelector;
                }
                std::copy(a.v, a.v + 3, prev);
                prevSelector = a.selector;
                forced = false;
                // The dither pair, 0 to 3, makes the division by four round at random. A sum of 41
                // gives 10 for pairs 0 to 2 and 11 for pair 3, so the remainder of one quarter
                // survives on average.
                int32_t mean[3];
                for (int32_t k = 0; k < channels_; ++k)
                    mean[k] = static_cast<int32_t>((a.v[k] + b.v[k] + c.v[k] + d.v[k] + noise.u) >> 2);
                int32_t inks[8];
                Convert(mean, a.selector, noise, inks);
                for (int32_t i = 0; i < 8; ++i) {
                    // Half of the result comes from the run so far, and the result is stored as
                    // the next block's history. A level of 50 after a history of 100 gives 75, and
                    // another 50 then gives 62 or 63 depending on the dither bit.
                    if (!reset) inks[i] = static_cast<int32_t>((inks[i] + prevSmooth[i] + noise.b) >> 1);
                    prevSmooth[i] = inks[i];
                    levels[i][0] = inks[i];
                }
            }
            // Per-ink tables with the level-noise chain, one link per plane.
            uint32_t chain = r;
            const int32_t planes = kind_.inkCount == 1 ? 1 : kind_.inkCount;
            // The planes must be taken in order, since each one's noise follows from the one
            // before. The link after the last plane becomes the random word of the next step, so
            // the number of planes also shapes the later offsets.
            for (int32_t p = 0; p < planes; ++p) {
                chain = Ht1NextLevelNoise(chain);
                const uint32_t planeNoise = chain >> 24;
                const int32_t plane = kind_.inkCount == 1 ? 3 : p;
                const int32_t* table = state_->inkQ[kind_.inkCount == 1 ? 0 : kPlaneSlot[p]];
                const int32_t ink = kind_.inkCount == 1 ? 0 : p;
                uint32_t word;
                if (edge) {
                    word = 0;
                    // Packs the top left pixel into the highest byte, then top right, bottom left
                    // and bottom right. All four share the plane's noise.
                    for (int32_t q = 0; q < 4; ++q)
                        word = word << 8 | static_cast<uint32_t>(Ht1InkTableLevel(table[levels[ink][q]], planeNoise));
                } else {
                    word = static_cast<uint32_t>(Ht1InkTableLevel(table[levels[ink][0]], planeNoise));
                }
                state_->lines[plane + 1][step] = word;
            }
            r = Ht1NextLevelNoise(chain);
            if (++maskIndex == 32) {
                state_->lines[0][bitmapIndex++] = bitmapWord;
                bitmapWord = 0;
                maskIndex = 0;
            }
        }
        // Stores the last, partly filled bitmap word; without this the edge flags of up to 31
        // closing steps would be lost.
        if (maskIndex != 0) state_->lines[0][bitmapIndex] = bitmapWord;
        return kHtOk;
    }

private:
    Pixel Read(int32_t line, size_t x) const {
        Pixel p{};
        const uint8_t* pixels = lines_[line] + x * channels_;
        for (int32_t k = 0; k < channels_; ++k) p.v[k] = pixels[k];
        // Selector lines hold one byte per pixel, so they are indexed by pixel and not by channel.
        p.selector = kind_.inkCount == 1 ? 0 : lines_[line + 2][x];
        return p;
    }
    // Of two neighbours the one with the smaller weighted sum (the first on a tie).
    Pixel Lighter(int32_t line, size_t x) const {
        // The chosen pixel is returned whole, so its selector comes with its colour.
        const Pixel first = Read(line, x), second = Read(line, x + 1);
        auto weight = [&](const Pixel& p) {
            return channels_ == 1 ? 13 * p.v[0] : 4 * p.v[0] + 8 * p.v[1] + p.v[2];
        };
        return weight(second) < weight(first) ? second : first;
    }

    // Positions are in 256ths of a node. The cap keeps a position near the top, raised by the
    // offset or by half a node, on the last node.
    int32_t Axis(int32_t t) const {
        return std::min(t >> 8, g_ - 1);
    }

    // The ink bytes of one colour at the step's offset: blended with the next node when the offset
    // reaches it. Plane p's level lands at index p.
    void Convert(const int32_t* v, uint8_t selector, const StepNoise& noise, int32_t inks[8]) const {
        std::fill(inks, inks + 8, 0);
        if (kind_.inkCount == 1) {
            const uint8_t* table = state_->levelBytes[0];
            const int32_t t = state_->levelMap[v[0]] + noise.offset;
            const int32_t low = Axis(t), high = Axis(t + 128);
            inks[0] = high == low ? table[low] : static_cast<int32_t>((table[low] + table[high] + noise.b) >> 1);
            return;
        }
        int32_t n = 0, n2 = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t t = state_->levelMap[v[k]] + noise.offset;
            // The first channel is the most significant digit of the node number. With 17 nodes
            // per axis, for instance, axis positions 1, 2, 3 give 1 * 289 + 2 * 17 + 3 = 326.
            n = n * g_ + Axis(t);
            n2 = n2 * g_ + Axis(t + 128);
        }
        // With one table the selector can be any image byte, so both grid pointers must be usable
        // even then.
        const uint32_t* grid = selector == kSelectorGrid1 ? grids_[0] : grids_[1];
        const int32_t words = kind_.wordsPerNode;
        const int32_t* channelOf = kind_.inkCount == 4 ? kChannelOfPlane4 : kChannelOfPlane8;
        for (int32_t p = 0; p < kind_.inkCount; ++p) {
            const int32_t ch = channelOf[p];
            auto byte = [&](int32_t node) {
                // Byte 5, for example, lies in the second word and is reached by a shift of 16.
                const uint32_t w = grid[static_cast<size_t>(node) * words + ch / 4];
                return static_cast<int32_t>((w >> (24 - 8 * (ch % 4))) & 255);
            };
            const int32_t first = byte(n);
            inks[p] = n2 == n ? first : static_cast<int32_t>((first + byte(n2) + noise.b) >> 1);
        }
    }

    Ht1State* state_;
    KernelKind kind_;
    int32_t channels_;
    int32_t g_;
    const uint8_t* lines_[4];
    const uint32_t* grids_[2];
    bool gridsDiffer_;
};

int32_t ConvertBlocks(Ht1State* state, const Ht1Object& object, const KernelKind& kind, const uint8_t* const lines[4]) {
    return BlockConverter(state, object, kind, lines).Run();
}

// Runs piece(i) for i = 0 .. count - 1, on the workers when there are some.
template <class Piece>
void RunPieces(HtWorkerPool* workers, int32_t count, Piece& piece) {
    if (workers) {
        workers->ForEach(count, piece);
    } else {
        for (int32_t i = 0; i < count; ++i) piece(i);
    }
}

// The plane screening of a band, over all its steps or over a run of them: each plane reads the
// band's words and edge bitmap and writes only its own lines, and a run of whole edge-bitmap words
// starts at a whole unit and a whole output byte.
class PlaneScreener {
public:
    // The offsets are worked out here, so the state's stride, line count and output form must be
    // set beforehand. The state itself is kept by reference and must outlive the screener. One ink
    // has no extra planes, so the pair form becomes plain two-bit output for it.
    PlaneScreener(const Ht1State& state, int32_t inkCount)
        : state_(state),
          inkCount_(inkCount),
          bits_(inkCount == 1 && state.outputBits == kOutputBitsPair ? 2 : state.outputBits) {
        for (int32_t j = 0; j < 32; ++j) masks_[j] = 1u << j;
        // Gives an index of 32 a mask that matches no bit.
        masks_[32] = 0;
        const int32_t base[2] = {0, 0};
        Ht1SetChannelOffsets(offsets_, base, state.planeStride, state.lineCount, inkCount, state.outputBits);
    }

    // kHtOk when the band's output form is one the packers write.
    int32_t Check() const {
        // The pair form spreads over six output planes, a layout that exists for four inks only.
        if (bits_ == kOutputBitsPair) return inkCount_ == 4 ? kHtOk : kHtBadArgument;
        return bits_ == 1 || bits_ == 2 ? kHtOk : kHtBadArgument;
    }

    // Whether runs of steps write whole output bytes of their own: one-bit output from a bit offset of 4
    // shares a byte between the last unit of a run and the first of the next.
    bool SplitsIntoRuns() const { return bits_ != 1 || state_.bitOffset == 0; }

    // The planes a screening run hands out: planes 0 and 1 of the pair form carry their extra planes
    // 4 and 5; the one-ink driver screens plane 3 alone.
    int32_t Planes() const { return bits_ == kOutputBitsPair ? 4 : inkCount_ == 1 ? 1 : inkCount_; }

    // Screens plane index i of Planes() over steps first .. first + steps - 1 (first a multiple of 32).
    void ScreenSteps(int32_t i, int32_t first, int32_t steps) const {
        const int32_t plane = inkCount_ == 1 ? 3 : i;
        // The last run may reach past the band, so it is cut to the pixels that are left.
        const int32_t pixels = std::min(2 * steps, state_.pixelCount - 2 * first);
        const int32_t start = state_.startPixel + 2 * first;
        // A bitmap word covers 32 steps, which is why a run has to start at a multiple of 32.
        const uint32_t* bitmap = state_.lines[0] + first / 32;
        const uint32_t* words = state_.lines[plane + 1] + first;
        const Screen& screen = state_.screen;
        const InkScreen& ink = screen.inks[inkCount_ == 1 ? 0 : kPlaneSlot[plane]];
        // A unit of four pixels is two steps: a byte of two-bit output, half a byte of one-bit.
        const size_t skip = static_cast<size_t>(first / 2) / (bits_ == 1 ? 2 : 1);
        // The packer takes the extra plane's lines ahead of the plane's own. Planes 2 and 3 of the
        // pair form have no extra plane and go to the two-bit packer.
        if (bits_ == kOutputBitsPair && plane < 2) {
            Ht1ScreenPlanePair(screen, pixels, start, state_.rowNumber, words, bitmap, masks_,
                               Lines(plane + 4, skip), Lines(plane, skip), ink);
        } else if (bits_ == 1) {
            Ht1ScreenPlane1Bit(screen, pixels, start, state_.rowNumber, state_.bitOffset, words, bitmap,
                               masks_, Lines(plane, skip), ink);
        } else {
            Ht1ScreenPlane2Bit(screen, pixels, start, state_.rowNumber, words, bitmap, masks_,
                               Lines(plane, skip), ink);
        }
    }

private:
    // With a one-line band both pointers are equal, since the offsets of the second line then
    // repeat those of the first.
    PackerLines Lines(int32_t plane, size_t skip) const {
        uint8_t* first = state_.output[0] + offsets_[2 * plane] + skip;
        uint8_t* second =
            (state_.lineCount == 2 ? state_.output[1] : state_.output[0]) + offsets_[2 * plane + 1] + skip;
        return PackerLines{first, second};
    }

    const Ht1State& state_;
    int32_t inkCount_;
    int32_t bits_;
    uint32_t masks_[33];
    int32_t offsets_[16];
};

// Direct ink input on the workers in one run: the band cut into runs of steps, each prepared and then
// screened plane by plane by one worker.
int32_t PrepareAndScreenInPieces(Ht1State* state, const PlaneScreener& screener, const Ht1StepPieces& pieces,
                                 HtWorkerPool* workers) {
    if (const int32_t status = Ht1CheckBandStart(*state)) return status;
    if (Ht1LayoutChannels(state->inputLayout) < 0) return kHtBadData;
    if (const int32_t status = screener.Check()) return status;
    // Each piece writes its own entry, so the workers need no lock. The array's size is the upper
    // limit for the piece count.
    int32_t statuses[kHt1MostStepPieces] = {};
    auto piece = [&](int32_t i) {
        statuses[i] = Ht1PrepareInputPiece(state, pieces, i);
        // A piece that could not be prepared is not screened, since its words are not valid. Other
        // pieces may still write their output, so a failed band can be partly filled.
        if (statuses[i] != kHtOk) return;
        for (int32_t plane = 0; plane < screener.Planes(); ++plane)
            screener.ScreenSteps(plane, i * pieces.pieceSteps, pieces.pieceSteps);
    };
    workers->ForEach(pieces.count, piece);
    // Reports the failure with the lowest piece number, whichever worker finished first, so the
    // result does not depend on timing.
    for (int32_t i = 0; i < pieces.count; ++i) {
        if (statuses[i] != kHtOk) return statuses[i];
    }
    return kHtOk;
}

// Input that already holds inks in the driver's own layout skips the colour conversion and is only
// prepared; other input goes through the block kernel. Planes are screened after their words are
// complete. The ink count may differ from the kernel's: the seven-ink driver converts eight planes
// and screens seven.
int32_t Drive(Ht1Object* object, int32_t inkCount, int32_t directLayout, const KernelKind& kind) {
    Ht1State* state = object->state;
    HtWorkerPool* workers = object->workers;
    const PlaneScreener screener(*state, inkCount);
    const bool direct = directLayout > 0 && state->inputLayout == directLayout;
    if (direct && workers && screener.SplitsIntoRuns()) {
        const Ht1StepPieces pieces = Ht1CutSteps(*state, workers->workers());
        // A single piece gains nothing here and takes the common path below, where the workers can
        // still share the planes.
        if (pieces.count > 1) return PrepareAndScreenInPieces(state, screener, pieces, workers);
    }
    const uint8_t* lines[4];
    Ht1InitLinePointers(lines, *state);
    const int32_t status = direct ? Ht1PrepareInput(state) : ConvertBlocks(state, *object, kind, lines);
    if (status != kHtOk) return status;
    if (const int32_t form = screener.Check()) return form;
    // The block conversion's noise runs along the band, so its planes are screened at once instead.
    const int32_t steps = (state->pixelCount + 1) / 2;
    auto screenPlane = [&](int32_t i) { screener.ScreenSteps(i, 0, steps); };
    RunPieces(workers, screener.Planes(), screenPlane);
    return kHtOk;
}

}  // namespace

int32_t Ht1ConvertBlocks1(Ht1Object* object, const uint8_t* const lines[4]) {
    return ConvertBlocks(object->state, *object, KernelKind{1, 0, SelectorRule::kNone}, lines);
}
int32_t Ht1ConvertBlocks4(Ht1Object* object, const uint8_t* const lines[4]) {
    return ConvertBlocks(object->state, *object, KernelKind{4, 1, SelectorRule::kNonZero}, lines);
}
int32_t Ht1ConvertBlocks6(Ht1Object* object, const uint8_t* const lines[4]) {
    return ConvertBlocks(object->state, *object, KernelKind{6, 2, SelectorRule::kNone}, lines);
}
int32_t Ht1ConvertBlocks8(Ht1Object* object, const uint8_t* const lines[4]) {
    return ConvertBlocks(object->state, *object, KernelKind{8, 2, SelectorRule::kChanged}, lines);
}

int32_t Ht1BandInk1(Ht1Object* object) {
    // A direct layout of 0 switches the direct path off, so one-ink input is converted whatever
    // its layout.
    return Drive(object, 1, 0, KernelKind{1, 0, SelectorRule::kNone});
}
int32_t Ht1BandInk4(Ht1Object* object) {
    return Drive(object, 4, 4, KernelKind{4, 1, SelectorRule::kNonZero});
}
int32_t Ht1BandInk6(Ht1Object* object) {
    return Drive(object, 6, 6, KernelKind{6, 2, SelectorRule::kNone});
}
int32_t Ht1BandInk7(Ht1Object* object) {
    return Drive(object, 7, 8, KernelKind{8, 2, SelectorRule::kChanged});
}
int32_t Ht1BandInk8(Ht1Object* object) {
    return Drive(object, 8, 9, KernelKind{8, 2, SelectorRule::kChanged});
}

// Checks the state after the band's values are copied in, since the drivers read the state and not
// the caller's band.
int32_t Ht1CheckBand(const Ht1State& s) {
    const int32_t bits = s.outputBits;
    if (bits == 1) {
        if (s.bitOffset != 0 && s.bitOffset != 4) return kHtBadArgument;
    } else if (bits == 2 || bits == kOutputBitsPair) {
        if (s.bitOffset != 0) return kHtBadArgument;
    } else {
        return kHtBadArgument;
    }
    // A band has to start and end on a whole step cycle as well as on a whole unit of four pixels.
    // Mode 15 has a cycle of eight steps, hence 16 pixels; mode 0 has one step of two pixels but
    // still needs 4 for the unit.
    int32_t multiple;
    switch (s.stepMode) {
        case 0:
        case 1:
        case 3:
        case 1027:
        case -1:
            multiple = 4;
            break;
        case 7:
        case 2051:
            multiple = 8;
            break;
        case 15:
            multiple = 16;
            break;
        default:
            return kHtBadArgument;
    }
    if (s.startPixel < 0 || s.pixelCount < 0 || s.startPixel % multiple != 0 || s.pixelCount % multiple != 0)
        return kHtBadArgument;
    if (s.lineCount != 1 && s.lineCount != 2) return kHtBadArgument;
    // The sum is formed in 64 bits so that a large start and count cannot overflow and slip under
    // the line width.
    if (s.word9 != 0 || static_cast<int64_t>(s.startPixel) + s.pixelCount > s.lineWidth) return kHtBadArgument;
    if (!s.input || !s.input[0] || (s.lineCount == 2 && !s.input[1])) return kHtBadArgument;
    if (!s.output || !s.output[0] || (s.lineCount == 2 && !s.output[1])) return kHtBadArgument;
    return kHtOk;
}

// Copies the job parameters and the band into the state, checks them, builds the input record and
// runs the driver for the ink count. The buffers and screen patterns must already exist.
int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band) {
    Ht1State* state = object->state;
    if (!state || !state->lines[0] || !state->screen.screens[0].patterns) return kHtBadArgument;
    const HalftoneParam& p = object->param;
    state->inputLayout = p.inputKind;
    state->lineWidth = p.lineCapacity;
    state->outputBits = p.outputBits;
    state->stepMode = p.replicationMode;
    state->word9 = p.secondOutput;
    state->input = band.input;
    state->output = band.output;
    state->planeStride = band.planePitch;
    state->bitOffset = band.bitOffset;
    state->pixelCount = band.pixelCount;
    state->startPixel = band.startPixel;
    state->lineCount = band.lineCount;
    state->rowNumber = band.lineNumber;
    if (int32_t status = Ht1CheckBand(*state)) return status;
    const uint8_t* const* in = band.input;
    const bool two = band.lineCount == 2;
    // A one-line band uses its line twice, so the 2 x 2 blocks need no special case.
    const uint8_t* a2 = two ? in[1] : in[0];
    if (object->tableCount == 1) {
        // With one table the colour lines also fill the selector places, and the caller's entries
        // 2 and 3 are not touched.
        const uint8_t* record[4] = {in[0], a2, in[0], a2};
        std::copy(record, record + 4, state->inputRecord);
    } else if (object->tableCount == 2) {
        // Two tables need a selector line for each colour line, and these are checked here because
        // the band check covers the colour lines alone.
        if (!in[2] || (two && !in[3])) return kHtBadArgument;
        const uint8_t* record[4] = {in[0], a2, in[2], two ? in[3] : in[2]};
        std::copy(record, record + 4, state->inputRecord);
    } else {
        return kHtBadData;
    }
    // Refreshes the working ink tables for each band, before the conversion reads them. Without a
    // table set the state keeps the tables it has.
    if (state->inkTables) HtInkTableSetCopy(state->inkTables, &state->inkQ[0][0]);
    switch (state->inkCount) {
        case 1:
            return Ht1BandInk1(object);
        case 4:
            return Ht1BandInk4(object);
        case 6:
            return Ht1BandInk6(object);
        case 7:
            return Ht1BandInk7(object);
        case 8:
            return Ht1BandInk8(object);
        default:
            return kHtBadArgument;
    }
}

// The checked entry: it tests the object and its kind, which the band function takes for granted.
int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band) {
    if (!object) return kHtBadArgument;
    if (object->kind != kKindMultiLevel && object->kind != kKindOneBit) return kHtBadData;
    return Ht1HalftoneBand(object, band);
}

}  // namespace familyd
