/*
 * Byte and text helpers: comparisons that give 1 for a difference and 0 for equality, a copy that
 * truncates to its destination, and a decimal reader bounded by a length.
 */
#include "fe_engine/text.h"

#include <cstring>

namespace familye {

int32_t BytesDiffer(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) != 0 ? 1 : 0;
}

int32_t TextDiffers(const char* a, const char* b) {
    return std::strcmp(a, b) != 0 ? 1 : 0;
}

void TextCopy(char* destination, size_t room, const char* source) {
    if (room == 0) return;
    size_t i = 0;
    for (; i + 1 < room && source[i]; ++i) destination[i] = source[i];
    destination[i] = '\0';
}

int32_t ParseDecimal(const char* text, size_t n) {
    bool negative = false;
    bool started = false;
    int64_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // Minus signs may repeat before the digits, so "--5" gives -5; after a digit one ends the
        // number, and "12-3" gives 12.
        if (c == '-' && !started) {
            negative = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        started = true;
        // Held within 32 bits: a longer number saturates rather than wrapping.
        if (value < INT32_MAX) value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace familye
