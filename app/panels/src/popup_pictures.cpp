/*
 * Draws the animation frames of the wait and progress boxes with QPainter, so they need no picture
 * files. Each call paints a new pair, which the caller can show in turn.
 */
#include "popup_pictures.h"

#include <QPainter>

namespace {

constexpr int kFrameSize = 32;

// A sheet of paper with rows of dots; the frames light alternate rows.
QPixmap PaperFrame(int litRow, const QColor& ink) {
    QPixmap frame(kFrameSize, kFrameSize);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    // With its one pixel outline the sheet covers columns 6 to 25 and rows 2 to 29, which centres
    // it in the frame.
    painter.drawRect(6, 2, 19, 27);
    for (int row = 0; row < 4; ++row) {
        // litRow 0 inks rows 0 and 2, litRow 1 rows 1 and 3, so alternating the two frames makes
        // the rows seem to move.
        painter.fillRect(QRect(10, 6 + 6 * row, 12, 3), row % 2 == litRow ? ink : QColor(210, 210, 210));
    }
    painter.end();
    return frame;
}

// A round lamp, on or off.
QPixmap LampFrame(bool on) {
    QPixmap frame(kFrameSize, kFrameSize);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(on ? QColor(60, 170, 80) : QColor(200, 200, 200));
    // A margin of 4.5 on every side centres the circle, since 4.5 + 23 + 4.5 is 32.
    painter.drawEllipse(QRectF(4.5, 4.5, 23, 23));
    painter.end();
    return frame;
}

}  // namespace

std::vector<QPixmap> MakeWaitFrames() {
    return {PaperFrame(0, QColor(70, 130, 220)), PaperFrame(1, QColor(70, 130, 220))};
}

std::vector<QPixmap> MakeProgressFrames() {
    return {LampFrame(true), LampFrame(false)};
}
