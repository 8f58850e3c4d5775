// The text-configured engine's header table: the version after the first "//", a column line, the
// rows, and after the next "//" line the halftone-mode, media and document-type name lists. The
// first row that matches the job (with a colour table above 0) is selected.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../resources/text_reader.h"
#include "engine/cm_ic.h"
#include "engine/header_table.h"
#include "engine/status.h"

namespace {

// Parses the header text into columns, rows and name lists, picks one row for the job and copies
// it into the engine. CmIcSelectHeaderRow does the parsing and matching without touching an
// engine; CmIcReadHeaderTableWith builds its keys from the engine and stores the result. The rows
// are held back until the name lists after them are read, because a row gives its mode, media and
// document type as names that only those lists turn into numbers. The ids stored here then steer
// the later resource steps.
constexpr size_t kMaxLine = 1023;
constexpr int32_t kMinVersion = 500;
// Leaves one byte of the 16-byte name fields for the terminating zero.
constexpr size_t kMaxRowName = 15;
constexpr size_t kMatchedListNames = 12;
constexpr size_t kMatchedMediaNames = 256;

// These values index both kNames and the index array in CmIcSelectHeaderRow, so the order here and
// in kNames must stay the same.
enum Column : int32_t {
    kCmm, kInk, kKvd, kYosk, kHalftone, kMedia, kHRes, kVRes, kDocType, kSubType, kOutBit, kInkSet, kMicro, kVinfo,
    kColumnCount
};

// With duplicate names the first position counts; -1 means not found.
int32_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

// An empty token marks the end of the line. The reader is then moved on, so each call consumes one
// line, and a blank line gives an empty list.
std::vector<std::string> LineTokens(CmTextReader& reader) {
    std::vector<std::string> tokens;
    for (std::string token = reader.Token(); !token.empty(); token = reader.Token()) tokens.push_back(token);
    reader.NextLine();
    return tokens;
}

bool HoldsDoubleSlash(const std::vector<std::string>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t.find("//") != std::string::npos; });
}

// A name list: names beyond `matched` are refused, or with a spare name one more is ignored.
bool NameList(const CmIcHeaderRules& rules, std::vector<std::string> tokens, size_t first, size_t matched,
              size_t maxName, std::vector<std::string>* names) {
    if (tokens.size() > first + matched + (rules.oneSpareName ? 1 : 0)) return false;
    for (size_t i = first; i < tokens.size(); ++i) {
        // The spare name must obey the length and character rules too, although it is not stored.
        if (tokens[i].size() > maxName) return false;
        if (rules.asciiNames &&
            std::any_of(tokens[i].begin(), tokens[i].end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) {
            return false;
        }
        // Since the spare name is dropped here, a row that uses it counts as naming something
        // unknown.
        if (i - first < matched) names->push_back(tokens[i]);
    }
    return true;
}

bool CopyName(const std::string& name, char out[16]) {
    if (name.size() > kMaxRowName) return false;
    memcpy(out, name.data(), name.size());
    out[name.size()] = 0;
    return true;
}

}  // namespace

