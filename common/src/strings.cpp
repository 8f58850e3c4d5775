/*
 * String helpers that cut text to the destination's size, along with ASCII-only comparison that
 * ignores case and expansion of written line feeds. The copying and appending functions all end in
 * CopyCut. They turn away a null or zero-sized destination first, because the room calculation
 * there would otherwise wrap around.
 */
#include "common/strings.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most n bytes of src behind dest[used] and terminates; the caller has
// made sure dest has room for at least the zero. memmove keeps overlapping
// arguments harmless.
char* CopyCut(char* dest, size_t destSize, size_t used, const char* src, size_t n) {
    // One byte is set aside for the zero: size 8 with 3 used leaves room for 4.
    const size_t room = destSize - 1 - used;
    const size_t count = n < room ? n : room;
    std::memmove(dest + used, src, count);
    dest[used + count] = '\0';
    return dest;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

char* StrCpyS(char* dest, size_t destSize, const char* src) {
    if (dest == nullptr || destSize == 0) return dest;
    if (src == nullptr) src = "";
    return CopyCut(dest, destSize, 0, src, std::strlen(src));
}

char* StrNCpyS(char* dest, size_t destSize, const char* src, size_t count) {
    if (dest == nullptr || destSize == 0) return dest;
    if (src == nullptr) src = "";
    // strnlen stops at count, so src needs no zero within its first count bytes.
    return CopyCut(dest, destSize, 0, src, strnlen(src, count));
}

char* StrCatS(char* dest, size_t destSize, const char* src) {
    if (dest == nullptr || destSize == 0) return dest;
    if (src == nullptr) src = "";
    // A destination without a zero inside its size is taken as full.
    size_t used = strnlen(dest, destSize);
    // Leaves a room of 0, so nothing is appended and the last byte becomes the zero.
    if (used == destSize) used = destSize - 1;
    return CopyCut(dest, destSize, used, src, std::strlen(src));
}

int VSPrintfS(char* dest, size_t destSize, const char* format, va_list args) {
    if (dest == nullptr || destSize == 0) return -1;
    if (format == nullptr) {
        dest[0] = '\0';
        return -1;
    }
    // Returns the full length wanted, even when cut: 10 characters into size 8 make the function
    // return 7.
    const int needed = std::vsnprintf(dest, destSize, format, args);
    if (needed < 0) {
        dest[0] = '\0';
        return -1;
    }
    // vsnprintf cuts and terminates; report what actually landed in dest.
    return static_cast<size_t>(needed) < destSize ? needed : static_cast<int>(destSize - 1);
}

int SPrintfS(char* dest, size_t destSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = VSPrintfS(dest, destSize, format, args);
    va_end(args);
    return written;
}

int StrICmp(const char* a, const char* b) {
    // The largest size_t serves as no limit; the comparison ends at a difference or at the zero.
    return StrNICmp(a, b, static_cast<size_t>(-1));
}

int StrNICmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII on every platform.
        const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == '\0') return 0;
    }
    return 0;
}

std::string ExpandLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end, or before another character, is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
