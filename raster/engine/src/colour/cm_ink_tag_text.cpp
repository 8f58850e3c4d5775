// The tag text of the ink-conversion block: <ic_data> elements in any order, value elements
// "<name=value>", comments "<!...>" and one <mode> element whose first matching line chooses the
// conversion mode and says which id rows the current and reference records take.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cm_lut_engine.h"
#include "engine/cm_ink_stage.h"
#include "engine/status.h"

namespace {

// Parses tag text into a CmInkStage, choosing the conversion mode and the rows to compare.
// CmInkReadTagText drives a TagText cursor from element to element: value elements go through
// ValueElement straight into the stage, while ModeElement only records its matching line in a
// ModeLine. After the closing tag ApplyModeLine works through that line, copying id rows into the
// current and reference records. Any syntax error or unknown name fails the whole text, and the
// stage may then be partly filled.
constexpr size_t kMaxName = 40;
constexpr size_t kMaxDigits = 10;

// A cursor over a text range that it does not own, so the text must outlive it. There is no
// terminating zero; every read compares p_ with end_ first.
class TagText {
public:
    TagText(const char* text, size_t length) : p_(text), end_(text + length) {}

    void SkipBlanks() {
        while (p_ < end_ && static_cast<unsigned char>(*p_) < 33) ++p_;
    }
    // Looks ahead without taking the character, but blanks before it are skipped even when the
    // answer is false.
    bool At(char c) {
        SkipBlanks();
        return p_ < end_ && *p_ == c;
    }
    bool Take(char c) {
        if (!At(c)) return false;
        ++p_;
        return true;
    }
    bool TakeWord(const char* word) {
        SkipBlanks();
        const size_t n = std::strlen(word);
        // The length test comes first so that memcmp stays inside the text. This is a prefix
        // match: "mode" also matches the start of "modes", and the caller must check what follows.
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }
    // A name: a letter, then letters, digits and "_".
    bool Name(std::string* name) {
        SkipBlanks();
        name->clear();
        if (p_ >= end_ || !std::isalpha(static_cast<unsigned char>(*p_))) return false;
        while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_'))
            name->push_back(*p_++);
        // An overlong name has already been consumed when this fails, so the caller cannot retry
        // from the same place.
        return name->size() <= kMaxName;
    }
    bool Number(int32_t* value) {
        SkipBlanks();
        size_t digits = 0;
        int64_t v = 0;
        while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) {
            v = v * 10 + (*p_++ - '0');
            // Stopping just past the digit limit keeps the 64-bit sum from overflowing on a long
            // run of digits.
            if (++digits > kMaxDigits) return false;
        }
        *value = static_cast<int32_t>(v);
        return digits > 0;
    }
    // The raw characters up to the next ">" (not taken).
    std::string UpTo(char stop) {
        // Blanks are kept, unlike in the other readers. If the stop character is missing the rest
        // of the text is returned, and the caller's following Take fails.
        const char* from = p_;
        while (p_ < end_ && *p_ != stop) ++p_;
        return std::string(from, p_);
    }
    bool SkipPast(char c) {
        while (p_ < end_ && *p_ != c) ++p_;
        if (p_ >= end_) return false;
        ++p_;
        return true;
    }
    // A blank-separated token of the mode element.
    std::string Token() {
        SkipBlanks();
        // The token may be empty, when the cursor stands on "&", "<" or the end. The cursor then
        // stays put, so loops over tokens must treat an empty one as an end or an error.
        const char* from = p_;
        while (p_ < end_ && static_cast<unsigned char>(*p_) >= 33 && *p_ != '&' && *p_ != '<') ++p_;
        return std::string(from, p_);
    }
    const char* position() const { return p_; }
    void Seek(const char* p) { p_ = p; }

private:
    const char* p_;
    const char* end_;
};

int32_t ParseInt(const std::string& token, bool* ok) {
    // ok is cleared on failure but not set on success, so the caller must start it as true.
    if (token.empty() || token.size() > kMaxDigits) {
        *ok = false;
        return 0;
    }
    int64_t v = 0;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - '0');
    }
    return static_cast<int32_t>(v);
}

// Numbers separated by `separator` up to ">": at most `limit`.
bool NumberList(TagText& t, char separator, int32_t limit, std::vector<int32_t>* values) {
    values->clear();
    // At least one number is required, and a separator must be followed by another: with "-", the
    // text "3-5-7>" gives 3, 5, 7, while "3-5->" fails.
    do {
        int32_t v = 0;
        if (!t.Number(&v) || static_cast<int32_t>(values->size()) == limit) return false;
        values->push_back(v);
    } while (t.Take(separator));
    return t.Take('>');
}

