// The selection-table parser. The text is read in place: lines and fields are (start, length) views,
// and the rows are walked twice (once to find the dictionaries behind them, once to match).

#include "fe_engine/select_table.h"

#include <cstring>

#include "fe_engine/status.h"
#include "fe_engine/text.h"

namespace familye {

namespace {

constexpr int32_t kMaxFields = 128;
// The Halftone column and the six after it, which RowMatches compares with the key.
constexpr int32_t kKeyColumns = 7;
constexpr int32_t kMinVersion = 500;
constexpr int32_t kHalftoneKinds = 12;
constexpr int32_t kDerivedTypes = 24;

struct Field {
    const char* start = nullptr;
    size_t length = 0;
};

struct Line {
    Field fields[kMaxFields];
    int32_t count = 0;
    bool overflow = false;

    // A position outside the line gives an empty field, so short rows need no separate checks:
    // Equals fails on it and Number makes it 0.
    Field At(int32_t i) const { return i >= 0 && i < count ? fields[i] : Field{}; }
};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0' || c == 0x1A;
}

bool IsFieldEnd(char c) {
    return c == '\t' || c == ' ' || c == '@' || IsLineEnd(c);
}

// Two empty fields do not count as equal, so a name missing from a dictionary cannot match a blank
// place in a row.
bool Equals(Field field, const Field& name) {
    return field.length == name.length && field.length > 0 &&
           std::memcmp(field.start, name.start, field.length) == 0;
}

int32_t Number(Field field) {
    return field.start ? ParseDecimal(field.start, field.length) : 0;
}

class Text {
public:
    Text(const uint8_t* data, size_t length)
        : pos_(reinterpret_cast<const char*>(data)), end_(pos_ + length) {}

    // A NUL or 0x1A byte ends the text early. NextLine stops at such a byte without passing it, so
    // the end stays visible to later calls.
    bool AtEnd() const { return pos_ >= end_ || *pos_ == '\0' || *pos_ == 0x1A; }
    const char* Position() const { return pos_; }
    void Seek(const char* pos) { pos_ = pos; }

    // Past the end of the current physical line and the run of CR and LF after it.
    void NextLine() {
        while (pos_ < end_ && !IsLineEnd(*pos_)) ++pos_;
        while (pos_ < end_ && (*pos_ == '\r' || *pos_ == '\n')) ++pos_;
    }

    // One logical line: a physical line and the lines its '@' marks continue into.
    void ReadLine(Line* line) {
        // The rest of a physical line after '@' is dropped: "a b@ note", a line break and "c" read
        // as the three fields a, b and c. Fields beyond kMaxFields are passed over and flagged,
        // not stored.
        line->count = 0;
        line->overflow = false;
        while (pos_ < end_) {
            while (pos_ < end_ && (*pos_ == ' ' || *pos_ == '\t')) ++pos_;
            if (pos_ >= end_ || IsLineEnd(*pos_)) break;
            if (*pos_ == '@') {
                NextLine();
                continue;
            }
            const char* start = pos_;
            while (pos_ < end_ && !IsFieldEnd(*pos_)) ++pos_;
            if (line->count < kMaxFields) {
                line->fields[line->count++] = Field{start, static_cast<size_t>(pos_ - start)};
            } else {
                line->overflow = true;
            }
            if (pos_ < end_ && *pos_ == '@') NextLine();
        }
        // Swallows the whole run of line breaks, so blank lines after this one do not show up as
        // empty rows.
        NextLine();
    }

