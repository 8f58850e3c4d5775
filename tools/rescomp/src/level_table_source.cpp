/*
 * Parses a line-based description of level tables and lays it out as one binary block.
 * ParseLevelTableSource checks the shape of each statement and fills a LevelTableSource;
 * WriteLevelTableBlock then checks the description as a whole. It expands the sparse points of
 * each table into one row of amounts per level, checks that the rows fit the value width, and
 * hands them to the routine for the chosen form. Failures return false with a message, and by then
 * the output may already be partly filled, so it counts only after true.
 */
#include "level_table_source.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/le_fields.h"

namespace {

// The constant false lets a caller set the message and leave in one return statement, or use the
// call as the right side of an ||.
bool Fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

// The value of every level from the table's points, by linear interpolation rounded half up.
bool ExpandTable(const LevelTableSource::Table& table, int32_t levels,
                 std::vector<std::vector<int32_t>>* values, std::string* error) {
    const auto& points = table.points;
    if (points.empty() || points.front()[0] != 0 || points.back()[0] != levels - 1) {
        return Fail(error, "the levels of a table must run from 0 to " + std::to_string(levels - 1));
    }
    // Rows are indexed by level and sized by the amount count, the shape that CheckRange and the
    // form writers expect.
    values->assign(levels, std::vector<int32_t>(table.amounts, 0));
    for (size_t p = 0; p + 1 < points.size(); ++p) {
        const auto& from = points[p];
        const auto& to = points[p + 1];
        // A strict rise also keeps the divisor below from being zero.
        if (to[0] <= from[0]) return Fail(error, "the levels of a table must rise");
        // Both ends are included, so an inner point is computed by two segments. They agree, since
        // t is exactly 1 in the first and 0 in the second.
        for (int32_t level = from[0]; level <= to[0]; ++level) {
            // The cast forces a floating-point division; with integers every level short of the
            // end would give 0. With level 0 at 0 and level 2 at 5, level 1 has t = 0.5 and 2.5,
            // which floor(2.5 + 0.5) turns into 3.
            const double t = double(level - from[0]) / (to[0] - from[0]);
            for (int32_t k = 0; k < table.amounts; ++k) {
                (*values)[level][k] =
                    static_cast<int32_t>(std::floor(from[k + 1] + t * (to[k + 1] - from[k + 1]) + 0.5));
            }
        }
    }
    return true;
}

// Must run before the values are written, because PutValue narrows them with a plain cast and
// would drop high bits silently. Any width other than 8 is taken as 16, so the caller checks the
// width first.
bool CheckRange(const std::vector<std::vector<int32_t>>& values, int32_t bits, std::string* error) {
    const int32_t maximum = bits == 8 ? 255 : 65535;
    for (const auto& level : values) {
        for (int32_t v : level) {
            if (v < 0 || v > maximum)
                return Fail(error, "a value does not fit " + std::to_string(bits) + " bits");
        }
    }
    return true;
}

// The position is a byte offset, not a value index, so callers multiply by the width themselves.
void PutValue(std::vector<uint8_t>* block, size_t at, int32_t bits, int32_t value) {
    if (bits == 8) {
        (*block)[at] = static_cast<uint8_t>(value);
    } else {
        HtWriteLe16(block->data() + at, static_cast<uint16_t>(value));
    }
}

// Starts a block for the numbered forms, with the form number at offset 8. The block is
// zero-filled, and the writers rely on that for each gap and field they do not set. The size must
// be at least 12 bytes.
std::vector<uint8_t> Head(int32_t kind, size_t size) {
    std::vector<uint8_t> block(size, 0);
    const uint8_t signature[4] = {0xFB, 0x69, 0xF7, 0xDC};
    memcpy(block.data() + 4, signature, 4);
    HtWriteLe32(block.data() + 8, static_cast<uint32_t>(kind));
    return block;
}

// Level-major values from `at` on.
void PutLevelMajor(std::vector<uint8_t>* block, size_t at, const std::vector<std::vector<int32_t>>& values,
                   int32_t bits) {
    const size_t width = bits / 8;
    // The index runs on across levels, so amount k of level L lands at value L * amounts + k. With
    // three 16-bit amounts from offset 32, amount 1 of level 2 is value 7, at byte 46.
    size_t index = 0;
    for (const auto& level : values) {
        for (int32_t v : level) PutValue(block, at + width * index++, bits, v);
    }
}

// The stride is the distance between totals in bytes: 2 packs them, 4 leaves two untouched bytes
// after each.
void PutTotals(std::vector<uint8_t>* block, size_t at, const std::vector<int32_t>& totals, size_t stride) {
    for (size_t k = 0; k < totals.size(); ++k)
        HtWriteLe16(block->data() + at + stride * k, static_cast<uint16_t>(totals[k]));
}

}  // namespace

