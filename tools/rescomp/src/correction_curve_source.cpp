/*
 * Turns a list of rising input levels and its output columns into one block of little-endian
 * 16-bit values. The field handlers see one statement at a time, so rules that span statements,
 * such as equal lengths, are left to the writer, which checks them all before it touches the
 * block.
 */
#include "correction_curve_source.h"

#include <cstring>

#include "engine/le_fields.h"

bool WriteCorrectionCurves(const CorrectionCurveSource& s, std::vector<uint8_t>* block, std::string* error) {
    const auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    if (s.inputs.empty() || s.inputs.size() > 0x7FFF) return fail("1 to 32767 input levels");
    for (size_t i = 1; i < s.inputs.size(); ++i)
        if (s.inputs[i] <= s.inputs[i - 1]) return fail("the input levels must rise");
    if (s.columns.empty()) return fail("no column");
    for (const auto& column : s.columns)
        if (column.size() != s.inputs.size()) return fail("every column needs one output an input level");
    // The header stores the number of levels but not of columns, which follows from the length: 3
    // levels and 2 columns give 6 + 6 + 12 = 24 bytes.
    block->assign(6, 0);
    memcpy(block->data(), "abwp", 4);
    HtWriteLe16(block->data() + 4, static_cast<uint16_t>(s.inputs.size()));
    const auto put = [block](uint16_t value) {
        block->push_back(static_cast<uint8_t>(value));
        block->push_back(static_cast<uint8_t>(value >> 8));
    };
    for (uint16_t x : s.inputs) put(x);
    for (const auto& column : s.columns)
        for (uint16_t y : column) put(y);
    return true;
}

Fields CorrectionCurveFields(CorrectionCurveSource* s) {
    Fields f;
    f.List("inputs", &s->inputs);
    f.Custom("column", [s](const Values& values, std::string* error) {
        std::vector<uint16_t> column;
        for (int64_t value : values) {
            if (!Fits<uint16_t>(value, error)) return false;
            column.push_back(static_cast<uint16_t>(value));
        }
        s->columns.push_back(std::move(column));
        return true;
    });
    return f;
}
