/*
 * Walks the configuration text line by line, strips leading blanks, matches the name and has
 * QuotedValue decode what follows the equals sign. A value counts only if it starts with the home
 * variable or a slash. A line that fails any step is passed over and leaves an earlier find in
 * place.
 */
#include "user_dirs.h"

namespace platform::detail {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of one line's double-quoted text with its escapes undone; nullopt when
// it is not one quoted text (and perhaps a comment) to the line's end.
std::optional<std::string> QuotedValue(std::string_view rest) {
    if (rest.empty() || rest.front() != '"') return std::nullopt;
    std::string value;
    size_t at = 1;
    for (;; ++at) {
        if (at >= rest.size()) return std::nullopt;
        const char c = rest[at];
        if (c == '"') break;
        if (c == '\\') {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the text. A backslash at the very end leaves the value unfinished.
            if (++at >= rest.size()) return std::nullopt;
            value += rest[at];
        } else {
            value += c;
        }
    }
    for (++at; at < rest.size() && IsBlank(rest[at]); ++at) {
    }
    if (at < rest.size() && rest[at] != '#') return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> UserDirOf(std::string_view text, std::string_view name, const std::string& home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        // The length test comes first so that the index of the equals sign is in range.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != '=') continue;
        const std::optional<std::string> value = QuotedValue(line.substr(name.size() + 1));
        if (!value) continue;
        constexpr std::string_view kHome = "$HOME";
        // The variable must end there or be followed by a slash: "$HOMEX/a" is refused.
        if (value->compare(0, kHome.size(), kHome) == 0 &&
            (value->size() == kHome.size() || (*value)[kHome.size()] == '/')) {
            if (home.empty()) continue;
            found = home + value->substr(kHome.size());
        } else if (!value->empty() && value->front() == '/') {
            found = *value;
        }
    }
    return found;
}

}  // namespace platform::detail
