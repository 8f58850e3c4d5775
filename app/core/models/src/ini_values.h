#pragma once
// Reading single values of the model INI files and the conversions their values
// go through: the standard decimal and floating-point conversions, and the
// positional rules of the comma-separated lists.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace models {

// The value of key in [section] of the file (an empty section name looks the key
// up without sections); empty when the file, the section or the key is missing.
// Each lookup opens and closes the file, as the reader works from the start.
std::string ReadIniValue(const std::string& path, const char* section, const char* key);

// The decimal number at the start of text: leading blanks skipped, an optional
// sign, the digits up to the first other character; 0 when there are none. Values
// beyond 32 bits are held at the nearest 32-bit limit.
int32_t DecimalAt(std::string_view text);
// The floating-point number at the start of text, with '.' as decimal point
// whatever the locale; 0.0 when there is none.
double DoubleAt(std::string_view text);

// Walks a comma-separated list by position: Before() takes the number in front of
// the next comma and moves past it, or gives 0 and stays when no comma follows;
// Rest() takes the number at the current position.
class CommaList {
public:
    explicit CommaList(std::string text) : text_(std::move(text)) {}
    int32_t Before();
    void Skip() { Before(); }
    int32_t Rest() const;
    // Whether the text up to the next comma (or the end) is empty.
    bool NextPieceEmpty() const;

private:
    std::string text_;
    size_t position_ = 0;
};

// Integers separated by single commas, read in order until one is missing or at
// most max; "1,2,x,4" gives {1, 2}.
std::vector<int32_t> ScanIntegers(std::string_view text, size_t max);

}  // namespace models
