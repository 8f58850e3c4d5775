#pragma once
// Font descriptions (common/font_spec.h) turned into Qt fonts and back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>

#include "common/font_spec.h"

QFont MakeFont(const FontDescription& description);
FontDescription DescriptionOf(const QFont& font);
// Logical vertical resolution of the primary display; 96 without a display.
int DisplayDpiY();
