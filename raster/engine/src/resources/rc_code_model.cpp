// The adaptive Huffman code of packed resource blocks: a canonical code rebuilt from symbol counts.

#include <cstring>
#include <utility>

#include "engine/rc_unpack.h"

namespace {
constexpr int32_t kEmptyWeight = 0x7fff;
constexpr int32_t kMaxDepth = kRcSymbolCount + 1;
}  // namespace

void RcBuildCodeTable(RcCodeModel* model, int32_t symbolCount) {
    int32_t* counts = model->counts;
    for (int32_t i = 0; i < symbolCount; ++i) model->sorted[i] = static_cast<uint16_t>(i);

    // Falling order; equal counts keep their order.
    for (int32_t gap = symbolCount / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < symbolCount; ++i) {
            for (int32_t j = i - gap; j >= 0 && counts[j] < counts[j + gap]; j -= gap) {
                std::swap(counts[j], counts[j + gap]);
                std::swap(model->sorted[j], model->sorted[j + gap]);
            }
        }
    }

    // Two queues: leaves from the end of the sorted array, internal nodes in the order made. A node
    // is taken only when strictly lighter, so ties go to the leaf. Children >= symbolCount are nodes.
    int32_t nextLeaf = symbolCount - 1;
    int32_t nodeHead = 0;
    const int32_t nodeCount = symbolCount - 1;
    for (int32_t n = 0; n < nodeCount; ++n) {
        int32_t weight = 0;
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t nodeWeight = nodeHead < n ? model->nodes[nodeHead][2] : kEmptyWeight;
            const int32_t leafWeight = nextLeaf >= 0 ? counts[nextLeaf] : kEmptyWeight;
            if (nodeWeight < leafWeight) {
                model->nodes[n][c] = symbolCount + nodeHead++;
                weight += nodeWeight;
            } else {
                model->nodes[n][c] = nextLeaf--;
                weight += leafWeight;
            }
        }
        model->nodes[n][2] = weight;
    }

    // Number of codes of each length, from the leaf depths.
    int32_t bits[kMaxDepth + 1] = {};
    int32_t stackNode[kRcSymbolCount];
    int32_t stackDepth[kRcSymbolCount];
    int32_t top = 0;
    stackNode[top] = nodeCount - 1;
    stackDepth[top++] = 0;
    int32_t longest = 0;
    while (top > 0) {
        --top;
        const int32_t node = stackNode[top];
        const int32_t depth = stackDepth[top] + 1;
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t child = model->nodes[node][c];
            if (child < symbolCount) {
                ++bits[depth];
                if (depth > longest) longest = depth;
            } else {
                stackNode[top] = child - symbolCount;
                stackDepth[top++] = depth;
            }
        }
    }

    // Limit the lengths to 12 bits, as JPEG adjusts its code sizes.
    for (int32_t i = longest; i > kRcCodeBits; --i) {
        while (bits[i] > 0) {
            int32_t j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }

    // Canonical codes in sorted order, lengths rising.
    int32_t length = 0;
    int32_t code = 0;
    for (int32_t i = 0; i < symbolCount; ++i) {
        while (length < kRcCodeBits && bits[length] == 0) {
            ++length;
            code <<= 1;
        }
        const int32_t symbol = model->sorted[i];
        model->lengths[symbol] = static_cast<uint8_t>(length);
        model->codes[symbol] = static_cast<uint16_t>(code);
        const int32_t first = code << (kRcCodeBits - length);
        const int32_t last = (code + 1) << (kRcCodeBits - length);
        for (int32_t e = first; e < last && e < (1 << kRcCodeBits); ++e) {
            model->lookup[e] = static_cast<uint16_t>(symbol);
        }
        ++code;
        --bits[length];
    }

    for (int32_t i = 0; i < symbolCount; ++i) counts[i] = 1;
    model->total = symbolCount;
}

void RcResetModel(RcCodeModel* model) {
    memset(model->lookup, 0, sizeof model->lookup);
    memset(model->lengths, 0, sizeof model->lengths);
    model->total = 0;
    for (int32_t& count : model->counts) count = 1;
    RcBuildCodeTable(model, kRcSymbolCount);
    model->total = kRcStartTotal;
}

void RcCountSymbol(RcCodeModel* model, int32_t symbol) {
    ++model->counts[symbol];
    if (++model->total == kRcRebuildTotal) RcBuildCodeTable(model, kRcSymbolCount);
}
