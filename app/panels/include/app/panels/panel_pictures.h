#pragma once
// The panels' pictures by bitmap id, at the size of the control that shows them.
// Each is an SVG drawing of the installation (Resources/Pictures/<id>.svg); a
// missing or unreadable drawing gives a plain picture drawn in code, so that a
// damaged installation still shows every panel.

#include <QPixmap>
#include <QString>

class CCalibApp;

// The drawing of a bitmap id in the resources folder.
QString PanelPicturePath(const CCalibApp& app, int bitmapId);
QPixmap PanelBitmap(const CCalibApp& app, int bitmapId, int width, int height);
