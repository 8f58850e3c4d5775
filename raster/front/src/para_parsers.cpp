/*
 * Parsers that turn the text of one value into numbers, byte tables or settings for the keyword
 * handlers. The integer lists, the ink table and the border numbers share ReadUnsigned, which
 * takes digits only, and then apply their own limits. Result conventions differ: a next position
 * or null, a count or a negative code, or 0 for success, so a caller has to test for the right
 * one. Functions that fill a ParaSetCL or BorderInfo write it after their checks have passed.
 */
#include "para_parsers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "qhr_stages.h"

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads digits into value, held at the largest unsigned value on overflow.
const char* ReadUnsigned(const char* p, unsigned long long* value, int* digits) {
    *value = 0;
    *digits = 0;
    while (IsDigit(*p)) {
        // The limit leaves room for one more digit, so the sum cannot wrap. Beyond it digits are
        // counted but not added, and the value stays far above INT_MAX and UINT_MAX, where callers
        // limit or refuse it.
        if (*value <= (ULLONG_MAX - 9) / 10) *value = *value * 10 + (*p - '0');
        ++p;
        ++*digits;
    }
    return p;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Text after the number is ignored: "12ab" gives 12, and text without a number gives 0. Numbers
// outside int are held at its limits.
int LeadingInt(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

const char* get_int_list(const char* text, const char* separators, int max, int* count, int* values) {
    *count = 0;
    const char* p = text;
    while (true) {
        unsigned long long value = 0;
        int digits = 0;
        p = ReadUnsigned(p, &value, &digits);
        if (digits == 0) return nullptr;
        // The number beyond the limit is read but not stored, and count max + 1 tells the caller
        // there were too many.
        if (*count == max) {
            *count = max + 1;
            return p;
        }
        values[(*count)++] = value > INT_MAX ? INT_MAX : static_cast<int>(value);
        // The end is tested separately because strchr also finds the terminator of separators, and
        // p would then step past the text.
        if (*p == '\0' || std::strchr(separators, *p) == nullptr) return p;
        ++p;
    }
}

const char* get_uint_item(unsigned* value, const char* text) {
    unsigned long long number = 0;
    int digits = 0;
    const char* p = ReadUnsigned(text, &number, &digits);
    if (digits == 0) return nullptr;
    *value = number > UINT_MAX ? UINT_MAX : static_cast<unsigned>(number);
    return *p == ',' ? p + 1 : p;
}

// Returns -3 for a missing number or wrong character, -2 for a number above 255 and -1 for too
// many; bytes may then be partly filled.
int get_byte_list(const char* text, uint8_t* bytes, char separator, int max) {
    int count = 0;
    const char* p = text;
    while (true) {
        unsigned long long value = 0;
        int digits = 0;
        p = ReadUnsigned(p, &value, &digits);
        if (digits == 0 || digits > 10) return -3;
        if (value >= 256) return -2;
        if (count == max) return -1;
        bytes[count++] = static_cast<uint8_t>(value);
        if (*p == '\0') return count;
        if (*p != separator) return -3;
        ++p;
    }
}

int get_uint_list(const char* text, int max, unsigned* values, char separator) {
    int count = 0;
    const char* p = text;
    while (true) {
        unsigned long long value = 0;
        int digits = 0;
        p = ReadUnsigned(p, &value, &digits);
        if (digits == 0) return -3;
        if (count == max) return -1;
        values[count++] = value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
        if (*p == '\0') return count;
        if (*p != separator) return -3;
        ++p;
    }
}

// Exactly count numbers are needed: fewer give -4, more give -1. With '-' as separator, a second
// '-' is a sign, so "1--2" reads 1 and -2.
int get_double_list(char separator, int count, const char* text, double* values) {
    int read = 0;
    const char* p = text;
    while (true) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p) return -3;
        if (read == count) return -1;
        values[read++] = value;
        p = end;
        if (*p == '\0') return read == count ? read : -4;
        if (*p != separator) return -3;
        ++p;
    }
}

int get_double_pair(const char* text, double* first, double* second) {
    char* end = nullptr;
    *first = std::strtod(text, &end);
    if (end == text || (*end != ',' && *end != ';')) return -1;
    const char* rest = end + 1;
    *second = std::strtod(rest, &end);
    if (end == rest || *end != '\0') return -1;
    return 1;
}

// The kind tells the sign: 3 for none, 2 for minus, 1 for plus, and 0 for text that is not one
// whole number. Blanks may surround it but not follow the sign.
int NumStrQ(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    int kind = 3;
    if (*p == '+') {
        kind = 1;
        ++p;
    } else if (*p == '-') {
        kind = 2;
        ++p;
    }
    if (!IsDigit(*p)) return 0;
    while (IsDigit(*p)) ++p;
    while (IsBlank(*p)) ++p;
    return *p == '\0' ? kind : 0;
}

