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

constexpr size_t kMaxLine = 1023;
constexpr int32_t kMinVersion = 500;
constexpr size_t kMaxName = 31;
constexpr size_t kMaxRowName = 15;
constexpr size_t kMatchedListNames = 12;  // a thirteenth is ignored, more are refused
constexpr size_t kMatchedMediaNames = 256;

enum Column : int32_t {
    kCmm, kInk, kKvd, kYosk, kHalftone, kMedia, kHRes, kVRes, kDocType, kSubType, kOutBit, kInkSet, kMicro, kColumnCount
};

int32_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

std::vector<std::string> LineTokens(CmTextReader& reader) {
    std::vector<std::string> tokens;
    for (std::string token = reader.Token(); !token.empty(); token = reader.Token()) tokens.push_back(token);
    reader.NextLine();
    return tokens;
}

bool HoldsDoubleSlash(const std::vector<std::string>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t.find("//") != std::string::npos; });
}

// A name list: names beyond `matched` are ignored up to one more, then refused.
bool NameList(std::vector<std::string> tokens, size_t first, size_t matched, std::vector<std::string>* names) {
    if (tokens.size() > first + matched + 1) return false;
    for (size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].size() > kMaxName) return false;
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

int32_t CmIcReadHeaderTable(CmIcEngine* engine, const uint8_t* text, size_t length) {
    if (!text) return kHtBadData;
    CmTextReader reader(text, length, kMaxLine);
    if (!reader.SkipPastDoubleSlash()) return kHtBadData;
    const int32_t version = CmTextNumber(reader.Token());
    if (version < kMinVersion) return kHtBadData;
    engine->headerVersion = version;
    reader.NextLine();  // the rest of the version line
    reader.NextLine();  // the line after it

    const std::vector<std::string> columns = LineTokens(reader);
    static constexpr const char* kNames[kColumnCount] = {"CMM-ID", "INK-ID", "KVD-ID", "yosk_dither", "Halftone",
                                                         "media",  "H-RES",  "V-RES",  "DocType",     "subType",
                                                         "OUT_BIT", "ink_set", "Micro"};
    int32_t index[kColumnCount];
    for (int32_t c = 0; c < kColumnCount; ++c) index[c] = IndexOf(columns, kNames[c]);
    // KVD-ID and cKVD-ID name the same column; the later one counts.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == "KVD-ID" || columns[i] == "cKVD-ID") index[kKvd] = static_cast<int32_t>(i);
    }
    if (index[kInkSet] > 0 && index[kInkSet] != index[kOutBit] + 1) return kHtBadData;

    std::vector<std::vector<std::string>> rows;
    while (true) {
        if (reader.AtEnd()) return kHtBadData;  // the text ends before the name lists
        std::vector<std::string> tokens = LineTokens(reader);
        if (HoldsDoubleSlash(tokens)) break;
        if (!tokens.empty()) rows.push_back(std::move(tokens));
    }
    if (reader.Overlong()) return kHtBadData;
    std::vector<std::string> modes, media, docTypes;
    if (!NameList(LineTokens(reader), 0, kMatchedListNames, &modes)) return kHtBadData;
    const std::vector<std::string> mediaLine = LineTokens(reader);
    int32_t firstMedia = 0;
    size_t mediaFrom = 0;
    if (!mediaLine.empty() && mediaLine[0][0] >= '0' && mediaLine[0][0] <= '9') {
        firstMedia = CmTextNumber(mediaLine[0]);
        mediaFrom = 1;
    }
    if (!NameList(mediaLine, mediaFrom, kMatchedMediaNames, &media)) return kHtBadData;
    if (!NameList(LineTokens(reader), 0, kMatchedListNames, &docTypes)) return kHtBadData;
    if (reader.Overlong()) return kHtBadData;

    for (const auto& tokens : rows) {
        auto field = [&](Column c) -> const std::string* {
            return index[c] >= 0 && static_cast<size_t>(index[c]) < tokens.size() ? &tokens[index[c]] : nullptr;
        };
        auto number = [&](Column c) { return field(c) ? CmTextNumber(*field(c)) : -1; };
        bool known = true;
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
        row.hRes = number(kHRes);
        row.vRes = number(kVRes);
        row.subType = number(kSubType);
        row.outBit = number(kOutBit);
        row.halftone = named(kHalftone, modes, 0);
        row.media = named(kMedia, media, firstMedia);
        row.docType = named(kDocType, docTypes, 0);
        if (!known) return kHtBadData;
        const std::string inkSet = index[kInkSet] > 0 && field(kInkSet) ? *field(kInkSet) : std::string();
        const std::string micro = field(kMicro) ? *field(kMicro) : std::string();
        if (!CopyName(inkSet, row.inkSet) || !CopyName(micro, row.micro)) return kHtBadData;
        const bool selected = row.halftone == engine->mode && row.docType == kCmIntentTextConfigured &&
                              row.media == engine->media && row.subType == engine->cmSubType &&
                              row.hRes == engine->hRes && row.vRes == engine->vRes &&
                              row.outBit == engine->outputBits && row.cmmId > 0;
        if (!selected) continue;
        engine->row = row;
        engine->cmmId = row.cmmId;
        engine->inkId = row.inkId;
        engine->kvdId = row.kvdId;
        engine->yoskDither = row.yoskDither;
        memcpy(engine->inkSetName, row.inkSet, sizeof row.inkSet);
        memcpy(engine->microName, row.micro, sizeof row.micro);
        engine->table.firstResource = row.kvdId;
        engine->table.ditherResource = row.yoskDither;
        std::fill(std::begin(engine->table.calibration), std::end(engine->table.calibration), -1);
        engine->table.calibration[kCalCurveResource] = row.inkId;
        return kHtOk;
    }
    return kHtBadData;
}