// Writes the version as soon as it is read, so the caller has it even if a later check fails. The
// selected row is written only on success.
int32_t CmIcSelectHeaderRow(const CmIcHeaderRules& rules, const CmIcHeaderKeys& keys, const uint8_t* text,
                            size_t length, int32_t* version, CmIcHeaderRow* selected) {
    if (!text) return kHtBadData;
    CmTextReader reader(text, length, kMaxLine);
    if (!reader.SkipPastDoubleSlash()) return kHtBadData;
    *version = CmTextNumber(reader.Token());
    if (*version < kMinVersion) return kHtBadData;
    reader.NextLine();  // the rest of the version line
    reader.NextLine();  // the line after it

    const std::vector<std::string> columns = LineTokens(reader);
    static constexpr const char* kNames[kColumnCount] = {"CMM-ID", "INK-ID", "KVD-ID",  "yosk_dither", "Halftone",
                                                         "media",  "H-RES",  "V-RES",   "DocType",     "subType",
                                                         "OUT_BIT", "ink_set", "Micro", "yosk_vinfo"};
    int32_t index[kColumnCount];
    // A column that is not in the text keeps -1, which the row code below reads as absent.
    for (int32_t c = 0; c < kColumnCount; ++c) index[c] = IndexOf(columns, kNames[c]);
    // KVD-ID and cKVD-ID name the same column; by the rules the first or the later one counts.
    index[kKvd] = -1;
    // With the columns KVD-ID, INK-ID, cKVD-ID the index becomes 0 if the first one wins and 2
    // otherwise.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] != "KVD-ID" && columns[i] != "cKVD-ID") continue;
        if (rules.firstLevelColumnWins && index[kKvd] >= 0) continue;
        index[kKvd] = static_cast<int32_t>(i);
    }
    // Position 0 counts as present only under inkSetFirstChecked. An ink_set column that counts
    // must stand directly after OUT_BIT; one that does not is ignored, and the row's ink set name
    // stays empty.
    const bool inkSetChecked = rules.inkSetFirstChecked ? index[kInkSet] >= 0 : index[kInkSet] > 0;
    if (inkSetChecked && index[kInkSet] != index[kOutBit] + 1) return kHtBadData;

    std::vector<std::vector<std::string>> rows;
    while (true) {
        if (reader.AtEnd()) return kHtBadData;  // the text ends before the name lists
        std::vector<std::string> tokens = LineTokens(reader);
        // The line with the double slash is consumed here, so the reader now stands on the first
        // name list.
        if (HoldsDoubleSlash(tokens)) break;
        if (!tokens.empty()) rows.push_back(std::move(tokens));
    }
    if (reader.Overlong()) return kHtBadData;
    std::vector<std::string> modes, media, docTypes;
    if (!NameList(rules, LineTokens(reader), 0, kMatchedListNames, rules.maxListName, &modes)) return kHtBadData;
    const std::vector<std::string> mediaLine = LineTokens(reader);
    int32_t firstMedia = 0;
    size_t mediaFrom = 0;
    // A leading number on the media line is the value of the first name: "3 plain gloss" makes
    // plain 3 and gloss 4. Without it the names count from 0.
    if (!mediaLine.empty() && mediaLine[0][0] >= '0' && mediaLine[0][0] <= '9') {
        firstMedia = CmTextNumber(mediaLine[0]);
        mediaFrom = 1;
    }
    if (!NameList(rules, mediaLine, mediaFrom, kMatchedMediaNames, rules.maxMediaName, &media)) return kHtBadData;
    if (!NameList(rules, LineTokens(reader), 0, kMatchedListNames, rules.maxListName, &docTypes)) return kHtBadData;
    if (reader.Overlong()) return kHtBadData;

    for (const auto& tokens : rows) {
        // Null when the column is absent or the row is too short to reach it; number() turns both
        // into -1.
        auto field = [&](Column c) -> const std::string* {
            return index[c] >= 0 && static_cast<size_t>(index[c]) < tokens.size() ? &tokens[index[c]] : nullptr;
        };
        auto number = [&](Column c) { return field(c) ? CmTextNumber(*field(c)) : -1; };
        bool known = true;
        // An absent column gives -1 and is no error, but if the column exists, a missing or
        // unlisted name marks the row as unknown.
        auto named = [&](Column c, const std::vector<std::string>& list, int32_t first) {
            if (index[c] < 0) return -1;
            const int32_t at = field(c) ? IndexOf(list, *field(c)) : -1;
            if (at < 0) known = false;
            return first + at;
        };
        CmIcHeaderRow row;
        row.cmmId = number(kCmm);
        row.inkId = number(kInk);
        row.kvdId = number(kKvd);
        row.yoskDither = number(kYosk);
        row.yoskVinfo = number(kVinfo);
        row.hRes = number(kHRes);
        row.vRes = number(kVRes);
        row.subType = number(kSubType);
        row.outBit = number(kOutBit);
        row.halftone = named(kHalftone, modes, 0);
        row.media = named(kMedia, media, firstMedia);
        row.docType = named(kDocType, docTypes, 0);
        // Fails the whole read rather than skipping the row, so a bad name in a row ahead of the
        // matching one matters even if that row is for another job. Rows after the match are not
        // examined.
        if (!known) return kHtBadData;
        const std::string inkSet = inkSetChecked && field(kInkSet) ? *field(kInkSet) : std::string();
        const std::string micro = field(kMicro) ? *field(kMicro) : std::string();
        if (!CopyName(inkSet, row.inkSet) || !CopyName(micro, row.micro)) return kHtBadData;
        // The document type compared is the name's position in its list, so the order of that list
        // is significant.
        const bool matches = row.halftone == keys.halftoneMode && row.docType == kCmIntentTextConfigured &&
                             row.media == keys.media && row.subType == keys.subType && row.hRes == keys.hRes &&
                             row.vRes == keys.vRes && row.outBit == keys.outputBits && row.cmmId > 0;
        if (!matches) continue;
        *selected = row;
        return kHtOk;
    }
    return kHtBadData;
}

int32_t CmIcReadHeaderTable(CmIcEngine* engine, const uint8_t* text, size_t length) {
    return CmIcReadHeaderTableWith(CmIcHeaderRules{}, engine, text, length);
}

int32_t CmIcReadHeaderTableWith(const CmIcHeaderRules& rules, CmIcEngine* engine, const uint8_t* text,
                                size_t length) {
    const CmIcHeaderKeys keys{engine->mode, engine->media, engine->cmSubType, engine->hRes, engine->vRes,
                              engine->outputBits};
    CmIcHeaderRow row;
    int32_t version = 0;
    const int32_t status = CmIcSelectHeaderRow(rules, keys, text, length, &version, &row);
    // Kept even when no row matched; version is still 0 if the text ended before one was read.
    if (version >= kMinVersion) engine->headerVersion = version;
    if (status != kHtOk) return status;
    engine->row = row;
    // CmIcSetResource hands these ids out in turn: cmmId after the header, kvdId after the ic_data
    // and inkId after the dot table.
    engine->cmmId = row.cmmId;
    engine->inkId = row.inkId;
    engine->kvdId = row.kvdId;
    engine->yoskDither = row.yoskDither;
    memcpy(engine->inkSetName, row.inkSet, sizeof row.inkSet);
    memcpy(engine->microName, row.micro, sizeof row.micro);
    engine->table.firstResource = row.kvdId;
    engine->table.ditherResource = row.yoskDither;
    // The reset must come before the curve resource is set, or it would wipe it.
    std::fill(std::begin(engine->table.calibration), std::end(engine->table.calibration), -1);
    engine->table.calibration[kCalCurveResource] = row.inkId;
    return kHtOk;
}
