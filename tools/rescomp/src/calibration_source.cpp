/*
 * Turns the two calibration sources, a header and a set of tables, into their little-endian
 * blocks. The Fields functions bind source statements to handlers that fill a source structure;
 * the Write functions then check that structure and lay it out. Statement order matters while
 * filling, because an entry goes to the latest inks record and a list or line to the latest table.
 * A failing step puts its message in error and returns false.
 */
#include "calibration_source.h"

#include <cmath>
#include <cstring>

#include "engine/le_fields.h"

namespace {

constexpr uint8_t kTablesSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
constexpr size_t kTablesDirectory = 32;
constexpr size_t kMaxTables = 32;
constexpr size_t kMaxNameLength = 15;
constexpr size_t kMaxMicroNames = 6;
constexpr int32_t kMaxEntryValue = 31;  // a grid column

// Returns false in every case, so a check can set its message and leave in one statement.
bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

// Both limits are allowed values. With limits 0 and 255, the word 256 gives the message "'256' is
// not a number from 0 to 255".
bool ParseWord(const std::string& word, int64_t low, int64_t high, int64_t* value, std::string* error) {
    if (ParseInteger(word, value) && *value >= low && *value <= high) return true;
    return Fail(error,
                "'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
}

// One record of the header: its length, its type and the bytes after them.
void PutRecord(std::vector<uint8_t>* block, uint8_t type, const std::vector<uint8_t>& body) {
    const size_t at = block->size();
    block->resize(at + 3);
    // The length counts its own two bytes and the type byte, so a body of 4 bytes is stored as 7
    // and an empty one as 3.
    HtWriteLe16(block->data() + at, static_cast<uint16_t>(3 + body.size()));
    (*block)[at + 2] = type;
    block->insert(block->end(), body.begin(), body.end());
}

// The closing zero marks the end of the name, so a name of the full 15 characters takes 16 bytes.
void PutName(std::vector<uint8_t>* body, const std::string& name) {
    body->insert(body->end(), name.begin(), name.end());
    body->push_back(0);
}

}  // namespace

// Lays out a 12-byte start, three fixed records, one record per ink set, the Micro names and an
// end record. Some checks come while records are being added, so after a failure the block may be
// partly filled and must not be used.
bool WriteCalibrationHeader(const CalibrationHeaderSource& s, std::vector<uint8_t>* block,
                            std::string* error) {
    if (s.micro.size() > kMaxMicroNames) return Fail(error, "at most six Micro names");
    if (s.signature.size() < 4 || s.signature.size() > 8) return Fail(error, "a signature of 4 to 8 characters");
    // The zeros also pad a signature shorter than 8 characters up to the version at byte 8.
    block->assign(12, 0);
    memcpy(block->data(), s.signature.data(), s.signature.size());
    HtWriteLe16(block->data() + 8, static_cast<uint16_t>(s.version));
    PutRecord(block, 0, {1, s.grid[0], s.grid[1], s.grid[2]});
    PutRecord(block, 1, {s.axes[0], s.axes[1], s.axes[2]});
    PutRecord(block, 2, {s.inputs[0], s.inputs[1], s.inputs[2]});
    int16_t records = 3;
    for (const auto& inks : s.inks) {
        if (inks.inkSet.size() > kMaxNameLength) return Fail(error, "an ink-set name over 15 characters");
        if (inks.valuesPerEntry != 1 && inks.valuesPerEntry != 2)
            return Fail(error, "one or two values an entry");
        std::vector<uint8_t> body = {inks.inkKind};
        PutName(&body, inks.inkSet);
        body.push_back(static_cast<uint8_t>(inks.entries.size()));
        body.push_back(inks.valuesPerEntry);
        for (const auto& entry : inks.entries) {
            // The loop includes the upper bound because the entry's first byte precedes its
            // values: two values an entry write three bytes. The check for 1 or 2 above keeps the
            // index within the array of three.
            for (uint8_t k = 0; k <= inks.valuesPerEntry; ++k) body.push_back(entry[k]);
        }
        PutRecord(block, 3, body);
        ++records;
    }
    // The body begins with the number of names, so two bytes are reserved before the names are
    // added.
    std::vector<uint8_t> names(2, 0);
    HtWriteLe16(names.data(), static_cast<uint16_t>(s.micro.size()));
    for (const auto& [name, selector] : s.micro) {
        if (name.size() > kMaxNameLength) return Fail(error, "a Micro name over 15 characters");
        PutName(&names, name);
        names.push_back(selector);
    }
    PutRecord(block, 4, names);
    PutRecord(block, 0xFF, {});
    // The count is written last, when the ink records are known. The 2 stands for the names and
    // the end record, so two ink sets give 3 + 2 + 2 = 7.
    HtWriteLe16(block->data() + 10, static_cast<uint16_t>(records + 2));
    return true;
}

// Writes a 32-byte header, a directory of 8 bytes per table and then the values the directory
// points to. A directory entry is the table's id and three offsets from the start of the block.
bool WriteCalibrationTables(const CalibrationTablesSource& s, std::vector<uint8_t>* block,
                            std::string* error) {
    if (s.form != 0 && s.form != 1) return Fail(error, "form 0 or 1");
    if (s.tables.empty() || s.tables.size() > kMaxTables) return Fail(error, "1 to 32 tables");
    // Form 0 stores 256 values per component and form 1 stores 4. A component that no statement
    // filled is still empty and is refused by the size check below.
    const size_t values = s.form == 0 ? 256 : 4;
    for (const auto& table : s.tables) {
        for (const auto& component : table.components) {
            if (component.size() != values)
                return Fail(error, "table " + std::to_string(table.id) + " lacks a component");
        }
    }
    block->assign(kTablesDirectory + 8 * s.tables.size(), 0);
    // This pointer holds only until the block grows, which is why the loop below fetches data()
    // again for each write.
    uint8_t* b = block->data();
    memcpy(b, kTablesSignature, 8);
    HtWriteLe16(b + 8, 1);     // version
    HtWriteLe16(b + 12, 255);  // input maximum; the minimum at 10 is 0
    HtWriteLe16(b + 14, 1);
    HtWriteLe16(b + 16, 2);
    b[18] = static_cast<uint8_t>(s.tables.size());
    b[19] = 3;
    b[20] = static_cast<uint8_t>(s.form);
    for (size_t t = 0; t < s.tables.size(); ++t) {
        HtWriteLe16(block->data() + kTablesDirectory + 8 * t, s.tables[t].id);
        for (size_t k = 0; k < 3; ++k) {
            // The component starts where the block ends at this moment. With one table of form 0
            // the offsets are 40, 552 and 1064.
            const size_t at = block->size();
            HtWriteLe16(block->data() + kTablesDirectory + 8 * t + 2 + 2 * k, static_cast<uint16_t>(at));
            block->resize(at + 2 * values);
            for (size_t v = 0; v < values; ++v)
                HtWriteLe16(block->data() + at + 2 * v, s.tables[t].components[k][v]);
        }
    }
    // Within the present limits the largest block is 32 + 8 x 32 + 32 x 3 x 512 = 49440 bytes. The
    // check matters if the number of tables or values is ever raised, since the offsets are cut to
    // 16 bits when written.
    if (block->size() > 0xFFFF) return Fail(error, "the tables reach beyond 16-bit offsets");
    return true;
}

// The handlers keep the pointer to the source structure, so the structure must outlive the
// returned fields.
Fields CalibrationHeaderFields(CalibrationHeaderSource* s) {
    Fields f;
    // Makes a handler for a statement of three byte values that writes straight into the given
    // array.
    const auto triple = [](std::array<uint8_t, 3>* field) {
        return [field](const Values& values, std::string* error) {
            if (!Count(values, 3, error)) return false;
            for (size_t k = 0; k < 3; ++k) {
                if (!Fits<uint8_t>(values[k], error)) return false;
                (*field)[k] = static_cast<uint8_t>(values[k]);
            }
            return true;
        };
    };
    f.Words("signature", [s](const std::vector<std::string>& words, std::string* error) {
        if (words.size() != 1) return Fail(error, "signature TEXT");
        s->signature = words[0];
        return true;
    });
    f.Scalar("version", &s->version);
    f.Custom("grid", triple(&s->grid));
    f.Custom("axes", triple(&s->axes));
    f.Custom("inputs", triple(&s->inputs));
    f.Words("inks", [s](const std::vector<std::string>& words, std::string* error) {
        if (words.size() != 2 && words.size() != 3) return Fail(error, "inks KIND VALUES [NAME]");
        int64_t kind = 0, values = 0;
        if (!ParseWord(words[0], 0, 255, &kind, error) || !ParseWord(words[1], 1, 2, &values, error))
            return false;
        CalibrationHeaderSource::InkRecord record;
        record.inkKind = static_cast<uint8_t>(kind);
        record.valuesPerEntry = static_cast<uint8_t>(values);
        // Without a third word the ink set keeps an empty name, which is written as a single zero
        // byte.
        if (words.size() == 3) record.inkSet = words[2];
        s->inks.push_back(record);
        return true;
    });
    f.Custom("entry", [s](const Values& values, std::string* error) {
        if (s->inks.empty()) return Fail(error, "an entry before its inks record");
        // A reference is needed here, as the entry has to land in the stored record and not in a
        // copy.
        auto& record = s->inks.back();
        if (!Count(values, 1u + record.valuesPerEntry, error) || !Fits<uint8_t>(values[0], error))
            return false;
        // The unused last place stays 0 when the record has one value an entry, and the writer
        // does not store it.
        std::array<uint8_t, 3> entry{static_cast<uint8_t>(values[0]), 0, 0};
        for (size_t k = 1; k < values.size(); ++k) {
            if (values[k] < 0 || values[k] > kMaxEntryValue) return Fail(error, "a grid column is 0 to 31");
            entry[k] = static_cast<uint8_t>(values[k]);
        }
        record.entries.push_back(entry);
        return true;
    });
    f.Words("micro", [s](const std::vector<std::string>& words, std::string* error) {
        int64_t selector = 0;
        if (words.size() != 2) return Fail(error, "micro NAME SELECTOR");
        if (!ParseWord(words[1], 0, 5, &selector, error)) return false;
        s->micro.emplace_back(words[0], static_cast<uint8_t>(selector));
        return true;
    });
    return f;
}

// A table statement opens a table, and the list and line statements after it fill its components.
// The form may be given before or after them, since the writer compares it with the component
// sizes at the end.
Fields CalibrationTablesFields(CalibrationTablesSource* s) {
    Fields f;
    f.Scalar("form", &s->form);
    f.Custom("table", [s](const Values& values, std::string* error) {
        if (!Count(values, 1, error) || !Fits<uint16_t>(values[0], error)) return false;
        s->tables.emplace_back();
        s->tables.back().id = static_cast<uint16_t>(values[0]);
        return true;
    });
    // The component a statement fills: its number in values[0] and an open table.
    const auto component = [s](const Values& values, std::string* error) -> std::vector<uint16_t>* {
        // The returned pointer leads into the last table and is used within one statement, because
        // a further table may move the stored ones.
        if (s->tables.empty()) {
            *error = "a component before its table";
            return nullptr;
        }
        if (values.empty() || values[0] < 0 || values[0] > 2) {
            *error = "the first value is the component, 0 to 2";
            return nullptr;
        }
        return &s->tables.back().components[static_cast<size_t>(values[0])];
    };
    // The helper is captured by value, as the local variable is gone by the time the handler runs.
    f.Custom("list", [component](const Values& values, std::string* error) {
        std::vector<uint16_t>* outputs = component(values, error);
        if (!outputs) return false;
        // A component number and at least two X Y pairs make 5 values, and the total is odd for
        // any number of pairs. The shortest form is "0 0 0 255 1000".
        if (values.size() < 5 || values.size() % 2 != 1 || values[1] != 0 || values[values.size() - 2] != 255)
            return Fail(error, "points X Y from X 0 to X 255");
        outputs->assign(256, 0);
        // Advances by one point, so the end of one segment is the start of the next and the shared
        // X gets the same value twice.
        for (size_t p = 1; p + 2 < values.size(); p += 2) {
            const int64_t x0 = values[p], y0 = values[p + 1], x1 = values[p + 2], y1 = values[p + 3];
            if (x1 <= x0 || !Fits<uint16_t>(y0, error) || !Fits<uint16_t>(y1, error))
                return Fail(error, "the X of the points must rise and Y fit 16 bits");
            for (int64_t x = x0; x <= x1; ++x) {
                // Linear interpolation with rounding to the nearest integer: between 0,0 and
                // 255,1000, X 100 gives 100000 / 255 = 392.16, stored as 392. The differences are
                // signed, so falling segments work too.
                const double y =
                    static_cast<double>(y0) + static_cast<double>((y1 - y0) * (x - x0)) / (x1 - x0);
                (*outputs)[static_cast<size_t>(x)] = static_cast<uint16_t>(std::lround(y));
            }
        }
        return true;
    });
    f.Custom("line", [component](const Values& values, std::string* error) {
        std::vector<uint16_t>* line = component(values, error);
        if (!line) return false;
        if (!Count(values, 5, error)) return false;
        // Clearing first lets a repeated statement for the same component replace the earlier four
        // values instead of adding to them.
        line->clear();
        for (size_t k = 1; k < 5; ++k) {
            if (!Fits<uint16_t>(values[k], error)) return false;
            line->push_back(static_cast<uint16_t>(values[k]));
        }
        return true;
    });
    return f;
}
