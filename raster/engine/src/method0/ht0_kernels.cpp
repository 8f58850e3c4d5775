// The method-0 line kernels. Each output pixel is decided against a threshold that the tiled matrix
// nudges up or down; with two bits per dot the larger dots are first placed by ordered dithering.
// The error left at a pixel is spread in units of a power of two over the next line's error entries
// and to the pixel on the right, by the class of the pixel's ink amount; the per-pixel path only
// shifts, masks and adds.

#include <algorithm>
#include <cstring>

#include "engine/ht0_method.h"
#include "engine/status.h"

namespace {

// The threshold step of a matrix value, indexed by its low byte.
struct ThresholdSteps {
    int32_t step[256];
    constexpr ThresholdSteps() : step{} {
        for (int32_t m = 0; m < 256; ++m) {
            const int32_t even = m & 0xFE;
            step[m] = even < 8 ? 24 : even <= 128 ? 20 : even <= 247 ? -20 : -24;
        }
    }
};
constexpr ThresholdSteps kSteps;

// How a kernel places its larger dots before error diffusion.
enum class DotPlan { kOneBit, kLargeOnly, kLargeAndMedium };

Ht0SpreadFn PickSpread(const Ht0SpreadClass& spreads, int32_t m) {
    int32_t k = 0;
    while (k + 1 < spreads.count && m > spreads.upper[k]) ++k;
    return spreads.apply[k];
}

// The error line's entry for the next pixel becomes e, with part of e passed down in its place.
inline int32_t PassDown(int32_t* errors, int32_t x, int32_t e) {
    const int32_t held = errors[x + 1];
    errors[x + 1] = e >> 3;
    return e - (e >> 3) + held;
}

// The next pixel's e is what the entry held; the pixel's own error is dropped.
inline int32_t Drop(int32_t* errors, int32_t x) {
    const int32_t held = errors[x + 1];
    errors[x + 1] = 0;
    return held;
}

// Packs dot codes of `bits` bits into the output line, keeping the first byte's bits in front of
// the offset.
class DotWriter {
public:
    DotWriter(uint8_t* out, int32_t bits, int32_t bitOffset)
        : out_(out), bits_(bits), shift_(8 - bits - bits * bitOffset) {
        const int32_t keepBits = bits * bitOffset;
        current_ = keepBits ? out_[0] & static_cast<uint8_t>(0xFF << (8 - keepBits)) : 0;
    }
    void Put(uint32_t code) {
        current_ |= code << shift_;
        placed_ = true;
        shift_ -= bits_;
        if (shift_ < 0) {
            *out_++ = static_cast<uint8_t>(current_);
            current_ = 0;
            shift_ = 8 - bits_;
            placed_ = false;
        }
    }
    void Finish() {
        if (placed_) *out_ = static_cast<uint8_t>(current_);
    }

private:
    uint8_t* out_;
    int32_t bits_;
    int32_t shift_;
    uint32_t current_;
    bool placed_ = false;
};

template <DotPlan kPlan>
void RunLine(Ht0Object* object, const Ht0LineArgs& line, Ht0KernelId kernel, uint32_t diffusedDot) {
    Ht0PrepareErrorLine(object, line.lineNumber, line.startPixel, line.pixelCount);
    const Ht0KernelSpreads& spreads = Ht0SpreadsOf(kernel);
    int32_t* errors = static_cast<int32_t*>(object->buffers[kHt0BufErrorLine].address) + kHt0ErrorMargin;
    const auto* pairs = static_cast<const Ht0LevelPair*>(object->buffers[kHt0BufLevelPairs].address);
    const auto* matrix = static_cast<const uint32_t*>(object->buffers[kHt0BufMatrix].address);
    const int32_t rows = object->matrixRows;
    const uint32_t* row = matrix + static_cast<size_t>(((line.lineNumber % rows) + rows) % rows) * object->matrixColumns;
    const int32_t columnMask = object->matrixColumns - 1;
    const int32_t repeat = std::max(object->param.replicationMode, 0) + 1;
    // The spread of each input level, chosen once per line by the class of its M.
    Ht0SpreadFn dotSpread[256];
    Ht0SpreadFn noDotSpread[256];
    for (int32_t level = 0; level < 256; ++level) {
        dotSpread[level] = PickSpread(spreads.dot, pairs[level].m);
        noDotSpread[level] = PickSpread(spreads.noDot, pairs[level].m);
    }

    DotWriter writer(line.output, kPlan == DotPlan::kOneBit ? 1 : 2, line.bitOffset);
    const uint8_t* input = line.input;
    int32_t served = 0;
    int32_t e = 0;
    const int32_t end = line.startPixel + line.pixelCount;
    for (int32_t x = line.startPixel; x < end; ++x) {
        const uint8_t level = *input;
        if (++served == repeat) {
            ++input;
            served = 0;
        }
        const uint32_t u = row[x & columnMask];
        const Ht0LevelPair pair = pairs[level];
        uint32_t code = 0;
        if constexpr (kPlan != DotPlan::kOneBit) {
            const uint32_t packed = object->packedThresholds[level];
            if constexpr (kPlan == DotPlan::kLargeOnly) {
                code = packed > u ? 3 : 0;
            } else {
                code = u < (packed & 0xFFFF) ? 3 : u < (packed >> 16) ? 2 : 0;
            }
            if (pair.m == 0) {
                writer.Put(code);
                e = Drop(errors, x);
                continue;
            }
            if (code != 0) {
                writer.Put(code);
                e = PassDown(errors, x, e);
                continue;
            }
        }
        const int32_t threshold = 256 * kSteps.step[u & 0xFF];
        if (pair.a + e >= threshold) {
            writer.Put(diffusedDot);
            e = dotSpread[level](errors, x, pair.m + e - 65535);
        } else {
            writer.Put(0);
            e = noDotSpread[level](errors, x, pair.m + e);
        }
    }
    writer.Finish();
}

}  // namespace