// The result is reset first, so nothing survives from an earlier parse. Statements about a table
// apply to the latest "table" statement, which makes their order significant.
bool ParseLevelTableSource(const std::string& text, LevelTableSource* source, std::string* error) {
    *source = LevelTableSource{};
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword;
        // Blank and comment-only lines are skipped but still counted, so the numbers in messages
        // match the text.
        if (!(words >> keyword)) continue;
        std::vector<int32_t> numbers;
        std::string word;
        std::string name;
        while (words >> word) {
            char* end = nullptr;
            // Base 10 only: "0x10" stops at the x and is refused as a number.
            const long value = strtol(word.c_str(), &end, 10);
            if (*end != '\0') {
                // Only "form" accepts a word that is not a number, and only one.
                if (keyword != "form" || !name.empty())
                    return Fail(error, "line " + std::to_string(number) + ": not a number: " + word);
                name = word;
                continue;
            }
            numbers.push_back(static_cast<int32_t>(value));
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        // Checks the number count and, through Fail, sets the message itself, so callers just
        // return false.
        auto want = [&](size_t count) {
            return numbers.size() == count ||
                   Fail(error, where + keyword + " takes " + std::to_string(count) + " number(s)");
        };
        // Fetched anew for each statement, since adding a table may move the vector's elements.
        LevelTableSource::Table* table = source->tables.empty() ? nullptr : &source->tables.back();
        if (keyword == "form") {
            // A numeric form is kept as text, so "form 2" becomes "2". No number or several
            // numbers leave the form empty, which WriteLevelTableBlock refuses as unknown.
            source->form = name.empty() && numbers.size() == 1 ? std::to_string(numbers[0]) : name;
        } else if (keyword == "levels") {
            if (!want(1)) return false;
            source->levels = numbers[0];
        } else if (keyword == "bits") {
            // Before the first table this sets the default width; afterwards it changes the
            // current table only. Forms 3 and 4 read the default, so their "bits" has to precede
            // the tables.
            if (!want(1)) return false;
            (table ? table->bits : source->bits) = numbers[0];
        } else if (keyword == "shift") {
            if (!want(1)) return false;
            source->shift = numbers[0];
        } else if (keyword == "maximum-form") {
            if (!want(1)) return false;
            source->maximumForm = numbers[0];
        } else if (keyword == "table") {
            source->tables.emplace_back();
            // Each table starts from the default width, not from that of the table before it.
            source->tables.back().bits = source->bits;
        } else if (keyword == "entry") {
            if (!want(2)) return false;
            source->entries.emplace_back(numbers[0], numbers[1]);
        } else if (keyword == "weights") {
            if (!want(3)) return false;
            source->weights = numbers;
        } else if (!table) {
            // Everything below changes the current table. An unknown keyword before the first
            // table ends up here too.
            return Fail(error, where + keyword + " before the first table");
        } else if (keyword == "amounts") {
            if (!want(1)) return false;
            if (numbers[0] < 1 || numbers[0] > 7) return Fail(error, where + "amounts must be 1 to 7");
            table->amounts = numbers[0];
        } else if (keyword == "columns") {
            if (!want(3)) return false;
            table->columns = numbers;
        } else if (keyword == "totals") {
            // The count comes from "amounts", which therefore has to precede "totals" and "at" in
            // each table.
            if (!want(static_cast<size_t>(table->amounts))) return false;
            table->totals = numbers;
        } else if (keyword == "at") {
            if (!want(static_cast<size_t>(table->amounts) + 1)) return false;
            table->points.push_back(numbers);
        } else {
            return Fail(error, where + "unknown statement " + keyword);
        }
    }
    return true;
}

