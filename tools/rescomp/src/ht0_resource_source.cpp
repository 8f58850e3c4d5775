/*
 * Builds three small little-endian blocks, a number list, a threshold matrix and a fixed-size
 * record, and supplies the readers that fill their sources. The matrix has two ways in:
 * WriteHt0Matrix checks the source and then calls Ht0MatrixBlock, which can also be called
 * directly and accepts incomplete input. Both matrix layouts are known to Ht0MatrixBlock alone, so
 * a format change belongs there, with the limits in the checking function kept in step. Thresholds
 * travel as one flat list from the row reader to the block.
 */
#include "ht0_resource_source.h"

#include <algorithm>
#include <cstring>

#include "engine/le_fields.h"

namespace {

constexpr uint8_t kMatrixSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr uint8_t kLevelSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
constexpr size_t kNewMatrixHead = 32;
constexpr size_t kOldMatrixHead = 4;
// Leaves out the end marker: a full list is 16 words, 32 bytes.
constexpr size_t kMaxListNumbers = 15;

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

// A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 is 8. The sign test is needed
// because 0 would pass the bit test.
bool IsPowerOfTwo(int64_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace

bool WriteHt0ResourceList(const Ht0ResourceListSource& source, std::vector<uint8_t>* block,
                          std::string* error) {
    if (source.numbers.size() > kMaxListNumbers)
        return Fail(error, "a resource list holds at most 15 numbers");
    for (int16_t number : source.numbers) {
        // As a 16-bit word -1 equals the end marker, so it would cut the list short.
        if (number == -1) return Fail(error, "-1 ends the list and is not a resource number");
    }
    // An empty list is valid and gives just the two-byte marker.
    block->assign(2 * source.numbers.size() + 2, 0);
    for (size_t i = 0; i < source.numbers.size(); ++i)
        HtWriteLe16(block->data() + 2 * i, static_cast<uint16_t>(source.numbers[i]));
    HtWriteLe16(block->data() + 2 * source.numbers.size(), 0xFFFF);
    return true;
}

bool WriteHt0Matrix(const Ht0MatrixSource& source, std::vector<uint8_t>* block, std::string* error) {
    const bool newForm = source.newForm != 0;
    if (!IsPowerOfTwo(source.columns) || source.rows < 1) {
        return Fail(error, "a matrix needs a power-of-two column count and at least one row");
    }
    // The old form keeps each count in one byte.
    if (!newForm && (source.columns > 256 || source.rows > 256)) {
        return Fail(error, "the old form holds at most 256 columns and rows");
    }
    const size_t cells = static_cast<size_t>(source.columns) * source.rows;
    // Compares the total, because the row reader joins all rows into one list.
    if (source.thresholds.size() != cells) return Fail(error, "the rows must hold columns x rows thresholds");
    *block = Ht0MatrixBlock(source);
    return true;
}

std::vector<uint8_t> Ht0MatrixBlock(const Ht0MatrixSource& source) {
    const bool newForm = source.newForm != 0;
    // A negative row count is taken as 0, since callers may come here without the checks.
    const size_t cells = static_cast<size_t>(source.columns) * static_cast<size_t>(std::max(source.rows, 0));
    const size_t head = newForm ? kNewMatrixHead : kOldMatrixHead;
    // A 4 x 4 matrix takes 32 + 32 = 64 bytes in the new form and 4 + 32 = 36 in the old.
    std::vector<uint8_t> block(head + 2 * cells, 0);
    uint8_t* b = block.data();
    if (newForm) {
        memcpy(b + 4, kMatrixSignature, 4);
        HtWriteLe32(b + 16, source.range);
        HtWriteLe32(b + 20, static_cast<uint32_t>(source.columns));
        HtWriteLe32(b + 24, static_cast<uint32_t>(source.rows));
    } else {
        // 255 stands for 256.
        b[0] = static_cast<uint8_t>(source.columns == 256 ? 255 : source.columns);
        b[1] = static_cast<uint8_t>(source.rows == 256 ? 255 : source.rows);
    }
    // The second bound stops at the end of a short list, leaving the other cells 0; the first
    // ignores surplus values.
    for (size_t i = 0; i < cells && i < source.thresholds.size(); ++i)
        HtWriteLe16(b + head + 2 * i, source.thresholds[i]);
    return block;
}

// The record the engine takes: size 4, version 1, the next number, the level-table signature.
std::vector<uint8_t> WriteHt0ToneRecord(const Ht0ToneRecordSource& source) {
    std::vector<uint8_t> block(12, 0);
    HtWriteLe32(block.data(), 4);
    HtWriteLe16(block.data() + 4, 1);
    // The default next of -1 is stored as 0xFFFF.
    HtWriteLe16(block.data() + 6, static_cast<uint16_t>(source.next));
    memcpy(block.data() + 8, kLevelSignature, 4);
    return block;
}

Fields Ht0ResourceListFields(Ht0ResourceListSource* source) {
    Fields f;
    f.List("numbers", &source->numbers);
    return f;
}

Fields Ht0MatrixFields(Ht0MatrixSource* source) {
    Fields f;
    f.Custom("form", [source](const Values& values, std::string* error) {
        if (!Count(values, 1, error)) return false;
        if (values[0] != 0 && values[0] != 1) {
            *error = "form 0 (old) or 1 (new)";
            return false;
        }
        source->newForm = static_cast<int32_t>(values[0]);
        return true;
    });
    f.Custom("size", [source](const Values& values, std::string* error) {
        // Zero passes here and is refused later by WriteHt0Matrix.
        if (!Count(values, 2, error) || !Fits<uint16_t>(values[0], error) ||
            !Fits<uint16_t>(values[1], error))
            return false;
        source->columns = static_cast<int32_t>(values[0]);
        source->rows = static_cast<int32_t>(values[1]);
        return true;
    });
    f.Scalar("range", &source->range);
    // Appends in reading order, so statements must run from the top row down. If a value does not
    // fit, those before it on the same row have already been added.
    f.Custom("row", [source](const Values& values, std::string* error) {
        for (int64_t value : values) {
            if (!Fits<uint16_t>(value, error)) return false;
            source->thresholds.push_back(static_cast<uint16_t>(value));
        }
        return true;
    });
    return f;
}

Fields Ht0ToneRecordFields(Ht0ToneRecordSource* source) {
    Fields f;
    f.Scalar("next", &source->next);
    return f;
}
