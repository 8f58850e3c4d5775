// The per-level tables of method 0: thresholds of the ordered-dither dots, the share left to error
// diffusion, and the level pair {A, M} of each input byte, all taken along the colour table's grey
// axis and interpolated between its nodes.

#include <algorithm>

#include "engine/ht0_method.h"
#include "engine/status.h"

namespace {

// Turns the level records, threshold range and base thresholds gathered by the resource steps into
// lookup tables that the line kernels index by input byte. Two thresholds and a share are first
// worked out for each ink level. The nodes on the diagonal of the first colour table then pick ink
// levels through their black byte, and input bytes between two nodes get blended values. Results
// land in packedThresholds and the level-pair buffer; tablesBuilt is set last, and Ht0Halftone
// refuses bands until then.
constexpr int64_t kFull = 65535;

// The values of one grey-axis node.
struct NodeValues {
    int64_t first;   // T1
    int64_t second;  // T2
    int64_t share;   // S
    int64_t base;    // 256 x base threshold
};

int32_t BlackChannel(const CmTable& table) {
    for (int32_t c = 0; c < table.channelCount && c < kCmMaxChannels; ++c) {
        if (table.inkCodes[c] == 0) return c;
    }
    return -1;
}

}  // namespace

int32_t Ht0BuildKernelTables(Ht0Object* object) {
    const int32_t mode = object->dotSizeMode;
    if (mode < 1 || mode > 3) return kHtUnknownMethod;
    // Mode 1 reads the first level table, modes 2 and 3 the second, so the mode must be settled
    // before this call.
    const Ht0LevelRecord* levels = object->levelTables[mode == 1 ? 0 : 1];
    const int64_t range = object->thresholdRange;
    for (int32_t j = 0; j < 256; ++j) {
        const int64_t small = levels[j].small;
        const int64_t medium = levels[j].medium;
        const int64_t large = levels[j].large;
        // A level becomes a threshold on the matrix's own scale: range 16384 and large 13107 give
        // 3276. The cap matters because both thresholds are later packed into 16 bits each.
        object->firstThresholds[j] = static_cast<int32_t>(std::min(range * large / kFull, kFull));
        // In mode 3 the upper half must stay 0, because the large-only kernels compare the whole
        // packed word with the matrix value.
        object->secondThresholds[j] = mode == 3 ? 0 : static_cast<int32_t>(std::min(range * (medium + large) / kFull, kFull));
        // Once the medium and large dots take the whole level nothing is left to share out: full share.
        const int64_t rest = kFull - large - medium;
        int64_t share = 0;
        // Small dots are measured against the area the larger dots leave: small 16384 with rest
        // 32768 gives 32767.
        if (small != 0) share = rest <= 0 ? kFull : std::min(small * kFull / rest, kFull);
        object->shares[j] = static_cast<int32_t>(std::max<int64_t>(share, 0));
    }

    const CmTable& table = object->tables[0];
    const int32_t black = BlackChannel(table);
    const int32_t size = table.gridSizes[0];
    if (black < 0 || !table.grid || size < 2 || size > kCmMaxGridSize || table.gridSizes[1] != size ||
        table.gridSizes[2] != size || table.gridSizes[3] < 1) {
        return kHtBadData;
    }
    int16_t base[256];
    std::copy(object->baseThresholds, object->baseThresholds + 256, base);
    // Entry 0 is kept for a share of exactly 0. Shares 1 to 255 also shift down to index 0, so
    // that slot of the local copy takes entry 1.
    const int64_t keptZero = base[0];
    base[0] = base[1];

    auto node = [&](int32_t n) {
        const size_t diagonal = ((static_cast<size_t>(n) * size + n) * size + n) * table.gridSizes[3];
        const uint8_t k = table.grid[diagonal * table.channelCount + black];
        const int64_t share = object->shares[k];
        return NodeValues{object->firstThresholds[k], object->secondThresholds[k], share,
                          share == 0 ? keptZero * 256 : int64_t{base[share >> 8]} * 256};
    };

    if (object->buffers[kHt0BufLevelPairs].handle == MemHandle{}) {
        if (const int32_t status = HtAllocBuffer(&object->buffers[kHt0BufLevelPairs], 256 * sizeof(Ht0LevelPair), 1)) {
            return status;
        }
    }
    auto* pairs = static_cast<Ht0LevelPair*>(object->buffers[kHt0BufLevelPairs].address);
    auto store = [&](int32_t i, const NodeValues& v) {
        object->packedThresholds[i] = static_cast<uint32_t>(v.second) << 16 | static_cast<uint32_t>(v.first);
        pairs[i] = {static_cast<int32_t>(v.share - v.base), static_cast<int32_t>(v.share)};
    };

    const uint8_t* levelsOfAxis = table.breakpoints[0];
    // The axis must run from 0 to 255 and rise strictly, so that all 256 entries get written and
    // blend never divides by zero.
    if (levelsOfAxis[0] != 0 || levelsOfAxis[size - 1] != 255) return kHtBadData;
    NodeValues previous = node(0);
    store(0, previous);
    for (int32_t n = 1; n < size; ++n) {
        const int32_t from = levelsOfAxis[n - 1];
        const int32_t to = levelsOfAxis[n];
        if (to <= from) return kHtBadData;
        const NodeValues next = node(n);
        for (int32_t i = from + 1; i <= to; ++i) {
            auto blend = [&](int64_t a, int64_t b) { return (a * (to - i) + b * (i - from)) / (to - from); };
            store(i, {blend(previous.first, next.first), blend(previous.second, next.second),
                      blend(previous.share, next.share), blend(previous.base, next.base)});
        }
        previous = next;
    }
    object->tablesBuilt = 1;
    return kHtOk;
}