int get_ink_id(const char* text, ParaSetCL* para) {
    struct Prefix {
        const char* text;
        uint8_t kind;
    };
    static constexpr Prefix kPrefixes[] = {
        {"cmykcm:", 3}, {"kcmycm:", 3}, {"cmyk:", 2}, {"kcmy:", 2}, {"cmy:", 1}};
    uint8_t kind = 0;
    const char* p = nullptr;
    for (const Prefix& prefix : kPrefixes) {
        if (StartsWithNoCase(text, prefix.text)) {
            kind = prefix.kind;
            p = text + std::strlen(prefix.text);
            break;
        }
    }
    if (p == nullptr) {
        if (!StartsWithNoCase(text, "id=") || !IsDigit(text[3])) return -1;
        kind = static_cast<uint8_t>(text[3] - '0');
        p = text + 4;
    }

    // Built locally, so a refused text keeps the old inkId. "cmyk:1,2" becomes 'C', 'W', ':', 2,
    // 1, 2, 254, 255; a ':' after a number closes the group and opens another of the same kind.
    std::array<uint8_t, ParaSetCL::kInkIdSize> table{};
    size_t used = 0;
    // A group needs "CW:", the kind and its closing 254; the table its final 255.
    auto openGroup = [&]() {
        if (used + 4 + 1 + 1 > table.size()) return false;
        table[used++] = 'C';
        table[used++] = 'W';
        table[used++] = ':';
        table[used++] = kind;
        return true;
    };
    openGroup();
    while (true) {
        unsigned long long value = 0;
        int digits = 0;
        p = ReadUnsigned(p, &value, &digits);
        if (digits == 0 || value > 255) return -1;
        // Leaves room for the value and the closing 254 and 255, so the writes after the loop need
        // no test.
        if (used + 1 + 2 > table.size()) return -1;
        table[used++] = static_cast<uint8_t>(value);
        if (*p == ',' || *p == '-') {
            ++p;
        } else if (*p == ':') {
            ++p;
            table[used++] = 254;
            if (!openGroup()) return 0;
        } else if (*p == '\0') {
            break;
        } else {
            return -1;
        }
    }
    table[used++] = 254;
    table[used++] = 255;
    para->inkId = table;
    return 1;
}

int get_border_info(const char* text, BorderInfo* border) {
    char* end = nullptr;
    // strtoul would also take blanks or a sign, so the first character is checked here.
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return 1;
    const unsigned long hex = std::strtoul(text, &end, 16);
    const char* p = end;
    if (*p++ != ':') return 2;
    int unit = 0;
    if (std::strncmp(p, "mm", 2) == 0 && p[2] == ':') {
        unit = 0;
        p += 2;
    } else if (std::strncmp(p, "pix", 3) == 0 && p[3] == ':') {
        unit = 1;
        p += 3;
    } else if (std::strncmp(p, "mm", 2) == 0 || std::strncmp(p, "pix", 3) == 0) {
        return 4;
    } else {
        return 3;
    }
    ++p;
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        unsigned long long value = 0;
        int digits = 0;
        p = ReadUnsigned(p, &value, &digits);
        if (digits == 0) return 5;
        numbers[i] = value > INT_MAX ? INT_MAX : static_cast<int>(value);
        if (i < 3 && *p++ != ',') return 6;
    }
    // For "1f:mm:1,2,3,4" this stores 31, unit 0 and the four numbers.
    border->hexValue = static_cast<unsigned>(hex);
    border->unit = unit;
    border->numbers = numbers;
    return 0;
}

int set_vdot_rate(double small, double middle, double large, ParaSetCL* para) {
    // Without a large weight the small one is the base, or the middle one if small is 0 too: (0,
    // 2, 0) gives rates 0 and 1.
    if (large == 0) large = small != 0 ? small : middle;
    if (small == 0 && middle == 0 && large == 0) return 1;
    if ((middle != 0 && middle < small) || large < middle) return 2;
    if (large == 0) return 3;
    para->vdotSmall = small / large;
    para->vdotMiddle = middle / large;
    return 0;
}

bool set_memerr(const char* text) {
    QhrEngineMemory& memory = GetQhrStages().Memory();
    if (std::strcmp(text, "-") == 0) {
        memory.ClearFailures();
        return true;
    }
    const char* colon = std::strchr(text, ':');
    // The text must be a nonempty name, a colon and a number without a sign.
    if (colon == nullptr || colon == text || NumStrQ(colon + 1) != 3) return false;
    return memory.ArmFailure(std::string(text, colon), LeadingInt(colon + 1));
}

int load_file(const char* path, std::vector<uint8_t>* data, size_t maxSize) {
    return platform::ReadWholeFile(path, *data, maxSize);
}
