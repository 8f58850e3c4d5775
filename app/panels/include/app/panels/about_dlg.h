#pragma once
// The splash screen and the about box: one picture with the product name and
// version and the copyright line at its bottom. The splash screen adds the
// language's text picture; the about box closes on any key or a left click.

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <optional>
#include <string>

class CCalibApp;
class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the picture and the two text lines.
    static constexpr int kPictureId = 1217;
    static constexpr int kTitleLineId = 1218;
    static constexpr int kFootLineId = 1219;
    // Top of the text picture on the background picture.
    static constexpr int kOverlayTop = 124;

    // Without a rectangle the box is the splash screen; with the main window's
    // rectangle it is the about box, centred on it.
    explicit CAboutDlg(CCalibApp& app, std::optional<QRect> ownerRect = std::nullopt);

    bool IsSplash() const { return !ownerRect.has_value(); }
    // The language's splash text picture, else the English one, else empty.
    std::string GetSplashImagePath() const;
    bool LoadSplashImage();

    const QRect& BackgroundRect() const { return backgroundRect; }
    const QRect& OverlayRect() const { return overlayRect; }
    bool HasOverlay() const { return !overlayBitmap.isNull(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ComposePicture();
    void PlaceWindow();

    CCalibApp& app_;
    QLabel* pictureCtrl;
    QLabel* titleLine;
    QLabel* footLine;
    std::optional<QRect> ownerRect;
    QPixmap backgroundBitmap;
    QPixmap overlayBitmap;
    QRect backgroundRect;
    QRect overlayRect;
};
