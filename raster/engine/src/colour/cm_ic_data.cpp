// Reading of the ic_data block. Lines are normalised (leading blanks skipped, tabs as spaces, runs
// of spaces as one, no trailing space) and compared whole; every grammar or range fault is 768.

#include "engine/cm_ic_data.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace {

// Parses the text block into an IcDataRecord in one forward pass, with a fixed order of sections:
// header, counts, id rows, conversion lines, defaults and mode lines. IcLineReader supplies
// cleaned lines, and CmIcParseIcData gives each to the helper for its section. Among the
// conversion and mode lines the first that fits the job is taken and the later ones are skipped
// without being parsed. On failure the record keeps what was read so far.
constexpr size_t kMaxLine = 127;
constexpr size_t kMaxName = 19;
// The largest accepted number is 999999999, below the int32_t limit.
constexpr size_t kMaxDigits = 9;  // keeps every number inside 32 bits

class IcLineReader {
public:
    IcLineReader(const uint8_t* text, size_t length) : text_(text), length_(length) {}

    // The next non-empty line; false at the end of the text or for a line over 127 characters.
    bool Next(std::string* line) {
        while (true) {
            line->clear();
            if (ended_) return false;
            while (pos_ < length_ && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
            while (pos_ < length_) {
                const uint8_t c = text_[pos_];
                if (c == '\r' || c == '\n') break;
                // A zero byte or 0x1A ends the text even if more bytes follow. What stands before
                // it on the line is still returned, and the next call gives false.
                if (c == 0 || c == 0x1A) {
                    ended_ = true;
                    break;
                }
                ++pos_;
                const char ch = c == '\t' ? ' ' : static_cast<char>(c);
                if (ch == ' ' && !line->empty() && line->back() == ' ') continue;
                line->push_back(ch);
                // One character over the limit is let through here because it may be a trailing
                // space that is removed below. The exact test follows after that.
                if (line->size() > kMaxLine + 1) overlong_ = true;
            }
            if (pos_ >= length_) ended_ = true;
            while (pos_ < length_ && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
            if (!line->empty() && line->back() == ' ') line->pop_back();
            if (line->size() > kMaxLine) overlong_ = true;
            // The flag is not cleared, so after an overlong line the reader yields nothing more.
            if (overlong_) return false;
            // A line of blanks is a blank line.
            if (!line->empty()) return true;
        }
    }

private:
    const uint8_t* text_;
    size_t length_;
    size_t pos_ = 0;
    bool ended_ = false;
    bool overlong_ = false;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decimal digits only; an empty text is 0 when allowed.
bool ParseDigits(std::string_view text, int32_t* value, bool emptyIsZero = false) {
    if (text.empty()) {
        *value = 0;
        return emptyIsZero;
    }
    if (text.size() > kMaxDigits) return false;
    int32_t v = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Pieces between separators, empty ones dropped.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Reads a line such as "<id=0:50-48-52>", where the digit must be the row's index counted from 0.
// Text after the '>' is ignored.
int32_t IdLine(std::string_view line, int32_t index, int32_t count, int32_t* row) {
    if (!StartsWith(line, "<id=") || line.size() < 6 || line[4] != static_cast<char>('0' + index) ||
        line[5] != ':') {
        return kHtBadData;
    }
    const size_t close = line.find('>', 6);
    if (close == std::string_view::npos) return kHtBadData;
    const auto pieces = Split(line.substr(6, close - 6), '-');
    // The exact count is checked before anything is stored, which keeps the writes inside the row.
    if (static_cast<int32_t>(pieces.size()) != count) return kHtBadData;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!ParseDigits(pieces[i], &row[i])) return kHtBadData;
    }
    return kHtOk;
}

// An empty name on either side matches anything, so a job without an ink set name accepts any
// named line.
bool NamesMatch(std::string_view a, std::string_view b) {
    return a.empty() || b.empty() || a == b;
}

// One colour-conversion line; *accepted is set when the line is the job's.
int32_t ConversionLine(std::string_view line, const IcDataJob& job, IcDataRecord* record, bool* accepted) {
    std::string_view rest = line.substr(std::strlen("<color_cnv="));
    if (rest.empty() || !IsDigit(rest[0])) return kHtBadData;
    const int32_t selector = rest[0] - '0';
    record->conversionSelector = selector;
    if (selector != job.inkKind) {
        record->conversionSelector = kIcNone;
        return kHtOk;
    }
    rest.remove_prefix(1);
    std::string_view name;
    if (StartsWith(rest, "::")) {
        rest.remove_prefix(2);
    } else {
        if (rest.empty() || rest[0] != ':') return kHtBadData;
        rest.remove_prefix(1);
        const size_t colon = rest.find(':');
        // The position of the colon is the length of the name, so this also limits what is copied;
        // the terminating zero needs one more place.
        if (colon == std::string_view::npos || colon == 0 || !IsLetter(rest[0]) || colon > kMaxName) {
            return kHtBadData;
        }
        name = rest.substr(0, colon);
        for (char c : name) {
            if (!IsLetter(c) && !IsDigit(c) && c != '_') return kHtBadData;
        }
        memcpy(record->conversionName, name.data(), name.size());
        record->conversionName[name.size()] = 0;
        if (!NamesMatch(name, job.inkSetName ? job.inkSetName : "")) {
            record->conversionSelector = kIcNone;
            return kHtOk;
        }
        rest.remove_prefix(colon);
        if (!StartsWith(rest, "::")) return kHtBadData;
        rest.remove_prefix(2);
    }
    const size_t close = rest.find('>');
    if (close == std::string_view::npos) return kHtBadData;
    const auto entries = Split(rest.substr(0, close), ':');
    if (entries.size() > static_cast<size_t>(kIcMaxChannels) ||
        static_cast<int32_t>(entries.size()) != record->inkNum) {
        return kHtBadData;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t comma = entries[i].find(',');
        int32_t a = 0;
        int32_t b = 0;
        // Without a comma, substr takes the whole piece and the second channel equals the first.
        // The limit here is only kIcMaxChannels; CmIcApplyIdCorrection later demands values below
        // the ink count.
        if (!ParseDigits(entries[i].substr(0, comma), &a) || a > kIcMaxChannels) return kHtBadData;
        b = a;
        if (comma != std::string_view::npos && (!ParseDigits(entries[i].substr(comma + 1), &b) || b > kIcMaxChannels)) {
            return kHtBadData;
        }
        record->firstChannels[i] = a;
        record->secondChannels[i] = b;
    }
    *accepted = true;
    return kHtOk;
}

int32_t ResolutionToken(std::string_view token, int32_t* value) {
    // A leading '*' means any resolution, whatever follows it in the token.
    if (StartsWith(token, "*")) {
        *value = kIcNone;
        return kHtOk;
    }
    return ParseDigits(token, value) ? kHtOk : kHtBadData;
}

// One mode line; *accepted is set when its resolutions match.
int32_t ModeLine(std::string_view line, const IcDataJob& job, IcModeRecord* mode, bool* accepted) {
    const auto tokens = Split(line, ' ');
    if (tokens.size() < 2) return kHtBadData;
    if (ResolutionToken(tokens[0], &mode->hRes) || ResolutionToken(tokens[1], &mode->vRes)) return kHtBadData;
    if ((mode->hRes != kIcNone && mode->hRes != job.hRes) || (mode->vRes != kIcNone && mode->vRes != job.vRes)) {
        mode->mode = kIcNoMode;
        return kHtOk;
    }
    if (tokens.size() < 3) return kHtBadData;
    const std::string_view word = tokens[2];
    enum Field { kCode, kNumber, kAmpersand };
    struct Slot {
        Field field;
        int32_t* target;
    };
    std::vector<Slot> slots;
    if (word == "single") {
        mode->mode = kIcSingle;
        slots = {{kCode, &mode->code1}, {kNumber, &mode->row1}, {kAmpersand, nullptr}};
    } else if (word == "dual") {
        mode->mode = kIcDual;
        slots = {{kCode, &mode->code1}, {kNumber, &mode->row1}, {kCode, &mode->code2},
                 {kNumber, &mode->row2}, {kCode, &mode->code3}, {kNumber, &mode->row3},
                 {kAmpersand, nullptr}};
    } else if (word == "kvdrate") {
        mode->mode = kIcKvdRate;
        slots = {{kCode, &mode->code1},     {kNumber, &mode->row1},     {kNumber, &mode->rates[0]},
                 {kNumber, &mode->rates[1]}, {kNumber, &mode->rates[2]}, {kAmpersand, nullptr}};
    } else {
        return kHtBadData;
    }
    *accepted = true;
    // A line may end early, and targets it does not reach keep the zeros set by the caller.
    // CmIcApplyIdCorrection refuses a used row number of 0.
    for (size_t t = 3; t < tokens.size(); ++t) {
        if (t - 3 >= slots.size()) return kHtBadData;  // a token after the "&"
        const Slot& slot = slots[t - 3];
        const std::string_view token = tokens[t];
        switch (slot.field) {
            case kCode:
                // Only the first character counts and is stored. Split drops empty pieces, so
                // token[0] exists.
                if (token[0] != 'a' && token[0] != 'm' && token[0] != 'n') return kHtBadData;
                *slot.target = token[0];
                break;
            case kNumber:
                if (!ParseDigits(token, slot.target)) return kHtBadData;
                break;
            case kAmpersand:
                if (token != "&") return kHtBadData;
                break;
        }
    }
    return kHtOk;
}

bool KeyLine(const IcDataJob& job, std::string_view line, std::string_view key, int32_t* value) {
    // A reader supplied by the job replaces IcTagIntValue entirely and must return kHtOk on
    // success. Note that the two take key and line in opposite order.
    return (job.tagReader ? job.tagReader(line, key, value) : IcTagIntValue(key, line, value)) == kHtOk;
}

}  // namespace

// Reads "<keyword=digits>". An empty value counts as 0, so "<ink_num=>" succeeds, while a minus
// sign is refused because only digits are accepted. Text after the '>' is ignored.
int32_t IcTagIntValue(std::string_view keyword, std::string_view line, int32_t* value) {
    if (line.size() < keyword.size() + 2 || line[0] != '<' || line.substr(1, keyword.size()) != keyword ||
        line[keyword.size() + 1] != '=') {
        return kHtBadData;
    }
    const size_t from = keyword.size() + 2;
    const size_t close = line.find('>', from);
    if (close == std::string_view::npos) return kHtBadData;
    return ParseDigits(line.substr(from, close - from), value, true) ? kHtOk : kHtBadData;
}

int32_t CmIcParseIcData(IcDataRecord* record, const IcDataJob& job, const uint8_t* text, size_t length) {
    if (!record) return kHtBadArgument;
    memset(record, 0, sizeof *record);
    record->conversionSelector = kIcNone;
    for (int32_t i = 0; i < kIcMaxChannels; ++i) record->firstChannels[i] = record->secondChannels[i] = kIcNone;
    record->mode.mode = kIcNoMode;
    if (!text) return kHtBadData;

    IcLineReader reader(text, length);
    std::string line;
    // This consumes a line even when the comparison fails, so a failed expectation cannot be
    // followed by a second try on the same line.
    auto expect = [&](std::string_view literal) { return reader.Next(&line) && line == literal; };
    if (!expect("zzzz") || !expect("<ic_data>")) return kHtBadData;
    if (!expect("<version=\"10_03\">")) {
        // The flag lets the caller tell a failure at the version line from the other faults, which
        // return the same status.
        record->versionFlag = 1;
        return kHtBadData;
    }
    if (!reader.Next(&line) || !KeyLine(job, line, "ink_num", &record->inkNum) ||
        record->inkNum > kIcMaxChannels) {
        return kHtBadData;
    }
    if (!reader.Next(&line) || !KeyLine(job, line, "id_row", &record->idRow) || record->idRow > kIcMaxIdRows) {
        return kHtBadData;
    }
    for (int32_t r = 0; r < record->idRow; ++r) {
        if (!reader.Next(&line)) return kHtBadData;
        if (const int32_t status = IdLine(line, r, record->inkNum, record->idRows[r])) return status;
    }

    bool accepted = false;
    while (true) {
        if (!reader.Next(&line)) return kHtBadData;
        // The line that ends this loop stays in line and is used as the first default below.
        if (!StartsWith(line, "<color_cnv=")) break;
        if (accepted) continue;
        if (const int32_t status = ConversionLine(line, job, record, &accepted)) return status;
    }
    if (!accepted) return kHtBadData;

    // These strings are compared with the block letter by letter, so their spelling, "limmt"
    // included, is part of the format. Their order must match the targets below.
    static constexpr const char* kDefaults[5] = {"default_id_step", "default_id_lowest_value",
                                                 "default_rank_lower_limmt", "default_rank_upper_limmt",
                                                 "default_nc_range"};
    int32_t* defaults[5] = {&record->defaultIdStep, &record->defaultIdLowestValue, &record->defaultRankLowerLimit,
                            &record->defaultRankUpperLimit, &record->defaultNcRange};
    for (int32_t k = 0; k < 5; ++k) {
        // The line that ended the conversion lines is the first of them.
        if (k > 0 && !reader.Next(&line)) return kHtBadData;
        if (!KeyLine(job, line, kDefaults[k], defaults[k])) return kHtBadData;
    }

    if (!expect("<mode>")) return kHtBadData;
    record->mode = IcModeRecord{};
    record->mode.mode = kIcNoMode;
    bool modeAccepted = false;
    while (true) {
        if (!reader.Next(&line)) return kHtBadData;
        if (line == "</mode>") break;
        // Once a mode is taken, lines are only read on until "</mode>", so a later match cannot
        // replace it.
        if (modeAccepted) continue;
        if (const int32_t status = ModeLine(line, job, &record->mode, &modeAccepted)) return status;
    }
    if (!modeAccepted) return kHtBadData;
    // Reading stops at this line; whatever follows it in the text is not looked at.
    return expect("</ic_data>") ? kHtOk : kHtBadData;
}
