// The header table reader and the row selection.

#include "engine/header_table.h"

#include "text_reader.h"

namespace {

// A table with a 301st row fails as a whole; surplus rows are not dropped.
constexpr size_t kMaxRows = 300;
constexpr size_t kMaxListNames = 12;
constexpr size_t kMaxListName = 11;
constexpr size_t kMaxMediaNames = 256;
constexpr size_t kMaxMediaName = 49;
constexpr size_t kMaxRowName = 15;
constexpr size_t kMaxOffsets = 3;
// Columns between the known part of a row and its two closing values. Only Micro is kept; the
// others are read just to move past them.
constexpr int32_t kFurtherColumns = 9;

// The match is exact and the first one wins, so a name repeated later in the list never gives its
// own index. -1 means absent.
int32_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Either spelling of a level-table column, with a hyphen or an underscore before "ID".
int32_t ColumnOf(const std::vector<std::string>& columns, const std::string& stem) {
    const int32_t hyphen = IndexOf(columns, stem + "-ID");
    return hyphen >= 0 ? hyphen : IndexOf(columns, stem + "_ID");
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Reads the tokens of one line as a name list.
bool ReadNameList(CmTextReader& reader, size_t maxNames, size_t maxLength, std::vector<std::string>* names) {
    // An empty token counts as the end of the line, so an empty list is accepted. One name too
    // many, or one too long, fails the whole table.
    for (std::string token = reader.Token(); !token.empty(); token = reader.Token()) {
        if (names->size() == maxNames || token.size() > maxLength) return false;
        names->push_back(token);
    }
    reader.NextLine();
    return true;
}

// Turns one line into a row by taking tokens in a fixed sequence; the column names only tell which
// optional groups are present. The version and columns must be final before construction, because
// the constructor looks the columns up once. The table is held by reference and must outlive the
// reader.
class RowReader {
public:
    RowReader(CmTextReader& reader, const CmHeaderTable& table) : reader_(reader), table_(table) {
        const auto& columns = table.columns;
        kvdLayout_ = ColumnOf(columns, "KVD") >= 0;
        hasSourceProfile_ = IndexOf(columns, "srcProf-ID") >= 0;
        hasYosk_ = IndexOf(columns, "yosk_dither") >= 0;
        hasInkSet_ = IndexOf(columns, "ink_set") >= 0;
    }

    // The first token (the row number) has been read.
    bool Read(const std::string& first, CmHeaderRow* row) {
        // The row number was column 0, so from here index_ is the column of the next unread token.
        index_ = 1;
        row->rowNumber = CmTextNumber(first);
        // Tables below version 500 have no column line, and their rows go from the row number
        // straight to the HT-ID.
        if (table_.version < 500) return ReadShort(row);
        row->firstInputLut = Number();
        row->secondInputLut = Number();
        row->matrixBlock = Number();
        if (hasSourceProfile_) row->sourceProfile = Number();
        row->stageColumn = Number();
        // Two numbers are consumed in either layout, so the columns that follow stay in step.
        if (kvdLayout_) {
            row->kvdId = Number();
            row->bKvdId = Number();
        } else {
            row->cKvdId = Number();
            row->mKvdId = Number();
        }
        if (hasYosk_) {
            row->yoskDither = Number();
            row->yoskExtbl = Number();
            row->yoskVinfo = Number();
            row->yoskTmp = Number();
        }
        ReadCommon(row);
        row->outBit = Number();
        if (hasInkSet_ && !Name(kMaxRowName, &row->inkSet)) return false;
        if (kvdLayout_) {
            row->upper = Number();
            row->lower = Number();
            row->left = Number();
            row->right = Number();
        }
        for (int32_t i = 0; i < kFurtherColumns; ++i) {
            // The bound is tested first because the column list can be shorter than the sequence
            // read here. Micro may have up to 15 characters, the others up to the reader's own
            // token limit.
            const bool micro = index_ < table_.columns.size() && table_.columns[index_] == "Micro";
            std::string value;
            if (!Name(micro ? kMaxRowName : CmTextReader::kMaxToken, &value)) return false;
            if (micro) row->micro = value;
        }
        row->colourValue = Number();
        row->grayValue = Number();
        return true;
    }

private:
    bool ReadShort(CmHeaderRow* row) {
        ReadCommon(row);
        // Below version 300 the row has no such column and 1 is stored; CmLutSelectRow ignores the
        // value for those versions.
        row->outBit = table_.version >= 300 ? Number() : 1;
        return true;
    }

    // HT-ID, mode, media, resolutions, kind and sub-type, common to both layouts.
    void ReadCommon(CmHeaderRow* row) {
        row->htId = Number();
        if (row->htId == 0) row->htId = -1;
        row->modeName = Next();
        row->mediaName = Next();
        row->hRes = Number();
        row->vRes = Number();
        row->kindName = Next();
        row->cmSubType = Number();
    }

    // Every token after the row number must come through here, or index_ loses its column and
    // Micro is missed.
    std::string Next() {
        ++index_;
        return reader_.Token();
    }
    int32_t Number() { return CmTextNumber(Next()); }
    bool Name(size_t maxLength, std::string* value) {
        *value = Next();
        return value->size() <= maxLength;
    }

    CmTextReader& reader_;
    const CmHeaderTable& table_;
    bool kvdLayout_ = false;
    bool hasSourceProfile_ = false;
    bool hasYosk_ = false;
    bool hasInkSet_ = false;
    size_t index_ = 0;
};

bool ReadMediaList(CmTextReader& reader, CmHeaderTable* table) {
    std::string token = reader.Token();
    // A first token that does not start with "P" is the number of the first medium; otherwise it
    // is already a name and firstMedia keeps its default.
    if (!token.empty() && !StartsWith(token, "P")) {
        table->firstMedia = CmTextNumber(token);
        token = reader.Token();
    }
    for (; !token.empty(); token = reader.Token()) {
        if (table->mediaNames.size() == kMaxMediaNames || token.size() > kMaxMediaName) return false;
        table->mediaNames.push_back(token);
    }
    reader.NextLine();
    return true;
}

bool ReadDefaultKind(CmTextReader& reader, CmHeaderTable* table) {
    const std::string name = reader.Token();
    reader.NextLine();
    // This refusal comes before the version test, so it holds for every version. Below 301 the
    // name is otherwise ignored and defaultKind stays as it was.
    if (StartsWith(name, "CA")) return false;
    if (table->version < 301) return true;
    table->defaultKind = IndexOf(table->kindNames, name);
    return table->defaultKind >= 0;
}

bool ReadOffsetList(CmTextReader& reader, CmHeaderTable* table) {
    std::string token = reader.Token();
    // One comment line may stand before the count.
    if (StartsWith(token, "//")) {
        reader.NextLine();
        token = reader.Token();
    }
    const int32_t count = CmTextNumber(token);
    // The count may be 0 to 3. The line must then hold exactly that many numbers: a missing one
    // fails in the loop, an extra one after it.
    if (count < 0 || count > static_cast<int32_t>(kMaxOffsets)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string number = reader.Token();
        if (number.empty()) return false;
        table->offsets.push_back(CmTextNumber(number));
    }
    const bool extra = !reader.Token().empty();
    reader.NextLine();
    return !extra;
}

// Replaces names by list positions. An unknown mode, kind or medium becomes 0 and does not fail
// the table. Media are offset by firstMedia: with firstMedia 7, the second name in the list gets
// 8.
void NumberNames(CmHeaderTable* table) {
    for (CmHeaderRow& row : table->rows) {
        row.mode = IndexOf(table->modeNames, row.modeName);
        if (row.mode < 0) row.mode = 0;
        row.kind = IndexOf(table->kindNames, row.kindName);
        if (row.kind < 0) row.kind = 0;
        const int32_t media = IndexOf(table->mediaNames, row.mediaName);
        row.media = media < 0 ? 0 : table->firstMedia + media;
    }
}

bool ReadTable(CmTextReader& reader, CmHeaderTable* table) {
    if (!reader.SkipPastDoubleSlash()) return false;
    // A version line whose next byte is below '3' is taken as version 200 without reading a
    // number.
    table->version = reader.PeekByte() >= '3' ? CmTextNumber(reader.Token()) : 200;
    reader.NextLine();  // rest of the version line
    reader.NextLine();  // title line
    if (table->version >= 500) {
        for (std::string name = reader.Token(); !name.empty(); name = reader.Token())
            table->columns.push_back(name);
        reader.NextLine();
        // The columns are checked before any row is read, since RowReader relies on their order
        // without checking it.
        if (!CmLutReadColumnHeader(table->columns, table->version)) return false;
    }
    RowReader rows(reader, *table);
    for (;;) {
        // The rows must be closed by a line starting with "/"; text that ends before it is refused
        // as incomplete.
        if (reader.AtEnd()) return false;
        const std::string first = reader.Token();
        if (StartsWith(first, "/")) {
            reader.NextLine();
            break;
        }
        if (table->rows.size() == kMaxRows) return false;
        CmHeaderRow row;
        if (!rows.Read(first, &row)) return false;
        reader.NextLine();
        table->rows.push_back(row);
    }
    // The name lists follow the rows in the text, so rows keep their names until NumberNames runs
    // at the end. The kinds must be read before the default kind, which is looked up among them.
    if (!ReadNameList(reader, kMaxListNames, kMaxListName, &table->modeNames)) return false;
    if (!ReadMediaList(reader, table)) return false;
    if (!ReadNameList(reader, kMaxListNames, kMaxListName, &table->kindNames)) return false;
    if (!ReadDefaultKind(reader, table)) return false;
    if (table->version >= 401 && !ReadOffsetList(reader, table)) return false;
    NumberNames(table);
    return true;
}

}  // namespace

// Unsigned arithmetic lets an overlong number wrap instead of overflowing a signed one. An empty
// token gives 0; "-12" builds 12 and returns 0 - 12.
int32_t CmTextNumber(const std::string& token) {
    uint32_t value = 0;
    bool negative = false;
    for (const char c : token) {
        if (c == '-') {
            negative = true;
        } else {
            value = value * 10u + static_cast<uint32_t>(static_cast<uint8_t>(c) - '0');
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Checks that the optional columns stand where RowReader::Read takes them, and that the version is
// high enough for each. Column names outside these groups are not examined.
bool CmLutReadColumnHeader(const std::vector<std::string>& columns, int32_t version) {
    const int32_t outBit = IndexOf(columns, "OUT_BIT");
    const int32_t inkSet = IndexOf(columns, "ink_set");
    if (inkSet >= 0 && (outBit < 0 || inkSet != outBit + 1)) return false;

    const int32_t kvd = ColumnOf(columns, "KVD");
    const int32_t bKvd = ColumnOf(columns, "bKVD");
    if (version < 510 && (kvd >= 0 || bKvd >= 0)) return false;
    if (version >= 510) {
        // From version 510 one of two layouts is required: cKVD directly followed by mKVD, or KVD
        // directly followed by bKVD together with the four margin columns.
        if (kvd < 0 && bKvd < 0) {
            const int32_t cKvd = ColumnOf(columns, "cKVD");
            const int32_t mKvd = ColumnOf(columns, "mKVD");
            if (cKvd < 0 || mKvd != cKvd + 1) return false;
        } else {
            const int32_t upper = IndexOf(columns, "upper");
            if (kvd < 0 || bKvd != kvd + 1 || upper < 0) return false;
            if (IndexOf(columns, "lower") != upper + 1 || IndexOf(columns, "left") != upper + 2 ||
                IndexOf(columns, "right") != upper + 3) {
                return false;
            }
            // The margins follow OUT_BIT, or ink_set when that is present. With OUT_BIT at 14 and
            // ink_set at 15, upper must be 16 and right 19.
            const bool afterOutBit = outBit >= 0 && upper == outBit + 1;
            const bool afterInkSet = inkSet >= 0 && upper == inkSet + 1;
            if (!afterOutBit && !afterInkSet) return false;
        }
    }
    if (IndexOf(columns, "srcProf-ID") >= 0 && version < 520) return false;
    const int32_t yosk = IndexOf(columns, "yosk_dither");
    if (yosk >= 0) {
        // The four yosk columns must run straight into HT-ID, because the reader takes them just
        // before the common part.
        if (version < 521 || IndexOf(columns, "yosk_extbl") != yosk + 1 ||
            IndexOf(columns, "yosk_vinfo") != yosk + 2 || IndexOf(columns, "yosk_tmp") != yosk + 3 ||
            IndexOf(columns, "HT-ID") != yosk + 4) {
            return false;
        }
    }
    return true;
}

// The table is cleared first, so nothing survives from an earlier read. After a failure it may be
// partly filled and only the return value counts. Overlong is asked last, when all tokens have
// been read.
bool CmLutReadHeaderTable(const uint8_t* text, size_t length, CmHeaderTable* table) {
    *table = CmHeaderTable{};
    if (!text) return false;
    CmTextReader reader(text, length);
    return ReadTable(reader, table) && !reader.Overlong();
}

// When several rows match, the last one wins. If that row has number 0 the result is null, even if
// an earlier match had another number. The pointer refers into table.rows and is valid only while
// those rows stay unchanged.
const CmHeaderRow* CmLutSelectRow(const CmHeaderTable& table, const CmRowQuery& query) {
    const CmHeaderRow* selected = nullptr;
    for (const CmHeaderRow& row : table.rows) {
        const bool matches = row.mode == query.mode && row.kind == query.kind && row.media == query.media &&
                             row.cmSubType == query.cmSubType && row.hRes == query.hRes &&
                             row.vRes == query.vRes &&
                             (table.version < 300 || row.outBit == query.outputBits);
        if (matches) selected = &row;
    }
    return selected && selected->rowNumber != 0 ? selected : nullptr;
}
