/*
 * Helps number fields at three moments: while typing, by filtering text or refusing keys; on
 * leaving, by clamping to a range; and on arrow clicks, by stepping the value. The functions keep
 * no state of their own and work on the field's text, beeping when they refuse or limit something.
 * A lone minus is let through while typing and counts as empty later.
 */
#include "app/panels/number_fields.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/panels/beep.h"
#include "app/panels/popup_layout.h"

// Keeps digits and a minus that comes first among the kept characters: "1-2" becomes "12", while
// "x-5" becomes "-5".
FilteredTemperature FilterTemperatureText(const QString& typed) {
    QString kept;
    for (const QChar c : typed) {
        if (c.isDigit() || c == '-') kept += c;
    }
    QString cleaned = kept.left(1);
    for (qsizetype i = 1; i < kept.size(); ++i) {
        if (kept[i] != '-') cleaned += kept[i];
    }
    // Refusal is decided before "-0" is shortened to "0", so that correction makes no beep.
    FilteredTemperature result{cleaned, cleaned != typed};
    if (result.text == "-0") result.text = "0";
    return result;
}

QString FilterTemperatureField(QLineEdit* edit) {
    const QString before = edit->text();
    const int caret = edit->cursorPosition();
    const FilteredTemperature filtered = FilterTemperatureText(before);
    if (filtered.text != before) {
        edit->setText(filtered.text);
        // setText moves the caret to the end, so it is put back one place left, as if one typed
        // character had gone: "1x2" with the caret after x becomes "12" with the caret after 1.
        edit->setCursorPosition(std::max(caret - 1, 0));
    }
    if (filtered.refused) MessageBeep();
    return filtered.text;
}

// Converts to a number and back, so only the canonical spelling passes: "7" does, while "007",
// "+7", "-0", an empty text and a value too large for int do not.
bool IsPlainNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && text == QString::number(value);
}

QWidget* MakeSpin(QWidget* panel, int id, const QRect& rect, const std::function<void(int)>& step) {
    auto* spin = popup::MakeControl<QWidget>(panel, id, rect);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(spin);
        button->setArrowType(arrow);
        // Clicking an arrow must not take the focus from the field, or its leave handling would
        // run at every step.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrows->addWidget(button);
        // The step function is copied into the connection, so the caller's object may go away; the
        // panel as context ends the connection when it is destroyed.
        QObject::connect(button, &QToolButton::clicked, panel, [step, delta = delta] { step(delta); });
    }
    return spin;
}

// The unit sign in one of its looks: 0 normal, 1 disabled, 2 highlighted.
QPixmap UnitPicture(const QString& sign, int look) {
    QPixmap pixmap(21, 12);
    pixmap.fill(look == 2 ? QColor(117, 119, 118) : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(look == 0 ? QColor(Qt::black) : look == 1 ? QColor(Qt::gray) : QColor(Qt::white));
    QFont font = painter.font();
    // A pixel size keeps the sign within the 12 pixel high picture whatever the screen's font
    // scaling.
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
    return pixmap;
}

// True means the caller should swallow the key. Keys without printable text, such as Backspace and
// the arrows, pass; a minus is refused.
bool RefuseNonDigitKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const QString typed = static_cast<const QKeyEvent*>(event)->text();
    if (typed.isEmpty() || !typed[0].isPrint() || typed[0].isDigit()) return false;
    MessageBeep();
    return true;
}

// Requires low <= high, as std::clamp does. An empty field stays empty; otherwise the number is
// rewritten, so "007" turns into "7" even when in range.
void ClampFieldOnLeave(QLineEdit* edit, int low, int high) {
    if (edit->text() == "-") edit->clear();
    if (edit->text().isEmpty()) return;
    const int value = edit->text().toInt();
    const int clamped = std::clamp(value, low, high);
    if (clamped != value) MessageBeep();
    edit->setText(QString::number(clamped));
}

// An empty field takes emptyValue as it is, without delta or clamping, so callers pass one within
// the range. At a high of 50, a step up from 50 gives 51, is cut back to 50 and beeps.
void StepField(QLineEdit* edit, int delta, int emptyValue, int low, int high) {
    const QString text = edit->text();
    int value = emptyValue;
    if (!text.isEmpty() && text != "-") {
        const int stepped = text.toInt() + delta;
        value = std::clamp(stepped, low, high);
        if (value != stepped) MessageBeep();
    }
    edit->setText(QString::number(value));
}
