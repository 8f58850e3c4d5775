/*
 * Builds a coloured title strip on a panel and puts a small shaded square in every corner of it.
 */
#include "app/panels/title_bar.h"

#include <QLabel>

#include "app/panels/popup_layout.h"

void MakeTitleBar(QWidget* panel, const QRect& bar, const QColor& colour, const QColor& cornerShade) {
    auto* background = popup::MakeControl<QLabel>(panel, 1198, bar);
    background->setAutoFillBackground(true);
    background->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
    // QRect's right() and bottom() name the last pixel inside, so a 2 by 2 square starts one
    // before them: with right() at 99 it covers x 98 and 99.
    const struct {
        int id;
        QPoint at;
    } corners[] = {{1203, bar.topLeft()},
                   {1205, QPoint(bar.left(), bar.bottom() - 1)},
                   {1204, QPoint(bar.right() - 1, bar.top())},
                   {1206, QPoint(bar.right() - 1, bar.bottom() - 1)}};
    for (const auto& corner : corners) {
        auto* image = popup::MakeControl<QLabel>(panel, corner.id, QRect(corner.at, QSize(2, 2)));
        image->setStyleSheet(QStringLiteral("background-color: %1;").arg(cornerShade.name()));
    }
}
