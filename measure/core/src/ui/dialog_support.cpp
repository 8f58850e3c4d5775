/*
 * Shared helpers for the measurement dialogs: localised texts and fonts, questions to the host's
 * callback, the tolerance setting, window placement and key checks. The host functions all go
 * through CallCallback, where an answer of 1 means that the code stands.
 */
#include "measure/core/ui/dialog_support.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/colour_difference.h"
#include "measure/core/measure_device.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"

QFont ToQFont(const FontDescription* description, const QFont& fallback) {
    if (description == nullptr) return fallback;
    QFont font = fallback;
    if (!description->face.empty()) font.setFamilies({QString::fromStdString(description->face)});
    // The sign of the height is dropped, so -16 and 16 both give 16 pixels; 0 keeps the fallback's
    // size.
    if (description->height != 0) font.setPixelSize(std::abs(description->height));
    // QFont accepts weights from 1 to 1000 only, so a weight of 0 becomes 1.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description->weight, 1, 1000)));
    font.setItalic(description->italic);
    font.setUnderline(description->underline);
    return font;
}

QString LocalizedText(const CIniCtrl& settings, int textId) {
    return QString::fromStdString(settings.GetLocalizedText(textId));
}

void SetControlTextAndFont(CIniCtrl& settings, QWidget* dialog, int controlId, int textId) {
    QWidget* control = platform::ui::FindControl(dialog, controlId);
    if (control == nullptr) return;
    platform::ui::SetControlText(control, LocalizedText(settings, textId));
    // The control's present font is the fallback, so whatever the description leaves open stays as
    // it was.
    control->setFont(ToQFont(settings.GetFont(textId), control->font()));
}

namespace {

int CallCallback(XcrHostCallback callback, int code, QWidget* window) {
    if (callback == nullptr) return 1;
    MEASURE_ERROR_INFO record{window, code, 0};
    // Starting at 1 makes a callback that writes no answer count the same as having no callback.
    int32_t answer = 1;
    callback(1, &record, &answer);
    return answer;
}

}  // namespace

int CallHostCallback(const XCR_PARAM* param, int code, QWidget* window) {
    return CallCallback(param == nullptr ? nullptr : param->hostCallback, code, window);
}

int ReportToHost(int code, QWidget* window) {
    // Any answer other than 1 replaces the code with a cancellation.
    return CallCallback(TheMeasureApp().hostCallback, code, window) == 1 ? code : kXcrCancelled;
}

int HostHandledResult(const XCR_PARAM* param, int code, QWidget* window) {
    return CallHostCallback(param, code, window) == 1 ? code : kXcrCancelled;
}

int ConfirmChartID(int verified, CIniCtrl& settings, QWidget* owner) {
    // Only a chart mismatch is put to the user; success and other errors pass through unchanged.
    if (verified != kXcrChartMismatch) return verified;
    const int answer = platform::ui::MessageBox(
        owner, LocalizedText(settings, 800), LocalizedText(settings, 0),
        platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
    // Everything but an explicit Yes cancels, and No is the preselected button.
    return answer == platform::ui::IDYES ? kXcrSuccess : kXcrCancelled;
}

double ReadTolerance(const CIniCtrl& settings, const XCR_PARAM* param) {
    const bool check = param != nullptr && param->checkChartFlag == 1;
    double tolerance = check ? 8.0 : 10.0;
    if (param == nullptr) return tolerance;
    const std::string model(param->printerModel, strnlen(param->printerModel, sizeof param->printerModel));
    const std::string value =
        settings.GetSectionValue("Settings.ini", model, check ? "ConfirmRange" : "CalibRange");
    if (!value.empty()) {
        const double read = std::atof(value.c_str());
        // A negative setting keeps the default of 8 or 10, while 0 is accepted as a tolerance.
        if (read >= 0) tolerance = read;
    }
    return tolerance;
}

double DeltaE76(const double* target, double L, double a, double b) {
    const double measured[3] = {L, a, b};
    return DeltaE1976(target, measured);
}

void CentreOver(QWidget* dialog, const QWidget* owner, int width, int height) {
    QRect area;
    if (owner != nullptr) {
        area = owner->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        area = screen->availableGeometry();
    }
    dialog->setFixedSize(width, height);
    // Over an owner at left 100 and 800 wide, a dialog 400 wide lands at 100 + 200 = 300.
    dialog->move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
}

bool IsAltF4(const QEvent* event) {
    // Qt offers a key as ShortcutOverride before it sends the KeyPress, so both are recognised.
    // Both carry a QKeyEvent, which makes the cast below valid.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier);
}