void Ht0PrepareErrorLine(Ht0Object* object, int32_t lineNumber, int32_t startPixel, int32_t pixelCount) {
    auto* entries = static_cast<int32_t*>(object->buffers[kHt0BufErrorLine].address);
    const int32_t total = object->param.lineCapacity + 2 * kHt0ErrorMargin;
    auto clear = [&](int32_t from, int32_t to) {  // pixel positions, end exclusive
        from = std::clamp(from + kHt0ErrorMargin, 0, total);
        to = std::clamp(to + kHt0ErrorMargin, 0, total);
        if (to > from) memset(entries + from, 0, sizeof(int32_t) * static_cast<size_t>(to - from));
    };
    if (lineNumber == object->previousLine) {
        clear(object->previousEnd, startPixel);
    } else if (lineNumber == object->previousLine + 1) {
        clear(-kHt0ErrorMargin, startPixel);
        clear(object->previousEnd, total);
    } else {
        clear(-kHt0ErrorMargin, total);
    }
    object->previousLine = lineNumber;
    object->previousEnd = startPixel + pixelCount;
}

void Ht0Line1Bit(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kOneBit>(object, line, kK1Bit, 1);
}
void Ht0Line1Bit2x1(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kOneBit>(object, line, kK1Bit2x1, 1);
}
void Ht0Line2Bit2x1(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kLargeOnly>(object, line, kK1Bit2x1, 2);
}
void Ht0Line2Bit4x1(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kLargeOnly>(object, line, kK2Bit4x1, 2);
}
void Ht0Line2Bit2880(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kLargeOnly>(object, line, kK2Bit2880, 2);
}
void Ht0Line2BitSingle(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kLargeAndMedium>(object, line, kK2BitSingle, 1);
}
void Ht0Line2BitSingle1x2(Ht0Object* object, const Ht0LineArgs& line) {
    RunLine<DotPlan::kLargeAndMedium>(object, line, kK2BitSingle1x2, 1);
}

Ht0LineKernel Ht0SelectKernel(const Ht0Object& object) {
    const int32_t h = object.param.hRes;
    const int32_t v = object.param.vRes;
    if (object.param.outputBits == 1) return h == 2 * v ? Ht0Line1Bit2x1 : Ht0Line1Bit;
    if (object.param.outputBits != 2) return nullptr;
    if (object.dotSizeMode == 1) return 2 * h == v ? Ht0Line2BitSingle1x2 : Ht0Line2BitSingle;
    if (object.dotSizeMode != 3) return nullptr;
    if (h == 2880 && v == 1440) return Ht0Line2Bit2880;
    if (h == 2 * v) return Ht0Line2Bit2x1;
    if (h == 4 * v) return Ht0Line2Bit4x1;
    return nullptr;
}

int32_t Ht0Halftone(Ht0Object* object, const HalftoneBand& band) {
    if (!object || object->kind != kHt0KindUsable) return kHtBadArgument;
    const int32_t width = object->param.lineCapacity;
    if (band.startPixel < 0 || band.pixelCount < 0 || band.startPixel > width - band.pixelCount) {
        return kHtBandOutOfRange;
    }
    if (band.reserved1 != 0) return kHtReservedBandArg;
    if (object->param.inkSetType != 0) return kHtBadArgument;
    const Ht0LineKernel kernel = Ht0SelectKernel(*object);
    if (!kernel) return kHtNoLineKernel;
    // A band before the level tables were read has no tables to halftone with.
    if (!object->tablesBuilt || !object->buffers[kHt0BufErrorLine].address) return kHtBadArgument;
    const int32_t offsets = object->param.outputBits == 1 ? 8 : 4;
    if (band.bitOffset < 0 || band.bitOffset >= offsets || band.lineCount < 0) return kHtBadArgument;
    if (band.lineCount > 0 && (!band.input || !band.output)) return kHtBadArgument;
    for (int32_t i = 0; i < band.lineCount; ++i) {
        if (!band.input[i] || !band.output[i]) return kHtBadArgument;
        kernel(object, {band.input[i], band.output[i], band.bitOffset, band.pixelCount, band.startPixel,
                        band.lineNumber + i});
    }
    return kHtOk;
}
