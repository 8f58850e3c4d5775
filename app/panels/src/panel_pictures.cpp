/*
 * Supplies the panels' pictures at a requested pixel size, rendered from an SVG file named after
 * the bitmap id. If the drawing cannot be loaded, PlainBitmap paints a simple one instead, so a
 * missing file is not reported as an error.
 */
#include "app/panels/panel_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <string>

#include "app/core/calib_app.h"

namespace {

constexpr int kBannerId = 244;
constexpr int kMenuBackgroundId = 245;

// The stand-in for a missing drawing: the banner a blue band, the menu a light
// background, every other picture a coloured square in a light frame.
QPixmap PlainBitmap(int bitmapId, int width, int height) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    switch (bitmapId) {
        case kBannerId: {
            QLinearGradient band(0, 0, width, 0);
            band.setColorAt(0, QColor(40, 70, 140));
            band.setColorAt(1, QColor(200, 215, 240));
            painter.fillRect(pixmap.rect(), band);
            break;
        }
        case kMenuBackgroundId:
            pixmap.fill(QColor(240, 243, 248));
            break;
        default: {
            static const QColor kRows[] = {QColor(30, 120, 200), QColor(40, 160, 90), QColor(200, 130, 30),
                                           QColor(140, 80, 170)};
            // The ids 262 to 265 map to colours 0 to 3 in order; other ids take the remainder by
            // 4, so 306 gets colour 2. A negative id could index outside the table.
            const int row = bitmapId >= 262 && bitmapId <= 265 ? bitmapId - 262 : bitmapId % 4;
            pixmap.fill(Qt::white);
            painter.fillRect(QRect(2, 2, width - 4, height - 4), kRows[row]);
            break;
        }
    }
    return pixmap;
}

}  // namespace

QString PanelPicturePath(const CCalibApp& app, int bitmapId) {
    std::string resources;
    app.GetResourcesDir(resources);
    // Bitmap 306, for example, is looked up as Pictures/306.svg under the resources directory.
    return QString::fromStdString(resources) + QString("/Pictures/%1.svg").arg(bitmapId);
}

QPixmap PanelBitmap(const CCalibApp& app, int bitmapId, int width, int height) {
    QSvgRenderer drawing(PanelPicturePath(app, bitmapId));
    if (!drawing.isValid() || width <= 0 || height <= 0) return PlainBitmap(bitmapId, width, height);
    QPixmap pixmap(width, height);
    // A new pixmap has undefined content, and it has to be filled before the painter opens, since
    // QPixmap refuses to fill while being painted on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched to the whole target, so callers choose a size with matching
    // proportions.
    drawing.render(&painter, QRectF(0, 0, width, height));
    return pixmap;
}