int32_t Sum(const int32_t* v, int32_t n) {
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += v[i];
    return sum;
}

// "a": every value raised so that the row averages 50.
void Average(int32_t* v, int32_t n) {
    // One shift for the whole row keeps the differences inside it; n / 2 rounds the division. For
    // 40, 50, 48 it is (150 + 1 - 138) / 3 = 4, giving 44, 54, 52. A mean above 50 makes the shift
    // negative.
    const int32_t shift = (50 * n + n / 2 - Sum(v, n)) / n;
    for (int32_t i = 0; i < n; ++i) v[i] += shift;
}

// "m": the row's values scaled about its mean.
void Multiply(int32_t* v, int32_t n) {
    // a is how far the mean lies above 50, and the spread grows by a percent. The row 50, 70 has a
    // = 10 and becomes 49, 71, still centred on 60; a mean below 50 narrows the row instead.
    const int32_t a = (Sum(v, n) - 50 * n) / n;
    for (int32_t i = 0; i < n; ++i) v[i] = ((v[i] - a + 50) * (a + 100) + 50) / 100 - 50;
}

// One item of the matched mode line: a code letter and a row number from 1.
bool ApplyItem(CmInkStage* s, int32_t item, const std::string& token, bool kvdrate2) {
    if (token.size() < 2) return false;
    bool ok = true;
    // Row numbers count from 1 in the mode line but from 0 in the arrays: "n2" reads row 1, and
    // "n0" gives -1, which the range tests reject.
    const int32_t r = ParseInt(token.substr(1), &ok) - 1;
    const char code = token[0];
    const int32_t count = std::min(s->tagIds.length, s->ids.length);
    if (!ok || item >= kCmInkMaxRows) return false;
    int32_t* current = s->current.values[item];
    int32_t* reference = s->reference.values[item];
    if (code == 'n' || code == 'a' || code == 'm') {
        // The same row is taken from both sources, so it must exist in the option's id rows and
        // within the row count declared by id_row.
        if (r < 0 || r >= kCmInkMaxRows || r >= s->ids.rows || r >= s->tagIds.rows) return false;
        std::copy_n(s->ids.values[r], count, current);
        std::copy_n(s->tagIds.values[r], count, reference);
        if (code == 'a') {
            Average(current, count);
            Average(reference, count);
        } else if (code == 'm') {
            Multiply(current, count);
            Multiply(reference, count);
        }
    } else if (code == 'f' && kvdrate2) {
        if (r < 0 || r >= 5) return false;
        // Fills the whole row with one number: "f3" takes the digit codes[2] for the current
        // record and fid[2] for the reference.
        std::fill_n(current, kCmInkMaxValues, s->codes[r] - '0');
        std::fill_n(reference, kCmInkMaxValues, s->fid[r]);
    } else if (code == 'x' && kvdrate2) {
        // Equal values on both sides make this row's difference zero, so it pulls the blend
        // towards no change.
        std::fill_n(current, kCmInkMaxValues, 50);
        std::fill_n(reference, kCmInkMaxValues, 50);
    } else {
        return false;
    }
    // The reference length is not set here; it comes from the ink_num element, and ReadConversion
    // later compares it with the id row width.
    s->current.length = count;
    s->current.rows = s->reference.rows = item + 1;
    return true;
}

bool MatchesColumn(const CmLutEngine& e, const std::string& column, const std::string& token) {
    if (token == "*") return true;
    bool ok = true;
    if (column == "micro") return token == e.micro;
    // A token that is not a number simply fails to match; it does not make the text invalid.
    // ParseInt runs before ok is read, because && evaluates its left side first.
    if (column == "h_res") return ParseInt(token, &ok) == e.param.hRes && ok;
    if (column == "v_res") return ParseInt(token, &ok) == e.param.vRes && ok;
    return false;
}

// The matched line of the <mode> element; its items are applied once every element is read, so
// that the id rows they name may come after it.
struct ModeLine {
    int32_t mode = 0;
    std::vector<std::string> items;
    // Percentages used by BuildRanks. Only kvdrate lines replace them; for kvdrate2 the 100s
    // cancel against its final division.
    int32_t rates[3] = {100, 100, 100};
};

