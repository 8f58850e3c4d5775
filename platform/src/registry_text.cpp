/*
 * Turns a hive into the text of a store file and back. The text is a fixed first line, then for
 * each key a line with its path in brackets and one line per value, name and data joined by "=".
 * WriteHiveText escapes whatever would break this line structure, and ReadHiveText undoes it,
 * passing value lines to LineReader. Reading is strict: the first bad line ends it with the line
 * number and a reason, so that damaged text is not taken for a smaller store.
 */
#include "registry_text.h"

#include <cstdio>

namespace platform::registry::detail {
namespace {

// Compared as a whole line when reading, so changing it makes existing stores unreadable.
constexpr std::string_view kFirstLine = "tresselon-registry 1";
constexpr std::string_view kDwordPrefix = "dword:";

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and count
// as control characters.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

std::string Hex2(unsigned char c) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", c);
    return digits;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line break in a name becomes %0A, which keeps the key on one line, and "50%" becomes "50%25".
// A "]" needs no escape, as the reader cuts off only the last one on the line.
std::string EscapePath(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if (IsControl(c) || c == '%')
            out += '%' + Hex2(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Bytes that a quoted text writes as an escape.
bool NeedsEscape(char c) {
    return c == '\\' || c == '"' || IsControl(static_cast<unsigned char>(c));
}

std::string Escape(char c) {
    switch (c) {
        case '\\':
            return "\\\\";
        case '"':
            return "\\\"";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            // The digits are always two, so a digit that follows in the text is not taken into the
            // escape: byte 1 and then "2" give \x012.
            return "\\x" + Hex2(static_cast<unsigned char>(c));
    }
}

// Length of the run of bytes from start that stand as they are.
size_t PlainRun(std::string_view text, size_t start) {
    // Quote and LineReader::Quoted share this scan, so the writer escapes exactly the bytes the
    // reader will not take bare.
    size_t end = start;
    while (end < text.size() && !NeedsEscape(text[end])) ++end;
    return end - start;
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t at = 0; at < text.size();) {
        size_t plain = PlainRun(text, at);
        out.append(text.substr(at, plain));
        at += plain;
        if (at < text.size()) out += Escape(text[at++]);
    }
    return out + '"';
}

void WriteValue(const Value& value, std::string& out) {
    out += Quote(value.name) + '=';
    if (const auto* dword = std::get_if<uint32_t>(&value.data)) {
        // Eight digits and the terminator: 255 is written as dword:000000ff.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", *dword);
        out += std::string(kDwordPrefix) + digits;
    } else {
        out += Quote(std::get<std::string>(value.data));
    }
    out += '\n';
}

// Reads one line of the store; every method returns false with a reason.
class LineReader {
public:
    // Keeps a view only, so the line's text must outlive the reader.
    explicit LineReader(std::string_view line) : line_(line) {}

    bool AtEnd() const { return pos_ == line_.size(); }
    bool Skip(std::string_view literal) {
        // A mismatch leaves the position alone, so the caller can try another form at the same
        // place.
        if (line_.substr(pos_, literal.size()) != literal) return false;
        pos_ += literal.size();
        return true;
    }

    bool Quoted(std::string& out, std::string& reason) {
        if (!Skip("\"")) return Fail(reason, "a quoted text was expected");
        out.clear();
        while (pos_ < line_.size()) {
            size_t plain = PlainRun(line_, pos_);
            out.append(line_.substr(pos_, plain));
            pos_ += plain;
            // The line ran out before a closing quote.
            if (pos_ == line_.size()) break;
            char c = line_[pos_++];
            if (c == '"') return true;
            if (c != '\\') return Fail(reason, "control character in quotes");
            if (!Unescape(out, reason)) return false;
        }
        return Fail(reason, "quoted text is not closed");
    }

    bool Dword(uint32_t& value, std::string& reason) {
        // The number takes the whole rest of the line, so even a trailing space is an error.
        std::string_view digits = line_.substr(pos_);
        if (digits.empty() || digits.size() > 8)
            return Fail(reason, "a dword needs 1 to 8 hexadecimal digits");
        value = 0;
        for (char c : digits) {
            int digit = HexDigit(c);
            if (digit < 0) return Fail(reason, "a dword needs 1 to 8 hexadecimal digits");
            // With at most 8 digits this cannot overflow 32 bits; "ff" goes from 15 to 15 * 16 +
            // 15 = 255.
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        pos_ = line_.size();
        return true;
    }

private:
    // The escape after a backslash.
    bool Unescape(std::string& out, std::string& reason) {
        if (pos_ == line_.size()) return Fail(reason, "quoted text is not closed");
        switch (char e = line_[pos_++]) {
            case '\\':
            case '"':
                out += e;
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'x': {
                // Both digits must lie on the line, and the second is looked at only when the
                // first is good; \x41 gives 4 * 16 + 1 = 65, an "A".
                int high = pos_ + 1 < line_.size() ? HexDigit(line_[pos_]) : -1;
                int low = high < 0 ? -1 : HexDigit(line_[pos_ + 1]);
                if (low < 0) return Fail(reason, "\\x needs two hexadecimal digits");
                out += static_cast<char>(high * 16 + low);
                pos_ += 2;
                return true;
            }
            default:
                return Fail(reason, "unknown escape in quotes");
        }
    }

    static bool Fail(std::string& reason, const char* text) {
        reason = text;
        return false;
    }

    std::string_view line_;
    // Stays within 0 and the line's size, as substr throws beyond that.
    size_t pos_ = 0;
};

bool UnescapePath(std::string_view text, std::string& path, std::string& reason) {
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // The second digit's index must exist: in "a%41" the "%" is at 1 and 3 < 4 holds, while
        // "a%4" is refused.
        int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = high < 0 ? -1 : HexDigit(text[i + 2]);
        if (low < 0) {
            reason = "% in a key path needs two hexadecimal digits";
            return false;
        }
        path += static_cast<char>(high * 16 + low);
        // Passes the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return true;
}

bool ReadValueLine(std::string_view line, KeyData& key, std::string& reason) {
    LineReader reader(line);
    Value value;
    if (!reader.Quoted(value.name, reason)) return false;
    if (!reader.Skip("=")) {
        reason = "\"=\" expected after the value name";
        return false;
    }
    // The prefix decides the type. A string that begins with "dword:" is not mistaken for a
    // number, because its opening quote comes first.
    if (reader.Skip(kDwordPrefix)) {
        uint32_t dword = 0;
        if (!reader.Dword(dword, reason)) return false;
        value.data = dword;
    } else {
        std::string text;
        if (!reader.Quoted(text, reason)) return false;
        value.data = std::move(text);
    }
    if (!reader.AtEnd()) {
        reason = "unexpected text after the value";
        return false;
    }
    std::string folded = Fold(value.name);
    // Compared in folded form, so "Size" and "SIZE" in one key clash.
    if (key.values.contains(folded)) {
        reason = "value given twice in one key";
        return false;
    }
    key.values.emplace(std::move(folded), std::move(value));
    return true;
}

}  // namespace

std::string WriteHiveText(const Hive& hive) {
    std::string out(kFirstLine);
    out += '\n';
    for (const auto& [folded, key] : hive.keys()) {
        if (folded.empty() && key.values.empty()) continue;  // the root is implied
        // Keys without values are written too, or they would be gone after the next load. A root
        // that has values appears as "[]", which reads back as the empty path.
        out += "\n[" + EscapePath(key.path) + "]\n";
        for (const auto& [name, value] : key.values) WriteValue(value, out);
    }
    return out;
}

bool ReadHiveText(std::string_view text, Hive& hive, std::string& error) {
    // The key that value lines go to. It points into the hive's map, and std::map leaves its
    // entries in place when later keys are added.
    KeyData* key = nullptr;
    size_t number = 0;
    std::string reason;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break; the text is then used up.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);  // tolerate an editor's line ends

        bool good = true;
        if (number == 1) {
            good = line == kFirstLine;
            if (!good) reason = "not a registry store (first line)";
        } else if (line.empty() || line.starts_with(';')) {
            // Nothing of these lines reaches the hive, so comments are lost at the next write.
            continue;
        } else if (line.starts_with('[')) {
            std::string path;
            good = line.size() >= 2 && line.ends_with(']');
            if (!good) reason = "key line does not end with \"]\"";
            good = good && UnescapePath(line.substr(1, line.size() - 2), path, reason);
            // Create also adds missing parents, so key lines may come in any order. A key given
            // twice is continued, and its values must still differ in name.
            if (good) key = &hive.Create(NormalizePath(path));
        } else if (!key) {
            good = false;
            reason = "value before the first key";
        } else {
            good = ReadValueLine(line, *key, reason);
        }
        if (!good) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (number == 0) {
        error = "empty file";
        return false;
    }
    return true;
}

}  // namespace platform::registry::detail
