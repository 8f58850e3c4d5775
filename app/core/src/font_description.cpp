/*
 * Converts between font descriptions and QFont, and gives the screen resolution used for font
 * sizes. Heights are in pixels: DescriptionOf stores them as negative numbers and MakeFont takes
 * the absolute value, so 16 pixels become -16 and then 16 again. A height of 0 or an empty face
 * leaves Qt's default in place.
 */
#include "app/core/font_description.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <limits>

QFont MakeFont(const FontDescription& description) {
    QFont font;
    if (!description.face.empty()) font.setFamilies({QString::fromStdString(description.face)});
    if (description.height != 0) font.setPixelSize(std::abs(description.height));
    font.setWeight(static_cast<QFont::Weight>(description.weight));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    return font;
}

FontDescription DescriptionOf(const QFont& font) {
    FontDescription description;
    description.face = font.family().toStdString();
    // A font sized in points reports -1 here, so the size is taken from the font actually
    // resolved.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    description.height = -pixels;
    description.weight = font.weight();
    description.italic = font.italic();
    description.underline = font.underline();
    return description;
}

int DisplayDpiY() {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}
