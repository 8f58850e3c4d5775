/*
 * Parses a font text into a point size and style flags, and applies them to a font description
 * with the size turned into a pixel height.
 */
#include "common/font_spec.h"

#include <cstdlib>
#include <limits>

std::optional<FontSpec> ParseFontSpec(std::string_view value) {
    std::string compact;
    for (char c : value) {
        if (c != ' ') compact += c;
    }
    if (compact.empty()) return std::nullopt;
    // Without a comma the whole text is used, and atoi stops at the first non-digit. "12, B, U"
    // gives size 12, bold and underlined.
    const int size = std::atoi(compact.substr(0, compact.find(',')).c_str());
    if (size <= 0) return std::nullopt;
    FontSpec spec;
    spec.size = size;
    spec.bold = compact.find('B') != std::string::npos;
    spec.italic = compact.find('I') != std::string::npos;
    spec.underline = compact.find('U') != std::string::npos;
    return spec;
}

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Adding half the divisor rounds halves away from zero; 10 * 96 / 72 gives 13. A result of -1
    // also stands for a zero divisor or an overflow.
    const int64_t magnitude = (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(denominator);
    if (magnitude > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t FontHeightForPoints(int size, int dpi) {
    if (dpi <= 0) dpi = 96;
    const int64_t pixels = MulDiv(size, dpi, 72);
    // Scales the pixels to 96 dpi, rounding up, and negates them: size 10 at 144 dpi is 20 pixels
    // and gives -14.
    return static_cast<int32_t>(-((pixels * 96 + dpi - 1) / dpi));
}

void ApplyFontSpecTo(FontDescription& font, const FontSpec& spec, int dpi) {
    font.height = FontHeightForPoints(spec.size, dpi);
    font.weight = spec.bold ? 700 : 400;
    font.italic = spec.italic;
    font.underline = spec.underline;
}