// The <mode> element, after "<mode>".
bool ModeElement(TagText& t, const CmLutEngine& engine, ModeLine* line) {
    std::vector<std::string> columns;
    // The header names the columns that the lines are tested on and ends with the word "mode". For
    // example "h_res mode & 600 single n1 & * single n2 & </mode>" picks n1 at 600 and n2
    // otherwise. An empty token is no known column, so the loop also ends on broken text.
    for (std::string token = t.Token(); token != "mode"; token = t.Token()) {
        if ((token != "micro" && token != "h_res" && token != "v_res") || columns.size() == 6) return false;
        columns.push_back(token);
    }
    if (!t.Take('&')) return false;
    for (;;) {
        if (t.At('<')) return false;  // "</mode>" without a matching line
        bool match = true;
        // MatchesColumn stands before && match so that a token is consumed for every column even
        // after a mismatch. Swapped round, the cursor would fall out of step with the columns.
        for (const std::string& column : columns) match = MatchesColumn(engine, column, t.Token()) && match;
        if (!match) {
            if (!t.SkipPast('&')) return false;
            continue;
        }
        const std::string word = t.Token();
        struct Kind {
            const char* word;
            int32_t mode;
            int32_t items;
        };
        // The mode number steers BuildRanks and CmInkApply, and the item count tells how many rows
        // the line names. With kvdrate, three rates follow the single item.
        static constexpr Kind kKinds[] = {
            {"single", 1, 1}, {"dual", 2, 3}, {"kvdrate", 4, 1}, {"kvdrate2", 3, 3}};
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds) {
            if (word == k.word) kind = &k;
        }
        if (!kind) return false;
        line->mode = kind->mode;
        for (int32_t item = 0; item < kind->items; ++item) line->items.push_back(t.Token());
        if (kind->mode == 4) {
            for (int32_t& rate : line->rates) {
                bool ok = true;
                rate = ParseInt(t.Token(), &ok);
                if (!ok) return false;
            }
        }
        // A matching line must close with "&"; extra tokens after its items are an error.
        if (!t.Take('&')) return false;
        // The other lines up to the end of the element are not read.
        for (;;) {
            const char* at = t.position();
            // A closing tag other than "</mode>" fails the element. Lines before it are skipped
            // unchecked, but they too need their "&".
            if (t.TakeWord("</")) return t.TakeWord("mode") && t.Take('>');
            t.Seek(at);
            if (!t.SkipPast('&')) return false;
        }
    }
}

bool ApplyModeLine(const ModeLine& line, CmInkStage* s) {
    // Mode 0 means that no <mode> element was read, and without one there is nothing to compare.
    if (line.mode == 0) return false;
    s->mode = line.mode;
    for (int32_t item = 0; item < static_cast<int32_t>(line.items.size()); ++item) {
        if (!ApplyItem(s, item, line.items[item], line.mode == 3)) return false;
    }
    std::copy_n(line.rates, 3, s->rates);
    // BuildRanks blends three rows whichever mode it handles, so the one named row is copied into
    // the other two and the rates alone make them differ.
    if (line.mode == 4) {
        // kvdrate: the one row serves all three.
        for (int32_t row = 1; row < 3; ++row) {
            std::copy_n(s->current.values[0], kCmInkMaxValues, s->current.values[row]);
            std::copy_n(s->reference.values[0], kCmInkMaxValues, s->reference.values[row]);
        }
        s->current.rows = s->reference.rows = 3;
    }
    return true;
}

// "<color_cnv=s:name::a,b:c...>".
bool ColourConversion(TagText& t, CmInkStage* s) {
    int32_t selector = 0;
    if (!t.Number(&selector) || !t.Take(':')) return false;
    const std::string rest = t.UpTo('>');
    if (!t.Take('>')) return false;
    const size_t split = rest.find("::");
    if (split == std::string::npos) return false;
    const std::string name = rest.substr(0, split);
    // An element for another ink set is skipped as valid, without checking its channel list. An
    // empty name accepts any set with the right selector.
    const bool counts =
        selector == s->engine->param.inkSetType && (name.empty() || name == s->engine->inkSet);
    if (!counts) return true;
    // Two elements that both apply would be ambiguous, so the second one fails the text.
    if (s->acceptedConversion) return false;
    s->acceptedConversion = 1;
    const std::string list = rest.substr(split + 2);
    int32_t count = 0;
    size_t from = 0;
    // The test uses <= so that an empty list or a trailing ":" yields an empty entry, which
    // ParseInt rejects. The list "0,1:2" gives the pairs (0,1) and (2,255).
    while (from <= list.size()) {
        const size_t colon = std::min(list.find(':', from), list.size());
        const std::string entry = list.substr(from, colon - from);
        const size_t comma = entry.find(',');
        bool ok = true;
        const int32_t a = ParseInt(entry.substr(0, comma), &ok);
        // 255 marks an entry without a partner, whose column MergePairs copies instead of
        // averaging.
        const int32_t b = comma == std::string::npos ? 255 : ParseInt(entry.substr(comma + 1), &ok);
        if (!ok || a >= kCmInkMaxValues || (b != 255 && b >= kCmInkMaxValues) || count == kCmInkMaxValues) {
            return false;
        }
        s->pairs[count][0] = static_cast<uint8_t>(a);
        s->pairs[count][1] = static_cast<uint8_t>(b);
        ++count;
        from = colon + 1;
    }
    s->pairCount = count;
    s->pairing = 1;
    return true;
}