namespace {

using Levels = std::vector<std::vector<int32_t>>;  // per level, the amounts

bool WriteHeaderless(const Levels& values, int32_t amounts, std::vector<uint8_t>* block, std::string* error) {
    if (amounts != 3) return Fail(error, "the headerless form holds three amounts");
    // 256 levels of three one-byte amounts make 768 bytes; the caller forces the level count to
    // 256 for this form.
    block->assign(768, 0);
    PutLevelMajor(block, 0, values, 8);
    // Checks the bytes just written: level 0 must be all zero and the first amount of level 1 at
    // most 20.
    if ((*block)[0] || (*block)[1] || (*block)[2] || (*block)[3] > 20) {
        return Fail(error, "the headerless form must start 0 0 0 and a fourth value of at most 20");
    }
    return true;
}

// Forms 0 and 3: one table, level-major, then 4 bytes and the totals.
void WriteOneTable(const LevelTableSource& source, int32_t kind, const Levels& values,
                   std::vector<uint8_t>* block) {
    const auto& table = source.tables[0];
    // Form 0 stores bytes whatever "bits" says, the same choice the caller made for its range
    // check.
    const int32_t bits = kind == 0 ? 8 : source.bits;
    // With 256 levels of four 16-bit amounts this is 2048 bytes, so the totals start at 32 + 2048
    // + 4 = 2084 and the block is 2092 bytes long.
    const size_t tableBytes = static_cast<size_t>(source.levels) * table.amounts * bits / 8;
    *block = Head(kind, 32 + tableBytes + 4 + 2 * table.amounts);
    HtWriteLe16(block->data() + 16, static_cast<uint16_t>(table.amounts));
    HtWriteLe16(block->data() + 18, static_cast<uint16_t>(source.levels));
    // In form 0 these three fields stay zero from Head.
    if (kind == 3) {
        HtWriteLe16(block->data() + 20, static_cast<uint16_t>(bits));
        HtWriteLe16(block->data() + 22, static_cast<uint16_t>(source.shift));
        HtWriteLe16(block->data() + 24, static_cast<uint16_t>(source.maximumForm));
    }
    PutLevelMajor(block, 32, values, bits);
    PutTotals(block, 32 + tableBytes + 4, table.totals, 2);
}

// Form 2: table 1 (every other ink) first, then table 0 (black).
bool WriteBlackAndOthers(const LevelTableSource& source, const std::vector<Levels>& values,
                         std::vector<uint8_t>* block, std::string* error) {
    const auto& black = source.tables[0];
    const auto& other = source.tables[1];
    if (other.amounts < black.amounts)
        return Fail(error, "table 1 needs at least as many amounts as table 0");
    // Each table has its own width here, so the two sizes are computed separately; the first also
    // gives the offset of the black table.
    const size_t otherBytes = static_cast<size_t>(source.levels) * other.amounts * other.bits / 8;
    const size_t blackBytes = static_cast<size_t>(source.levels) * black.amounts * black.bits / 8;
    *block = Head(2, 32 + otherBytes + blackBytes);
    (*block)[16] = static_cast<uint8_t>(other.amounts);
    (*block)[17] = static_cast<uint8_t>(black.amounts);
    HtWriteLe16(block->data() + 18, static_cast<uint16_t>(source.levels));
    (*block)[20] = static_cast<uint8_t>(other.bits / 8);
    (*block)[21] = static_cast<uint8_t>(black.bits / 8);
    // The rows are numbered as in the source, so table 1 is written before table 0.
    PutLevelMajor(block, 32, values[1], other.bits);
    PutLevelMajor(block, 32 + otherBytes, values[0], black.bits);
    return true;
}

// Form 4: the entries, then one area per table: 96 bytes of head (amount count at 8, totals from 32
// at 4-byte steps) and the values amount by amount.
bool WriteTablesByInk(const LevelTableSource& source, const std::vector<Levels>& values,
                      std::vector<uint8_t>* block, std::string* error) {
    const auto& entries = source.entries;
    if (source.tables.size() > 15 || entries.empty() || entries.size() > 16) {
        return Fail(error, "form 4 holds 1 to 15 tables and 1 to 16 entries");
    }
    // The reader numbers the tables in the order the entries first use them.
    int32_t nextTable = 0;
    // Each entry may reuse a table already seen or introduce the next one: 0, 1, 0, 2 passes,
    // while 0, 2 fails because table 1 was skipped.
    for (const auto& [ink, table] : entries) {
        if (ink < 0 || ink > 255 || table < 0 || table > nextTable) {
            return Fail(error, "entries must use the tables in order, starting with table 0");
        }
        if (table == nextTable) ++nextTable;
    }
    // This also refuses an entry that names a table past the last one, so the area lookup below
    // stays in range.
    if (nextTable != static_cast<int32_t>(source.tables.size())) {
        return Fail(error, "every table must be used by an entry");
    }
    const size_t width = source.bits / 8;
    std::vector<size_t> areas;
    size_t at = 48 + 8 * entries.size();
    // A dot table keeps its weights at fixed places behind the entries.
    constexpr size_t kWeights = 208;
    // Even 16 entries end at 48 + 128 = 176, short of the weights at 208. With weights the first
    // area starts at 224, however few entries there are.
    if (!source.weights.empty()) at = kWeights + 16;
    for (const auto& table : source.tables) {
        areas.push_back(at);
        at += 96 + static_cast<size_t>(source.levels) * table.amounts * width;
    }
    *block = Head(4, at);
    HtWriteLe16(block->data() + 18, static_cast<uint16_t>(source.levels));
    HtWriteLe16(block->data() + 20, static_cast<uint16_t>(source.bits));
    HtWriteLe16(block->data() + 22, static_cast<uint16_t>(source.shift));
    HtWriteLe16(block->data() + 24, static_cast<uint16_t>(source.maximumForm));
    HtWriteLe16(block->data() + 32, static_cast<uint16_t>(source.tables.size()));
    HtWriteLe16(block->data() + 34, static_cast<uint16_t>(entries.size()));
    for (size_t k = 0; k < source.weights.size(); ++k)
        HtWriteLe16(block->data() + kWeights + 4 * k, static_cast<uint16_t>(source.weights[k]));
    for (size_t i = 0; i < entries.size(); ++i) {
        (*block)[48 + 8 * i] = static_cast<uint8_t>(entries[i].first);
        // Each entry takes 8 bytes: the ink code first, and at +4 the offset of its table's area
        // from the start of the block. Entries sharing a table get the same offset.
        HtWriteLe32(block->data() + 48 + 8 * i + 4, static_cast<uint32_t>(areas[entries[i].second]));
    }
    for (size_t t = 0; t < source.tables.size(); ++t) {
        const auto& table = source.tables[t];
        HtWriteLe16(block->data() + areas[t] + 8, static_cast<uint16_t>(table.amounts));
        for (size_t k = 0; k < table.columns.size(); ++k)
            (*block)[areas[t] + 16 + k] = static_cast<uint8_t>(table.columns[k]);
        // At most seven totals at 4-byte steps end at 60, inside the 96-byte head of the area.
        PutTotals(block, areas[t] + 32, table.totals, 4);
        for (int32_t k = 0; k < table.amounts; ++k) {
            for (int32_t j = 0; j < source.levels; ++j) {
                // The amount is the outer index here, the reverse of PutLevelMajor. With 256
                // levels, amount 1 of level 3 is value 259.
                const size_t index = static_cast<size_t>(k) * source.levels + j;
                PutValue(block, areas[t] + 96 + width * index, source.bits, values[t][j][k]);
            }
        }
    }
    return true;
}

}  // namespace

