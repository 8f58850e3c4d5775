/*
 * Lays out a block of text in a box and either measures it or renders it as 8-bit grey, black on
 * white. Both entry points go through Prepare, so they agree on the size. The layout is done
 * upright: for an odd number of quarter turns the sides of the box are swapped before it and those
 * of the result after it. The output parameters are written only when the result is kOk.
 */
#include "platform/ui/text_bitmap.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <climits>
#include <cstring>

namespace platform::ui {
namespace {

// Large enough for any box, small enough that Qt's layout arithmetic stays in range.
constexpr int kUnboundedExtent = 1 << 24;

struct Layout {
    QFont font;
    QString text;
    int flags = 0;
    int width = 0;  // before turning
    int height = 0;
};

TextResult Prepare(const TextBlock& block, Layout& layout) {
    layout.text = QString::fromUtf8(block.text.data(), static_cast<qsizetype>(block.text.size()));
    if (layout.text.isEmpty()) return TextResult::kEmpty;
    // Qt's font classes need the application object, so its absence counts as a font failure.
    if (qGuiApp == nullptr || block.pixelHeight <= 0 || block.pixelHeight > kUnboundedExtent)
        return TextResult::kFontFailed;
    const QString face = QString::fromUtf8(block.face.c_str());
    // An empty or unknown face takes the system's general font, rather than whatever Qt's font
    // matching would put in its place.
    layout.font = !face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive)
                      ? QFont(face)
                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    layout.font.setPixelSize(block.pixelHeight);
    layout.font.setWeight(QFont::Normal);
    layout.font.setItalic(false);
    layout.font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::ForceOutline));

    // A box 300 wide and 100 high with rotation 1 is laid out 100 wide and 300 high, then turned.
    const bool turned = block.rotation % 2 != 0;
    const int boxWidth = turned ? block.boxHeight : block.boxWidth;
    const int boxHeight = turned ? block.boxWidth : block.boxHeight;
    layout.flags = Qt::AlignTop | (block.alignRight ? Qt::AlignRight : Qt::AlignLeft);
    // A negative side is open: text wraps only at a given width, and an open side takes the
    // measured extent. A given height stands even if the text needs more, and the rest is cut off
    // when drawn.
    if (boxWidth >= 0) layout.flags |= Qt::TextWordWrap;
    const QRect room(0, 0, boxWidth >= 0 ? boxWidth : kUnboundedExtent, kUnboundedExtent);
    const QRect needed = QFontMetrics(layout.font).boundingRect(room, layout.flags, layout.text);
    layout.width = boxWidth >= 0 ? boxWidth : needed.width();
    layout.height = boxHeight >= 0 ? boxHeight : needed.height();
    if (layout.width <= 0 || layout.height <= 0) return TextResult::kEmpty;
    return TextResult::kOk;
}

}  // namespace

TextResult MeasureTextBlock(const TextBlock& block, int& width, int& height) {
    Layout layout;
    const TextResult result = Prepare(block, layout);
    if (result != TextResult::kOk) return result;
    const bool turned = block.rotation % 2 != 0;
    width = turned ? layout.height : layout.width;
    height = turned ? layout.width : layout.height;
    return TextResult::kOk;
}

TextResult RenderTextBlock(const TextBlock& block, std::vector<uint8_t>& grey, int& width, int& height) {
    Layout layout;
    const TextResult result = Prepare(block, layout);
    if (result != TextResult::kOk) return result;
    QImage upright(layout.width, layout.height, QImage::Format_Grayscale8);
    // A QImage is null when its memory cannot be allocated.
    if (upright.isNull()) return TextResult::kDrawFailed;
    // QImage leaves new pixels uninitialised, and the text covers only some of them.
    upright.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read or turned.
        QPainter painter(&upright);
        if (!painter.isActive()) return TextResult::kDrawFailed;
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(layout.font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, layout.width, layout.height), layout.flags, layout.text);
    }
    // Quarter turns counter-clockwise as seen on the page (y grows downwards).
    const QImage turned = block.rotation % 4 == 0
                              ? upright
                              : upright.transformed(QTransform().rotate(-90.0 * (block.rotation % 4)));
    if (turned.isNull()) return TextResult::kDrawFailed;
    width = turned.width();
    height = turned.height();
    grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Copied line by line because QImage pads each line to a multiple of four bytes: a width of 10
    // takes 12 bytes there but 10 in grey.
    for (int y = 0; y < height; ++y)
        std::memcpy(grey.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    turned.constScanLine(y), static_cast<size_t>(width));
    return TextResult::kOk;
}

}  // namespace platform::ui
