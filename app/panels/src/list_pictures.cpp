/*
 * Draws the pictures of the calibration lists with QPainter, so no image files are needed. Both
 * functions return plain vectors in which only the position identifies a picture, so their order
 * is part of the contract.
 */
#include "list_pictures.h"

#include <QPainter>
#include <QPolygon>

namespace {

constexpr int kRowPictureWidth = 64;
constexpr int kPictureHeight = 16;
constexpr int kMarkWidth = 8;
const QColor kLightField(246, 246, 246);

QPixmap StatePicture(const QColor& mark) {
    QPixmap picture(kRowPictureWidth, kPictureHeight);
    picture.fill(kLightField);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, kRowPictureWidth / 2, kPictureHeight), mark);
    painter.setPen(mark.darker(160));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 31 by 15 covers
    // exactly the 32 by 16 mark.
    painter.drawRect(QRect(0, 0, kRowPictureWidth / 2 - 1, kPictureHeight - 1));
    // Ends painting before the pixmap is returned, since the painter still refers to it.
    painter.end();
    return picture;
}

QPixmap CheckMark() {
    QPixmap picture(kRowPictureWidth, kPictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.5));
    // The mark sits in the middle of the picture.
    painter.drawPolyline(QPolygon({QPoint(26, 8), QPoint(30, 12), QPoint(38, 3)}));
    painter.end();
    return picture;
}

QPixmap SortMark(bool ascending, bool blank) {
    QPixmap picture(kMarkWidth, kPictureHeight);
    picture.fill(Qt::transparent);
    // Leaves before a painter is needed; the blank picture keeps the same size as the two marks.
    if (blank) return picture;
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 96));
    if (ascending) {
        painter.drawPolygon(QPolygon({QPoint(0, 10), QPoint(7, 10), QPoint(4, 5)}));
    } else {
        painter.drawPolygon(QPolygon({QPoint(0, 6), QPoint(7, 6), QPoint(4, 11)}));
    }
    painter.end();
    return picture;
}

}  // namespace

std::vector<QPixmap> MakeRowPictures() {
    // State pictures take positions 0 to 5 and the check mark 6; inserting one moves those after
    // it.
    return {StatePicture(QColor(160, 160, 160)),
            StatePicture(QColor(70, 130, 220)),
            StatePicture(QColor(60, 170, 80)),
            StatePicture(QColor(240, 150, 40)),
            StatePicture(QColor(150, 90, 200)),
            StatePicture(QColor(40, 170, 170)),
            CheckMark()};
}

std::vector<QPixmap> MakeSortMarkPictures() {
    return {SortMark(true, true), SortMark(true, false), SortMark(false, false)};
}
