#include "dither_matrix_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/le_fields.h"
#include "source_lines.h"

namespace {

constexpr int32_t kFullDot = 4080;
constexpr size_t kSampleOffset = 136;
constexpr uint8_t kSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
// Where the start-offset lists for 4, 6, 7 and 8 inks lie in a type-2 header.
constexpr size_t kStartLists[4][2] = {{32, 4}, {48, 6}, {72, 7}, {100, 8}};

bool PowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// The energy of clustering around every cell, kept up to date as dots come and go.
class EnergyField {
public:
    EnergyField(const DitherMatrixSource& s)
        : w_(s.columns), h_(s.rows), kernel_(Cells()), energy_(Cells(), 0.0) {
        for (int32_t dy = 0; dy < h_; ++dy) {
            for (int32_t dx = 0; dx < w_; ++dx) {
                const double x = std::min(dx, w_ - dx) * s.aspectX / s.aspectY;
                const double y = std::min(dy, h_ - dy);
                kernel_[dy * w_ + dx] = std::exp(-(x * x + y * y) / (2.0 * s.sigma * s.sigma));
            }
        }
    }
    size_t Cells() const { return static_cast<size_t>(w_) * h_; }
    void Toggle(size_t cell, double sign) {
        const int32_t cx = static_cast<int32_t>(cell % w_);
        const int32_t cy = static_cast<int32_t>(cell / w_);
        for (int32_t y = 0; y < h_; ++y) {
            const int32_t dy = (y - cy + h_) % h_;
            for (int32_t x = 0; x < w_; ++x)
                energy_[y * w_ + x] += sign * kernel_[dy * w_ + (x - cx + w_) % w_];
        }
    }
    // The dot with the highest energy (tightest cluster) or the empty cell with the lowest (void).
    size_t Extreme(const std::vector<uint8_t>& dots, bool cluster) const {
        size_t best = Cells();
        for (size_t i = 0; i < Cells(); ++i) {
            if (dots[i] != (cluster ? 1 : 0)) continue;
            if (best == Cells() || (cluster ? energy_[i] > energy_[best] : energy_[i] < energy_[best]))
                best = i;
        }
        return best;
    }

private:
    int32_t w_;
    int32_t h_;
    std::vector<double> kernel_;
    std::vector<double> energy_;
};

// The most that the even and the odd rows may differ in dots when n of the cells hold one: 1 % of the
// dots or of the holes, whichever are fewer, and never less than one cell.
int64_t RowImbalanceAllowed(int64_t n, int64_t cells) {
    return std::max<int64_t>(1, std::min(n, cells - n) / 100);
}

// Re-deals the ranks so that every level's dots fall on even and odd rows alike: the cells of each row
// parity keep their order, and the next rank goes to the cell that ranks first unless that would tip
// the balance past the allowed difference, when it goes to the other parity's next cell. Each such
// step swaps two neighbouring ranks between an even and an odd row.
void BalanceRowParity(std::vector<int32_t>* ranks, int32_t columns) {
    const int64_t cells = static_cast<int64_t>(ranks->size());
    std::vector<size_t> byRank(ranks->size());
    for (size_t cell = 0; cell < ranks->size(); ++cell) byRank[(*ranks)[cell]] = cell;
    std::vector<size_t> parity[2];
    for (size_t cell : byRank) parity[(cell / columns) % 2].push_back(cell);
    size_t next[2] = {0, 0};
    for (int64_t rank = 0; rank < cells; ++rank) {
        int take = 0;
        if (next[0] == parity[0].size()) {
            take = 1;
        } else if (next[1] < parity[1].size()) {
            take = (*ranks)[parity[1][next[1]]] < (*ranks)[parity[0][next[0]]] ? 1 : 0;
            const int64_t even = static_cast<int64_t>(next[0]) + (take == 0);
            const int64_t odd = static_cast<int64_t>(next[1]) + (take == 1);
            if (std::abs(even - odd) > RowImbalanceAllowed(rank + 1, cells)) take = 1 - take;
        }
        byRank[rank] = parity[take][next[take]++];
    }
    for (int64_t rank = 0; rank < cells; ++rank) (*ranks)[byRank[rank]] = static_cast<int32_t>(rank);
}

}  // namespace

