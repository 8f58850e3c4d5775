/*
 * Writes three kinds of screen resource as little-endian binary blocks and supplies the field
 * lists that fill their descriptions. Each block opens with its total size, a signature and a
 * version, then a header of fixed offsets and the packed data. The field handlers check only the
 * count and range of numbers within one statement; the writers check what depends on several
 * statements, such as row lengths. A writer may fail after it has sized the block, so the content
 * counts only when it returns true.
 */
#include "fd_screen_source.h"

#include "engine/le_fields.h"

namespace {

constexpr uint32_t kScreenSignature = 0x1E0DCBE7;
constexpr uint32_t kPhaseSignature = 0xFF0DCBE7;
constexpr uint32_t kDotOrderSignature = 0xEA0DCBE7;

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

void Put32(std::vector<uint8_t>* block, size_t at, uint32_t value) {
    HtWriteLe32(block->data() + at, value);
}

// The order word of the position order: position p has rank p, three bits a position.
uint32_t PositionOrder(int32_t pixels) {
    // For 8 pixels the word is octal 76543210, or 0xFAC688, which fills 24 bits. A position above
    // 7 would no longer fit its three bits.
    uint32_t word = 0;
    for (int32_t p = 0; p < pixels; ++p) word |= static_cast<uint32_t>(p) << (3 * p);
    return word;
}

// Appends one row for each statement, of whatever length; the writers compare the lengths. The
// handler keeps the pointer, so the target must outlive it.
Handler Rows(std::vector<std::vector<int32_t>>* rows) {
    return [rows](const Values& values, std::string* error) {
        std::vector<int32_t> row;
        for (int64_t v : values) {
            if (!Fits<int32_t>(v, error)) return false;
            row.push_back(static_cast<int32_t>(v));
        }
        rows->push_back(row);
        return true;
    };
}

}  // namespace

bool WriteFdScreen(const FdScreenSource& s, std::vector<uint8_t>* block, std::string* error) {
    const int32_t n = s.subWidth * s.subHeight;
    if (s.version != 1 && s.version != 2) return Fail(error, "version 1 or 2");
    // A zero sub-cell side makes n zero and is caught before the remainders divide by it. The
    // limit of 16 lets position ranks 0 to 15 fit the four bits above each threshold.
    if (n <= 0 || n > 16 || s.width <= 0 || s.height <= 0 || s.width % s.subWidth != 0 ||
        s.height % s.subHeight != 0) {
        return Fail(error, "the cell must hold whole sub-cells of at most 16 pixels");
    }
    // A 16 x 8 cell with 4 x 2 sub-cells has 128 / 8 = 16 sub-cells and so needs 16 thresholds
    // statements.
    const int32_t subcells = s.width * s.height / n;
    if (static_cast<int32_t>(s.thresholds.size()) != subcells)
        return Fail(error, "one thresholds statement for each of the " + std::to_string(subcells) + " sub-cells");
    if (!s.order.empty() && static_cast<int32_t>(s.order.size()) != n) return Fail(error, "order needs N ranks");
    // The version 1 header has no place for these values, so anything but the defaults is refused
    // rather than lost.
    if (s.version == 1 && (s.total != 4080 || s.xShift != 0 || s.yShift != 0))
        return Fail(error, "total and shift need version 2");
    if (s.xShift > 0 && s.yShift > 0) return Fail(error, "at most one shift");
    const size_t head = s.version == 1 ? 36 : 64;
    block->assign(head + 2 * static_cast<size_t>(n) * subcells, 0);
    Put32(block, 0, static_cast<uint32_t>(block->size()));
    Put32(block, 4, kScreenSignature);
    Put32(block, 8, static_cast<uint32_t>(s.version));
    const uint32_t geometry[6] = {static_cast<uint32_t>(n),        static_cast<uint32_t>(s.subWidth),
                                  static_cast<uint32_t>(s.subHeight), static_cast<uint32_t>(subcells),
                                  static_cast<uint32_t>(s.width),  static_cast<uint32_t>(s.height)};
    // Version 2 stores the header size at offset 12, which moves the six geometry fields on to
    // 16-39 and puts the total at 40. In version 1 they take 12-35, and the data follows at 36.
    const size_t first = s.version == 1 ? 12 : 16;
    for (size_t i = 0; i < 6; ++i) Put32(block, first + 4 * i, geometry[i]);
    if (s.version == 2) {
        Put32(block, 12, static_cast<uint32_t>(head));
        Put32(block, 40, static_cast<uint32_t>(s.total));
        Put32(block, 52, static_cast<uint32_t>(s.xShift));
        Put32(block, 56, static_cast<uint32_t>(s.yShift));
    }
    for (int32_t c = 0; c < subcells; ++c) {
        const std::vector<int32_t>& row = s.thresholds[c];
        if (static_cast<int32_t>(row.size()) != n) return Fail(error, "a sub-cell has N thresholds");
        for (int32_t i = 0; i < n; ++i) {
            // Equal neighbours pass; only a fall is refused. The upper limit keeps a threshold
            // within the low 12 bits of its sample.
            if (row[i] < 0 || row[i] > 4095 || (i > 0 && row[i] < row[i - 1]))
                return Fail(error, "thresholds rise within 0-4095");
            const int32_t rank = s.order.empty() ? i : s.order[i];
            // Rank 3 with threshold 1000 (0x3E8) becomes 0x33E8.
            HtWriteLe16(block->data() + head + 2 * (static_cast<size_t>(c) * n + i),
                        static_cast<uint16_t>(rank << 12 | row[i]));
        }
    }
    return true;
}