    // The first "//" of the text: its position past the marks, or false.
    bool FindVersionMark() {
        for (; pos_ + 1 < end_; ++pos_) {
            if (pos_[0] == '/' && pos_[1] == '/') {
                pos_ += 2;
                return true;
            }
        }
        return false;
    }

private:
    const char* pos_;
    const char* end_;
};

// Header positions of the columns, -1 for one that is absent.
struct Columns {
    int32_t outBit = -1, inkSet = -1;
    int32_t kvd = -1, bKvd = -1, cKvd = -1, mKvd = -1;
    int32_t upper = -1, lower = -1, left = -1, right = -1;
    int32_t srcProf = -1, htId = -1;
    int32_t dither = -1, extbl = -1, vinfo = -1, tmp = -1;
    int32_t halftone = -1;
};

// Returns the first field with exactly this name. The alternate spelling is tried only when the
// whole line lacks the first one.
int32_t Find(const Line& line, const char* name, const char* alternate = nullptr) {
    const Field wanted{name, std::strlen(name)};
    for (int32_t i = 0; i < line.count; ++i) {
        if (Equals(line.fields[i], wanted)) return i;
    }
    return alternate ? Find(line, alternate) : -1;
}

// Finds the columns and checks their neighbours. The adjacency matters because ReadRow walks a row
// in a fixed order and uses most positions just to learn which groups are present.
bool ResolveColumns(const Line& line, Columns* c) {
    if (line.overflow) return false;
    c->outBit = Find(line, "OUT_BIT");
    c->inkSet = Find(line, "ink_set");
    c->kvd = Find(line, "KVD-ID", "KVD_ID");
    c->bKvd = Find(line, "bKVD-ID", "bKVD_ID");
    c->cKvd = Find(line, "cKVD-ID", "cKVD_ID");
    c->mKvd = Find(line, "mKVD-ID", "mKVD_ID");
    c->upper = Find(line, "upper");
    c->lower = Find(line, "lower");
    c->left = Find(line, "left");
    c->right = Find(line, "right");
    c->srcProf = Find(line, "srcProf-ID");
    c->htId = Find(line, "HT-ID");
    c->dither = Find(line, "yosk_dither");
    c->extbl = Find(line, "yosk_extbl");
    c->vinfo = Find(line, "yosk_vinfo");
    c->tmp = Find(line, "yosk_tmp");
    c->halftone = Find(line, "Halftone");

    if (c->inkSet >= 0 && (c->outBit < 0 || c->inkSet != c->outBit + 1)) return false;
    // The four margin columns must stand together right after OUT_BIT or ink_set, and they require
    // the KVD pair. Without them, either the KVD pair or the cKVD and mKVD pair will do.
    if (c->upper > 0) {
        if (c->lower != c->upper + 1 || c->left != c->upper + 2 || c->right != c->upper + 3) return false;
        const bool placed = (c->outBit >= 0 && c->upper == c->outBit + 1) ||
                            (c->inkSet >= 0 && c->upper == c->inkSet + 1);
        if (!placed || c->kvd < 0 || c->bKvd != c->kvd + 1) return false;
    } else if (c->kvd >= 0 || c->bKvd >= 0) {
        if (c->kvd < 0 || c->bKvd != c->kvd + 1) return false;
    } else if (c->cKvd < 0 || c->mKvd != c->cKvd + 1) {
        return false;
    }
    if (c->dither >= 0 && (c->extbl != c->dither + 1 || c->vinfo != c->dither + 2 || c->tmp != c->dither + 3 ||
                           c->htId != c->tmp + 1)) {
        return false;
    }
    // HtSelectParse looks at the field before Halftone, hence at least 1. The seven key columns
    // must also fit in a Line, so 121 is the highest position accepted.
    return c->halftone >= 1 && c->halftone + kKeyColumns <= kMaxFields;
}

struct Names {
    Field kind, mode, type;
};

// Looks up the names that the key's numbers stand for, reading consecutive lines for kind, mode
// and type. The names are views into the text and hold while its bytes do.
bool ReadDictionaries(Text& text, const HtSelectKey& key, Names* names) {
    if (key.halftoneKind < 0 || key.halftoneKind >= kHalftoneKinds || key.printModeValue < 0 ||
        key.derivedType < 0 || key.derivedType >= kDerivedTypes) {
        return false;
    }
    Line line;
    text.ReadLine(&line);
    names->kind = line.At(key.halftoneKind);
    text.ReadLine(&line);
    const Field first = line.At(0);
    if (first.length > 0 && first.start[0] == 'P') {
        names->mode = line.At(key.printModeValue);
    } else {
        // The first field is the mode value of field 1. If it is 3, mode value 5 is found at 1 + 5
        // - 3 = 3. The sum is done in 64 bits since both numbers may be large, and field 0 is
        // excluded as it holds the base.
        const int64_t at = 1 + static_cast<int64_t>(key.printModeValue) - Number(first);
        names->mode = at >= 1 && at < kMaxFields ? line.At(static_cast<int32_t>(at)) : Field{};
    }
    text.ReadLine(&line);
    names->type = line.At(key.derivedType);
    // For ink set 0 the type name comes from the start of the following line instead.
    if (key.inkSet == 0) {
        text.ReadLine(&line);
        names->type = line.At(0);
    }
    return true;
}

bool RowMatches(const Line& row, int32_t h, const Names& names, const HtSelectKey& key) {
    return Equals(row.At(h), names.kind) && Equals(row.At(h + 1), names.mode) && Number(row.At(h + 2)) == key.hRes &&
           Number(row.At(h + 3)) == key.vRes && Equals(row.At(h + 4), names.type) &&
           Number(row.At(h + 5)) == key.printModeId && Number(row.At(h + 6)) == key.outputBits;
}

// Reads the fields of a row in their fixed order.
class RowCursor {
public:
    explicit RowCursor(const Line& row) : row_(row) {}
    Field Next() { return row_.At(next_++); }
    int32_t NextNumber() { return Number(Next()); }
    void Skip(int32_t count) { next_ += count; }
    bool NextText(char (&out)[kSelectTextRoom]) {
        const Field field = Next();
        // Leaves room for the terminator; a text that does not fit is refused, not cut.
        if (field.length >= kSelectTextRoom) return false;
        std::memcpy(out, field.start ? field.start : "", field.length);
        out[field.length] = '\0';
        return true;
    }

private:
    const Line& row_;
    int32_t next_ = 0;
};

// Takes a matched row apart by order, stepping over optional groups the header lacks. With the KVD
// pair but no srcProf, dither or ink_set columns, inkIdResource is field 5, htId field 7, the key
// fields 8 to 14 and secondName field 24.
int32_t ReadRow(const Line& line, const Columns& c, const HtSelectKey& key, HtSelectRow* row) {
    *row = HtSelectRow{};
    RowCursor cursor(line);
    row->mainResource = cursor.NextNumber();
    cursor.Skip(2);
    row->fourthField = cursor.NextNumber();
    row->srcProfId = c.srcProf >= 0 ? cursor.NextNumber() : -1;
    row->pipelineValue = cursor.NextNumber();
    if (c.kvd >= 0) {
        row->inkIdResource = cursor.NextNumber();
        cursor.Skip(1);
    } else {
        const int32_t first = cursor.NextNumber();
        const int32_t second = cursor.NextNumber();
        // With the cKVD and mKVD pair, a nonzero ink set uses the first number and ink set 0 the
        // second.
        row->inkIdResource = key.inkSet != 0 ? first : second;
    }
    row->dither = row->extraTable = row->vinfo = row->tmp = -1;
    if (c.dither >= 0) {
        row->dither = cursor.NextNumber();
        row->extraTable = cursor.NextNumber();
        row->vinfo = cursor.NextNumber();
        row->tmp = cursor.NextNumber();
    }
    row->htId = cursor.NextNumber();
    if (row->htId == 0) row->htId = -1;
    cursor.Skip(kKeyColumns);
    if (c.inkSet >= 0 && !cursor.NextText(row->inkText)) return kFeBadSelectTable;
    if (c.kvd >= 0) cursor.Skip(4);
    cursor.Skip(5);
    if (!cursor.NextText(row->secondName)) return kFeBadSelectTable;
    // A table without a srcProf column passes the last condition through the default of -1 set
    // above.
    const bool accepted = row->mainResource != 0 && row->fourthField == -1 && row->srcProfId == -1;
    return accepted ? kFeOk : kFeNoMatch;
}

}  // namespace