bool ParseDitherMatrixSource(const std::string& text, DitherMatrixSource* source, std::string* error) {
    *source = DitherMatrixSource{};
    for (const SourceLine& line : SplitSourceLines(text)) {
        std::vector<double> v;
        for (size_t i = 1; i < line.words.size(); ++i) {
            double value = 0;
            if (!ParseNumber(line.words[i], &value)) {
                *error = "line " + std::to_string(line.number) + ": '" + line.words[i] + "' is not a number";
                return false;
            }
            v.push_back(value);
        }
        const std::string& key = line.words[0];
        if (key == "size" && v.size() == 2) {
            source->columns = static_cast<int32_t>(v[0]);
            source->rows = static_cast<int32_t>(v[1]);
        } else if (key == "aspect" && v.size() == 2 && v[0] > 0 && v[1] > 0) {
            source->aspectX = v[0];
            source->aspectY = v[1];
        } else if (key == "sigma" && v.size() == 1 && v[0] > 0) {
            source->sigma = v[0];
        } else if (key == "seed" && v.size() == 1) {
            source->seed = static_cast<uint32_t>(v[0]);
        } else if (key == "start" && v.size() == 2 && source->starts.size() < 8) {
            source->starts.emplace_back(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]));
        } else {
            *error = "line " + std::to_string(line.number) + ": unknown or malformed statement '" + key + "'";
            return false;
        }
    }
    if (!PowerOfTwo(source->columns) || !PowerOfTwo(source->rows) || source->rows < 2 ||
        static_cast<int64_t>(source->columns) * source->rows > 65536) {
        *error = "the size must be powers of two, at least two rows, at most 65536 cells";
        return false;
    }
    return true;
}

std::vector<int32_t> MakeBlueNoiseRanks(const DitherMatrixSource& source) {
    EnergyField field(source);
    const size_t cells = field.Cells();
    std::vector<uint8_t> dots(cells, 0);
    std::mt19937 random(source.seed);
    size_t ones = 0;
    for (size_t i = 0; i < cells; ++i) {
        if (random() % 10 == 0) {
            dots[i] = 1;
            field.Toggle(i, 1.0);
            ++ones;
        }
    }
    // Relax: the tightest cluster moves to the largest void until it would move straight back.
    for (size_t guard = 0; guard < 4 * cells; ++guard) {
        const size_t cluster = field.Extreme(dots, true);
        dots[cluster] = 0;
        field.Toggle(cluster, -1.0);
        const size_t voidCell = field.Extreme(dots, false);
        dots[voidCell] = 1;
        field.Toggle(voidCell, 1.0);
        if (voidCell == cluster) break;
    }
    std::vector<int32_t> ranks(cells, 0);
    const std::vector<uint8_t> initial = dots;
    EnergyField removing = field;
    for (size_t rank = ones; rank-- > 0;) {
        const size_t cluster = removing.Extreme(dots, true);
        dots[cluster] = 0;
        removing.Toggle(cluster, -1.0);
        ranks[cluster] = static_cast<int32_t>(rank);
    }
    dots = initial;
    for (size_t rank = ones; rank < cells; ++rank) {
        const size_t voidCell = field.Extreme(dots, false);
        dots[voidCell] = 1;
        field.Toggle(voidCell, 1.0);
        ranks[voidCell] = static_cast<int32_t>(rank);
    }
    BalanceRowParity(&ranks, source.columns);
    return ranks;
}

std::vector<uint8_t> WriteThresholdMatrixLayout(const ThresholdMatrixLayout& layout) {
    const size_t cells = static_cast<size_t>(layout.columns) * layout.rows;
    std::vector<uint8_t> block(kSampleOffset + 2 * cells, 0);
    uint8_t* b = block.data();
    b[0] = 'O';
    b[1] = 'X';
    std::copy(kSignature, kSignature + 4, b + 4);
    b[8] = 3;
    b[9] = 2;  // header type 2: rows stored straight (the loader pairs them), start lists for 4 to 8 inks
    HtWriteLe16(b + 10, kSampleOffset);
    HtWriteLe16(b + 12, static_cast<uint16_t>(layout.columns));
    HtWriteLe16(b + 14, static_cast<uint16_t>(layout.rows));
    b[22] = 2;  // sample width
    b[24] = layout.screenByte;
    for (const auto& list : kStartLists) {
        for (size_t ink = 0; ink < list[1] && !layout.starts.empty(); ++ink) {
            const auto& start = layout.starts[ink % layout.starts.size()];
            HtWriteLe16(b + list[0] + 4 * ink, static_cast<uint16_t>(start.first));
            HtWriteLe16(b + list[0] + 4 * ink + 2, static_cast<uint16_t>(start.second));
        }
    }
    for (size_t cell = 0; cell < cells && cell < layout.samples.size(); ++cell)
        HtWriteLe16(b + kSampleOffset + 2 * cell, layout.samples[cell]);
    return block;
}

bool WriteDitherMatrixBlock(const DitherMatrixSource& source, std::vector<uint8_t>* block,
                            std::string* error) {
    if (source.starts.empty()) {
        *error = "no start offsets";
        return false;
    }
    const std::vector<int32_t> ranks = MakeBlueNoiseRanks(source);
    ThresholdMatrixLayout layout;
    layout.columns = source.columns;
    layout.rows = source.rows;
    layout.starts = source.starts;
    const int64_t cells = static_cast<int64_t>(source.columns) * source.rows;
    for (int64_t cell = 0; cell < cells; ++cell) {
        const int64_t threshold = (2 * static_cast<int64_t>(ranks[cell]) + 1) * kFullDot / (2 * cells);
        layout.samples.push_back(static_cast<uint16_t>(threshold));
    }
    *block = WriteThresholdMatrixLayout(layout);
    return true;
}
