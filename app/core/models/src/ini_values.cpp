/*
 * Fetches single INI values and turns their text into numbers, with missing or unreadable text
 * coming out as empty, 0 or 0.0 rather than as an error. ParseDecimal does the integer work for
 * both DecimalAt, which reads one number, and ScanIntegers, which hands the same index back in so
 * that a number starts where the previous one ended. CommaList keeps a position that only moves
 * forward and passes its pieces to DecimalAt.
 */
#include "ini_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "common/ini_reader.h"

namespace models {
namespace {

size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// Parses a decimal integer at text[i]; false when no digit follows the blanks and
// the sign. Saturates at the 32-bit limits.
bool ParseDecimal(std::string_view text, size_t& i, int32_t& value) {
    i = SkipBlanks(text, i);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digitsStart = i;
    int64_t magnitude = 0;
    // One above the largest int32_t, so that -2147483648 stays reachable. Capping after each digit
    // keeps the int64_t from overflowing: "99999999999" stops at 2147483648 and the clamp below
    // makes it 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i++] - '0'), kLimit);
    }
    if (i == digitsStart) return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    return true;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const char* section, const char* key) {
    CIniReader reader;
    if (!reader.IniOpen(path.c_str())) return {};
    char value[kIniLineSize] = {};
    const int found = section[0] == '\0' ? reader.IniGetValue(key, value, sizeof value)
                                         : reader.IniGetSectionValue(section, key, value, sizeof value);
    reader.IniClose();
    return found == 0 ? std::string(value) : std::string();
}

int32_t DecimalAt(std::string_view text) {
    size_t i = 0;
    int32_t value = 0;
    return ParseDecimal(text, i, value) ? value : 0;
}

double DoubleAt(std::string_view text) {
    size_t i = SkipBlanks(text, 0);
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) return 0.0;
    return error == std::errc() ? value : 0.0;
}

int32_t CommaList::Before() {
    const size_t comma = text_.find(',', position_);
    if (comma == std::string::npos) return 0;
    // Only the piece before the comma is parsed, so an empty piece gives 0 and the position still
    // moves on.
    const int32_t value = DecimalAt(std::string_view(text_).substr(position_, comma - position_));
    position_ = comma + 1;
    return value;
}

int32_t CommaList::Rest() const {
    return DecimalAt(std::string_view(text_).substr(position_));
}

bool CommaList::NextPieceEmpty() const {
    return position_ >= text_.size() || text_[position_] == ',';
}

std::vector<int32_t> ScanIntegers(std::string_view text, size_t max) {
    std::vector<int32_t> values;
    size_t i = 0;
    while (values.size() < max) {
        int32_t value = 0;
        if (!ParseDecimal(text, i, value)) break;
        values.push_back(value);
        // The comma must follow the digits directly: "1 ,2" ends after 1.
        if (i >= text.size() || text[i] != ',') break;
        ++i;
    }
    return values;
}

}  // namespace models