// Expects a version after "//", one line to skip, the header, the rows, a line starting with '/',
// and then the dictionaries. Since these follow the rows, the first walk just finds them and the
// second, from rowsStart, does the matching.
int32_t HtSelectParse(const uint8_t* data, size_t length, const HtSelectKey& key, HtSelectRow* row) {
    if (!data || !row) return kFeMissing;
    Text text(data, length);
    if (!text.FindVersionMark() || text.AtEnd() || *text.Position() <= '2') return kFeBadSelectTable;
    Line line;
    const char* versionAt = text.Position();
    text.ReadLine(&line);
    // ReadLine skips blanks, so comparing the start rejects a version that does not directly
    // follow the mark.
    if (line.count == 0 || line.fields[0].start != versionAt || Number(line.fields[0]) < kMinVersion) {
        return kFeBadSelectTable;
    }
    text.NextLine();
    Line header;
    text.ReadLine(&header);
    Columns columns;
    if (!ResolveColumns(header, &columns)) return kFeBadSelectTable;

    const char* rowsStart = text.Position();
    while (!text.AtEnd() && *text.Position() != '/') text.ReadLine(&line);
    if (text.AtEnd()) return kFeBadSelectTable;
    text.NextLine();
    Names names;
    if (!ReadDictionaries(text, key, &names)) return kFeBadSelectTable;

    text.Seek(rowsStart);
    // Needs no end test: the first walk began at the same place, took the same steps and stopped
    // at a '/'.
    while (*text.Position() != '/') {
        text.ReadLine(&line);
        if (line.overflow || line.At(columns.halftone - 1).length == 0) return kFeBadSelectTable;
        // The first matching row decides. If ReadRow turns it down, later rows are not tried.
        if (RowMatches(line, columns.halftone, names, key)) return ReadRow(line, columns, key, row);
    }
    return kFeNoMatch;
}

// Parses resource 0 into a row that the caller then owns in the pool. The row's texts are copies,
// so it stays usable after the reader is released.
HtSelectRow* HtSelectLookup(EnginePool* pool, EngineResource* reader, const HtSelectKey& key, int32_t* err) {
    int32_t status = kFeOk;
    HtSelectRow* row = EnginePoolNewArray<HtSelectRow>(pool, 1, &status);
    ResourceBytes table{};
    if (row) status = EngineResourceLoad(reader, 0, &table);
    if (status == kFeOk) status = HtSelectParse(table.data, table.size, key, row);
    if (reader && row) EngineResourceRelease(reader);
    if (err) *err = status;
    if (status == kFeOk) return row;
    EnginePoolFree(pool, row);
    return nullptr;
}

}  // namespace familye
