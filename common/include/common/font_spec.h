#pragma once
// Font sizes and styles as the settings files give them, shared by the program and
// the measuring plug-ins: both turn a "size,flags" entry into the same pixel height.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A font as the settings define it: a face, a pixel height (negative: the height of
// the characters), a weight and two style flags.
struct FontDescription {
    std::string face{};
    int32_t height = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
};

// A font value of the settings: a point size, a comma, and any of the letters
// B (bold), I (italic), U (underline); blanks are ignored.
struct FontSpec {
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
// Nullopt when the value is empty or its size (the number before the first comma,
// or the whole value without a comma) is not above 0.
std::optional<FontSpec> ParseFontSpec(std::string_view value);

// number * numerator / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);
// The height of a font of size points on a display of dpi pixels per inch, as the
// pixel height at 96 pixels per inch rounded up, negated.
int32_t FontHeightForPoints(int size, int dpi);

// Applies a parsed value to a description at the given display resolution.
void ApplyFontSpecTo(FontDescription& font, const FontSpec& spec, int dpi);