bool WriteFdPhases(const FdPhaseSource& s, std::vector<uint8_t>* block, std::string* error) {
    // The header takes 20 bytes, a size repeated at offset 12, and each phase six more: four
    // phases make 44 bytes. An empty list still gives a valid header with count 0.
    block->assign(20 + 6 * s.entries.size(), 0);
    Put32(block, 0, static_cast<uint32_t>(block->size()));
    Put32(block, 4, kPhaseSignature);
    Put32(block, 8, 1);
    Put32(block, 12, 20);
    Put32(block, 16, static_cast<uint32_t>(s.entries.size()));
    for (size_t e = 0; e < s.entries.size(); ++e) {
        if (s.entries[e].size() != 6) return Fail(error, "a phase has six bytes");
        for (size_t i = 0; i < 6; ++i) {
            if (!Fits<uint8_t>(s.entries[e][i], error)) return false;
            (*block)[20 + 6 * e + i] = static_cast<uint8_t>(s.entries[e][i]);
        }
    }
    return true;
}

bool WriteFdDotOrder(const FdDotOrderSource& s, std::vector<uint8_t>* block, std::string* error) {
    const int32_t n = static_cast<int32_t>(s.extra.size());
    // Eight ranks of three bits fill the 24-bit order word exactly.
    if (n != 8) return Fail(error, "extra names the steps of eight ranks");
    int32_t sum = 0;
    for (int32_t e : s.extra) {
        if (e < 0 || e > 255) return Fail(error, "extra steps are bytes");
        sum += e;
    }
    if (s.subcells <= 0 || static_cast<int32_t>(s.words.size()) > s.subcells) return Fail(error, "subcells");
    // One order word for each dot count from 1 to N + E: extra steps that add up to 2 give 10
    // words, or 30 bytes a sub-cell.
    const size_t perCell = static_cast<size_t>(n + sum);
    block->assign(84 + 3 * perCell * s.subcells, 0);
    Put32(block, 0, static_cast<uint32_t>(block->size()));
    Put32(block, 4, kDotOrderSignature);
    Put32(block, 8, 1);
    Put32(block, 12, 84);
    Put32(block, 60, 3);
    for (int32_t i = 0; i < n; ++i) (*block)[64 + i] = static_cast<uint8_t>(s.extra[i]);
    Put32(block, 80, static_cast<uint32_t>(sum));
    for (int32_t c = 0; c < s.subcells; ++c) {
        // Statements fill the sub-cells from the first on; those past the last statement repeat
        // the position order for each dot count.
        const bool given = c < static_cast<int32_t>(s.words.size());
        if (given && s.words[c].size() != perCell) return Fail(error, "a sub-cell has N + E order words");
        for (size_t k = 0; k < perCell; ++k) {
            const uint32_t word = given ? s.words[c][k] : PositionOrder(n);
            if (word > 0xFFFFFF) return Fail(error, "order words have 24 bits");
            // The low byte goes first, so 0xFAC688 is stored as 88 C6 FA.
            for (int b = 0; b < 3; ++b) (*block)[84 + 3 * (c * perCell + k) + b] = static_cast<uint8_t>(word >> (8 * b));
        }
    }
    return true;
}

Fields FdScreenFields(FdScreenSource* s) {
    Fields f;
    f.Scalar("version", &s->version);
    f.Custom("subcell", [s](const Values& v, std::string* error) {
        // The 16-bit range keeps the product of the two sides within 32 bits when the writer
        // multiplies them.
        if (!Count(v, 2, error) || !Fits<int16_t>(v[0], error) || !Fits<int16_t>(v[1], error)) return false;
        s->subWidth = static_cast<int32_t>(v[0]), s->subHeight = static_cast<int32_t>(v[1]);
        return true;
    });
    f.Custom("cell", [s](const Values& v, std::string* error) {
        if (!Count(v, 2, error) || !Fits<int16_t>(v[0], error) || !Fits<int16_t>(v[1], error)) return false;
        s->width = static_cast<int32_t>(v[0]), s->height = static_cast<int32_t>(v[1]);
        return true;
    });
    f.Scalar("total", &s->total);
    f.Custom("shift", [s](const Values& v, std::string* error) {
        // The unsigned range refuses negative shifts, so the writer need only test for values
        // above zero.
        if (!Count(v, 2, error) || !Fits<uint16_t>(v[0], error) || !Fits<uint16_t>(v[1], error)) return false;
        s->xShift = static_cast<int32_t>(v[0]), s->yShift = static_cast<int32_t>(v[1]);
        return true;
    });
    f.List("order", &s->order);
    f.Custom("thresholds", Rows(&s->thresholds));
    return f;
}

Fields FdPhaseFields(FdPhaseSource* s) {
    Fields f;
    f.Custom("phase", Rows(&s->entries));
    return f;
}

Fields FdDotOrderFields(FdDotOrderSource* s) {
    Fields f;
    f.List("extra", &s->extra);
    f.Scalar("subcells", &s->subcells);
    // The range here is 32 bits; the writer applies the 24-bit limit and the word count, which
    // depends on the extra steps.
    f.Custom("words", [s](const Values& v, std::string* error) {
        std::vector<uint32_t> words;
        for (int64_t value : v) {
            if (!Fits<uint32_t>(value, error)) return false;
            words.push_back(static_cast<uint32_t>(value));
        }
        s->words.push_back(words);
        return true;
    });
    return f;
}
