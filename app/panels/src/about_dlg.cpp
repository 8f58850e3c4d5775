/*
 * Shows a frameless window that serves either as a splash screen or as a box the operator
 * dismisses, with two lines of text lying on a picture. The constructor does the work in a fixed
 * order: the background is loaded first because its size decides the layout, a splash adds the
 * language's overlay, both are painted into one pixmap, and then the labels and the window are
 * placed. Afterwards only keys and mouse presses matter, and the role decides whether they close
 * it.
 */
#include "app/panels/about_dlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cstdlib>

#include "app/core/calib_app.h"
#include "common/files.h"
#include "platform/ui/control_id.h"

// The pictures are compiled into the library; a static library needs them
// registered by hand.
static void RegisterPanelResources() {
    // Q_INIT_RESOURCE may not be used inside a namespace, so this function stays outside the
    // unnamed one below.
    Q_INIT_RESOURCE(panels);
}

namespace {

// Width of the dialog frame around the picture.
constexpr int kDialogFrame = 3;
constexpr int kTitleFontId = 1;
constexpr int kFootFontId = 0;
constexpr int kCopyrightText = 0;
constexpr int kProductText = 1;
constexpr int kVersionText = 39;

QString Text(const CCalibApp& app, int id) {
    return QString::fromStdString(app.GetText(id));
}

// QFont::pixelSize() is -1 for a font set in points; the height then comes from the font's
// metrics.
int LogicalHeight(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

}  // namespace

CAboutDlg::CAboutDlg(CCalibApp& app, std::optional<QRect> rect)
    : QDialog(nullptr), app_(app), ownerRect(rect) {
    setWindowFlags((IsSplash() ? Qt::SplashScreen : Qt::Dialog) | Qt::FramelessWindowHint);
    // Closing only hides the window, so its creator still has to destroy it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Siblings stack in creation order: the picture must come first or it would cover both lines.
    pictureCtrl = new QLabel(this);
    titleLine = new QLabel(this);
    footLine = new QLabel(this);
    platform::ui::SetControlId(pictureCtrl, kPictureId);
    platform::ui::SetControlId(titleLine, kTitleLineId);
    platform::ui::SetControlId(footLine, kFootLineId);
    for (QLabel* line : {titleLine, footLine}) {
        // The lines lie on the picture.
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->setAttribute(Qt::WA_TranslucentBackground);
        line->setAutoFillBackground(false);
    }

    setFont(app_.GetFont(kBaseFontId));
    titleLine->setFont(app_.GetFont(kTitleFontId));
    footLine->setFont(app_.GetFont(kFootFontId));
    titleLine->setText(Text(app_, kProductText) + " " + Text(app_, kVersionText));
    footLine->setText(Text(app_, kCopyrightText));

    RegisterPanelResources();
    backgroundBitmap = QPixmap(QStringLiteral(":/panels/about_background.png"));
    // A plain white picture stands in for an unreadable background, so the layout below never
    // starts from a size of zero.
    if (backgroundBitmap.isNull()) {
        backgroundBitmap = QPixmap(480, 220);
        backgroundBitmap.fill(Qt::white);
    }
    backgroundRect = QRect(0, 0, backgroundBitmap.width(), backgroundBitmap.height());
    // The result may be ignored: after a failure the overlay stays null and ComposePicture leaves
    // it out.
    if (IsSplash()) LoadSplashImage();
    ComposePicture();

    const int w = backgroundRect.width();
    const int h = backgroundRect.height();
    const int d = std::abs(LogicalHeight(footLine->font()));
    const int f = std::abs(LogicalHeight(titleLine->font()));
    const QPoint client(kDialogFrame, kDialogFrame);
    pictureCtrl->setGeometry(backgroundRect.translated(client));
    footLine->setGeometry(QRect(5, h - d - 5, w - 10, d + 5).translated(client));
    titleLine->setGeometry(QRect(5, h - d - f - 10, w - 10, f + 5).translated(client));

    QPalette frame = palette();
    frame.setColor(QPalette::Window, app_.backgroundColour.isValid() ? app_.backgroundColour : Qt::white);
    setPalette(frame);
    setAutoFillBackground(true);
    PlaceWindow();
    setWindowTitle(QString::fromStdString(app_.title));
}

// Prefers the overlay of the current language and falls back to the English one. The result is
// empty when neither file exists, or when no language folder can be determined, in which case
// English is not tried.
std::string CAboutDlg::GetSplashImagePath() const {
    std::string resources;
    app_.GetResourcesDir(resources);
    char folder[kMaxPath] = "";
    if (!GetLanguageFolder(resources.c_str(), folder, 0)) return {};
    std::string path = std::string(folder) + "/Settings/Splash_String.bmp";
    if (IsFileExist(path.c_str())) return path;
    path = resources + "/English/Settings/Splash_String.bmp";
    return IsFileExist(path.c_str()) ? path : std::string();
}

bool CAboutDlg::LoadSplashImage() {
    const std::string path = GetSplashImagePath();
    if (path.empty()) {
        app_.ShowError(700, nullptr);
        return false;
    }
    QPixmap overlay;
    if (!overlay.load(QString::fromStdString(path))) {
        app_.ShowError(702, this);
        return false;
    }
    // The members change only after a successful load; the overlay keeps its own size.
    overlayBitmap = overlay;
    overlayRect = QRect(0, kOverlayTop, overlay.width(), overlay.height());
    return true;
}

void CAboutDlg::ComposePicture() {
    QPixmap picture(backgroundRect.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(backgroundRect.topLeft(), backgroundBitmap);
    if (IsSplash() && !overlayBitmap.isNull()) painter.drawPixmap(overlayRect.topLeft(), overlayBitmap);
    // The painter has to let go of the pixmap before the label takes its copy.
    painter.end();
    pictureCtrl->setPixmap(picture);
}

void CAboutDlg::PlaceWindow() {
    const int width = backgroundRect.width() + 2 * kDialogFrame;
    const int height = backgroundRect.height() + 2 * kDialogFrame;
    setFixedSize(width, height);
    if (ownerRect) {
        move(ownerRect->left() + (ownerRect->width() - width) / 2,
             ownerRect->top() + (ownerRect->height() - height) / 2);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : QRect();
    // Without a screen, or on one smaller than the window, the difference is negative and the
    // position becomes 0.
    move(std::max(0, (workArea.width() - width) / 2), std::max(0, (workArea.height() - height) / 2));
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    // The splash screen ignores the keyboard, Escape included.
    if (IsSplash()) {
        // Accepting the key here keeps it from QDialog, whose own handling would close on Escape.
        event->accept();
        return;
    }
    reject();
}

void CAboutDlg::mousePressEvent(QMouseEvent* event) {
    if (!IsSplash() && event->button() == Qt::LeftButton) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}
