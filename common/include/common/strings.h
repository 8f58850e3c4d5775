#pragma once
// Bounded string helpers. None writes beyond the destination: a source that does
// not fit is cut and the destination is always terminated (when its size is not 0).

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

char* StrCpyS(char* dest, size_t destSize, const char* src);
// Copies at most count characters of src and terminates dest.
char* StrNCpyS(char* dest, size_t destSize, const char* src, size_t count);
char* StrCatS(char* dest, size_t destSize, const char* src);
// Return the number of characters written (without the terminating zero), or -1
// on a formatting error (dest then holds an empty string) or when dest has no room
// even for the zero.
int VSPrintfS(char* dest, size_t destSize, const char* format, va_list args);
int SPrintfS(char* dest, size_t destSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Comparison without regard to ASCII letter case: negative, 0 or positive.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t count);

// Installation texts write a line break as the two characters backslash and n.
std::string ExpandLineFeeds(std::string_view text);