// A single number up to ">".
bool OneNumber(TagText& t, int32_t* target) {
    std::vector<int32_t> values;
    if (!NumberList(t, ',', 1, &values)) return false;
    *target = values[0];
    return true;
}

bool ValueElement(TagText& t, const std::string& name, CmInkStage* s) {
    std::vector<int32_t> values;
    // Must stay in the same order as kParameters, since the index of a name selects its target.
    // Parameters not mentioned in the text keep their values from CmInkStageNew.
    int32_t* parameters[] = {&s->step, &s->noChangeRange, &s->lowest, &s->upperLimit, &s->lowerLimit};
    static constexpr const char* kParameters[] = {"default_id_step", "default_nc_range",
                                                  "default_id_lowest_value", "default_rank_upper_limmt",
                                                  "default_rank_lower_limmt"};
    for (int32_t k = 0; k < 5; ++k) {
        if (name == kParameters[k]) return OneNumber(t, parameters[k]);
    }
    if (name == "version") {
        const std::string value = t.UpTo('>');
        // The quotes belong to the value: "10_01" with both quotes is seven characters long and
        // passes.
        return t.Take('>') && value.size() == 7 && value.compare(0, 5, "\"10_0") == 0;
    }
    if (name == "ink_num") return OneNumber(t, &s->reference.length);
    if (name == "id_row") return OneNumber(t, &s->tagIds.rows);
    if (name == "fid_row") return OneNumber(t, &s->fidRow);
    if (name == "id") {
        int32_t row = 0;
        // Rows count from 0 here, so the item "n1" in the mode line refers to <id=0:...>.
        if (!t.Number(&row) || row >= kCmInkMaxRows || !t.Take(':') ||
            !NumberList(t, '-', kCmInkMaxValues, &values)) {
            return false;
        }
        std::copy(values.begin(), values.end(), s->tagIds.values[row]);
        // The length of the last id element read holds for all rows.
        s->tagIds.length = static_cast<int32_t>(values.size());
        return true;
    }
    if (name == "fid") {
        int32_t k = 0;
        // Numbered from 0 to 4, while the item "f1" addresses entry 0.
        return t.Number(&k) && k < 5 && t.Take(':') && OneNumber(t, &s->fid[k]);
    }
    if (name == "color_cnv") return ColourConversion(t, s);
    return false;
}

}  // namespace

// Takes the text after the four-byte mark that ReadConversion has checked. The text must open with
// <ic_data>; whatever follows the closing tag is not read.
int32_t CmInkReadTagText(CmInkStage* stage, const char* text, size_t length) {
    TagText t(text, length);
    std::string name;
    ModeLine line;
    if (!t.Take('<') || !t.Name(&name) || name != "ic_data" || !t.Take('>')) return kHtBadData;
    for (;;) {
        if (!t.Take('<')) return kHtBadData;
        if (t.Take('/')) break;
        if (t.Take('!')) {
            // A comment ends at the first ">", so it cannot contain one.
            if (!t.SkipPast('>')) return kHtBadData;
            continue;
        }
        if (!t.Name(&name)) return kHtBadData;
        // Handled apart from the value elements because it has no "=" and spans several lines up
        // to its own closing tag.
        if (name == "mode") {
            if (!t.Take('>') || !ModeElement(t, *stage->engine, &line)) return kHtBadData;
            continue;
        }
        if (!t.Take('=') || !ValueElement(t, name, stage)) return kHtBadData;
    }
    if (!t.Name(&name) || name != "ic_data" || !t.Take('>')) return kHtBadData;
    // Applying the line last lets the id, id_row and fid elements stand before or after <mode>.
    return ApplyModeLine(line, stage) ? kHtOk : kHtBadData;
}
