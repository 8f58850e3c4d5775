/*
 * Builds the start menu from three constant tables and turns button clicks into panel messages
 * that open the wizard, manual or management view or the center. The constructor makes pictures,
 * then texts, then buttons, and applies fonts and texts once they all exist. Between visits the
 * panel remembers a control id in lastFocusedButton: keyboard moves and clicks write it, and
 * FocusLastButton uses it to restore the focus and the default button.
 */
#include "app/panels/menu_dlg.h"

#include <QApplication>
#include <QLabel>

#include "app/core/calib_app.h"
#include "app/panels/panel_messages.h"
#include "app/panels/panel_pictures.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/control_id.h"

namespace {

struct Picture {
    int id;
    int bitmap;
    QRect rect;
};

// The order matters: Qt stacks later siblings on top, so the large background 1182 has to precede
// the four small pictures that lie within it. Texts and buttons are created later still and cover
// it too.
const Picture kPictures[] = {
    {1180, 244, popup::Rect(0, 10, 894, 114)},  {1182, 245, popup::Rect(0, 171, 894, 451)},
    {1193, 262, popup::Rect(40, 224, 72, 256)}, {1194, 263, popup::Rect(40, 280, 72, 312)},
    {1195, 264, popup::Rect(40, 336, 72, 368)}, {1196, 265, popup::Rect(40, 392, 72, 424)},
};

struct Text {
    int id;
    int textId;
    QRect rect;
    Qt::Alignment align;
};

const Text kTexts[] = {
    {1188, 12000, popup::Rect(30, 65, 864, 115), Qt::AlignLeft | Qt::AlignTop},
    {1183, 46, popup::Rect(461, 178, 705, 210), Qt::AlignCenter},
    {1184, 84, popup::Rect(730, 178, 849, 210), Qt::AlignCenter},
    {1185, 12001, popup::Rect(85, 227, 440, 253), Qt::AlignLeft | Qt::AlignVCenter},
    {1186, 12002, popup::Rect(85, 283, 440, 309), Qt::AlignLeft | Qt::AlignVCenter},
    {1187, 12003, popup::Rect(85, 339, 440, 365), Qt::AlignLeft | Qt::AlignVCenter},
    {1044, 12004, popup::Rect(85, 395, 440, 421), Qt::AlignLeft | Qt::AlignVCenter},
};

struct Button {
    int id;
    int textId;
    QRect rect;
};

// The right column's buttons are 4 pixels wider than the others, so that
// "Manual operations" and "Data management" fit.
const Button kButtons[] = {
    {CMenuDlg::kCalibNewId, 81, popup::Rect(465, 224, 577, 256)},
    {CMenuDlg::kCalibExistingId, 83, popup::Rect(589, 224, 701, 256)},
    {CMenuDlg::kCalibManualId, 47, popup::Rect(731, 224, 847, 256)},
    {CMenuDlg::kPrecisionNewId, 81, popup::Rect(465, 280, 577, 312)},
    {CMenuDlg::kPrecisionExistingId, 83, popup::Rect(589, 280, 701, 312)},
    {CMenuDlg::kPrecisionManualId, 47, popup::Rect(731, 280, 847, 312)},
    {CMenuDlg::kManageId, 45, popup::Rect(731, 336, 847, 368)},
    {CMenuDlg::kCenterId, 86, popup::Rect(731, 392, 847, 424)},
};

}  // namespace

CMenuDlg::CMenuDlg(CCalibApp& app, QWidget* parent) : CButtonPanel(kTemplateId, parent, kFocusMenu) {
    for (const Picture& p : kPictures) {
        auto* label = popup::MakeControl<QLabel>(this, p.id, p.rect);
        label->setPixmap(PanelBitmap(app, p.bitmap, p.rect.width(), p.rect.height()));
    }
    for (const Text& t : kTexts) {
        auto* label = popup::MakeControl<QLabel>(this, t.id, t.rect);
        label->setAlignment(t.align);
        label->setWordWrap(true);
    }
    // Buttons are created in table order, which is also Qt's initial tab order, so moving a row in
    // kButtons changes the keyboard path.
    for (const Button& b : kButtons) {
        auto* button = popup::MakeControl<QPushButton>(this, b.id, b.rect);
        button->setAutoDefault(false);
        buttons.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { OnButton(id); });
    }
    popup::ApplyBaseFont(app, this);
    // Follows ApplyBaseFont because each text id also selects a font, which the base font would
    // replace.
    for (const Text& t : kTexts) popup::SetTextsAndFonts(app, this, {{t.id, t.textId}});
    for (const Button& b : kButtons) popup::SetTextsAndFonts(app, this, {{b.id, b.textId}});
    popup::UseAppBackground(app, this);
    CollectTabList();
}

// Does nothing if the remembered id matches no control, so the earlier focus and default button
// stay.
void CMenuDlg::FocusLastButton() {
    QWidget* target = platform::ui::FindControl(this, lastFocusedButton);
    if (target == nullptr) return;
    target->setFocus(Qt::OtherFocusReason);
    // Marked by the button itself, not by the application's focus: before the window is
    // shown no widget has that, and Return must start the task all the same.
    for (QPushButton* button : buttons) button->setDefault(button == target);
}

bool CMenuDlg::focusNextPrevChild(bool next) {
    const bool handled = CButtonPanel::focusNextPrevChild(next);
    // A move inside the panel remembers the button that now has the focus.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && isAncestorOf(focus)) {
        // Id 0 is taken as no id, and the previous button stays remembered.
        if (const int id = platform::ui::ControlId(focus); id != 0) lastFocusedButton = id;
    }
    return handled;
}

// The id is stored before the message goes out, because handling it may switch views and move the
// focus.
void CMenuDlg::OnButton(int id) {
    // The button that started the task gets the focus back when the menu returns.
    if (const QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) {
        if (const int focusId = platform::ui::ControlId(focus); focusId != 0) lastFocusedButton = focusId;
    } else {
        // A click need not give a button the focus, on some platforms or when another window holds
        // it; the clicked id is remembered then.
        lastFocusedButton = id;
    }
    switch (id) {
        case kCalibNewId:
        case kCalibExistingId:
        case kPrecisionNewId:
        case kPrecisionExistingId: {
            // Relies on the numeric order of the ids: both precision ids must be at least
            // kPrecisionNewId and both calibration ids below it. kPrecisionExistingId thus gives
            // mode 1 and existing 1, kCalibNewId gives 0 and 0.
            const int mode = id >= kPrecisionNewId ? 1 : 0;
            const int existing = (id == kCalibExistingId || id == kPrecisionExistingId) ? 1 : 0;
            SendPanelMessage(this, WM_SHOW_WIZARD_VIEW, static_cast<uintptr_t>(mode), existing);
            break;
        }
        case kCalibManualId:
        case kPrecisionManualId:
            // The first parameter is the mode, as for the wizard; the second is -1 where the
            // wizard gets its existing flag.
            SendPanelMessage(this, WM_SHOW_MANUAL_VIEW, id == kPrecisionManualId ? 1 : 0, -1);
            break;
        case kManageId:
            // The first parameter is unsigned, so -1 goes through SignedParam.
            SendPanelMessage(this, WM_SHOW_MANAGE_VIEW, SignedParam(-1), 0);
            break;
        case kCenterId:
            SendPanelMessage(this, WM_OPEN_CENTER, 0, 0);
            break;
        default:
            break;
    }
}