bool WriteLevelTableBlock(const LevelTableSource& source, std::vector<uint8_t>* block, std::string* error) {
    const std::string& form = source.form;
    if (form != "headerless" && form != "0" && form != "2" && form != "3" && form != "4") {
        return Fail(error, "unknown form '" + form + "'");
    }
    if (!source.weights.empty() && form != "4") return Fail(error, "only form 4 holds dot-size weights");
    // A copy, so that the headerless form can override the level count without changing the
    // caller's description.
    LevelTableSource checked = source;
    if (form == "headerless") checked.levels = 256;
    if (checked.levels != 256 && checked.levels != 512) return Fail(error, "levels must be 256 or 512");
    // Form 4 accepts its own count here, and its writer applies the upper limit. The emptiness
    // test below still refuses a source without tables.
    const size_t wantTables = form == "2" ? 2 : form == "4" ? source.tables.size() : 1;
    if (source.tables.empty() || source.tables.size() != wantTables) {
        return Fail(error, "wrong number of tables for form " + form);
    }
    std::vector<Levels> values(source.tables.size());
    for (size_t t = 0; t < source.tables.size(); ++t) {
        const auto& table = source.tables[t];
        if (table.amounts == 0) return Fail(error, "a table without amounts");
        // The headerless form and form 2 store no totals, so only the others need one per amount.
        if (form != "headerless" && form != "2" &&
            table.totals.size() != static_cast<size_t>(table.amounts)) {
            return Fail(error, "a table without totals");
        }
        // This has to be the width the form's writer will use, or the range check would test the
        // wrong limit.
        const int32_t bits = form == "2" ? table.bits : form == "3" || form == "4" ? source.bits : 8;
        if (bits != 8 && bits != 16) return Fail(error, "bits must be 8 or 16");
        if (!ExpandTable(table, checked.levels, &values[t], error) || !CheckRange(values[t], bits, error)) {
            return false;
        }
    }
    if (form == "headerless") return WriteHeaderless(values[0], source.tables[0].amounts, block, error);
    if (form == "2") return WriteBlackAndOthers(checked, values, block, error);
    if (form == "4") return WriteTablesByInk(checked, values, block, error);
    // Returns nothing because the checks above already cover what forms 0 and 3 need.
    WriteOneTable(checked, form == "0" ? 0 : 3, values[0], block);
    return true;
}
