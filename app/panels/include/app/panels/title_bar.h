#pragma once
// The dark bar behind a panel's title (control 1198): one colour stretched over
// its rectangle, with four 2 x 2 corner pictures in a lighter shade that round it
// (1203 top left, 1205 bottom left, 1204 top right, 1206 bottom right).

#include <QColor>
#include <QRect>

class QWidget;

void MakeTitleBar(QWidget* panel, const QRect& bar, const QColor& colour, const QColor& cornerShade);
