/*
 * Draws a combo box whose entries can be disabled one by one, with the same painting for the
 * closed field and the open list. The enabled flag of an entry lives in its item data under
 * kEnabledRole. A disabled entry can still be picked from the list, but CloseUp then puts back
 * savedSelection, which is taken when the control gains the focus and after each close. The
 * delegate and paintEvent both end in DrawEntry, which reads the flag and the colours kept by
 * UpdateColors.
 */
#include "app/panels/custom_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

// Width of the edge the text keeps from the entry's left side.
constexpr int kEdgeWidth = 2;
constexpr int kMaxEntryText = 259;

// Judges by the writing systems that the font family supports, not by the text shown. One of the
// four East Asian systems is enough.
bool IsDoubleByteFont(const QFont& font) {
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(font.family());
    for (const auto system : {QFontDatabase::Japanese, QFontDatabase::Korean,
                              QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese}) {
        if (systems.contains(system)) return true;
    }
    return false;
}

}  // namespace

// Draws the entries of the open list the way the control draws its selection field.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    explicit ComboItemDelegate(CCustomComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The list marks the row under the mouse or keyboard as selected, so either state counts
        // as focus here.
        const bool focused =
            (option.state & QStyle::State_Selected) || (option.state & QStyle::State_HasFocus);
        combo_->DrawEntry(*painter, option.rect, index.row(), focused);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width still comes from the standard delegate; the height is the control's own, so
        // that the rows match EntryHeight.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), combo_->EntryHeight());
    }

private:
    CCustomComboBox* combo_;
};

CCustomComboBox::CCustomComboBox(QWidget* parent) : QComboBox(parent) {
    UpdateColors();
    setItemDelegate(new ComboItemDelegate(this));
    // When an entry is clicked, Qt closes the list before it sets the new index, so the CloseUp in
    // hidePopup still sees the old one. This second CloseUp checks the entry really chosen. It
    // does so once per closing, and because it is connected first it runs before slots connected
    // later.
    connect(this, &QComboBox::activated, this, [this] {
        if (!closeUpPending_) return;
        closeUpPending_ = false;
        CloseUp();
    });
}

void CCustomComboBox::AddEntry(const QString& text, int16_t enabled, const QVariant& data) {
    addItem(text, data);
    SetEntryEnabled(count() - 1, enabled);
}

void CCustomComboBox::SetEntryEnabled(int index, int16_t enabled) {
    setItemData(index, static_cast<int>(enabled), kEnabledRole);
}

int16_t CCustomComboBox::IsEntryEnabled(int index) const {
    // An index out of range, such as -1 for no selection, counts as disabled. An entry without the
    // flag, added by plain addItem, counts as enabled.
    if (index < 0 || index >= count()) return 0;
    const QVariant flag = itemData(index, kEnabledRole);
    return flag.isValid() ? static_cast<int16_t>(flag.toInt()) : 1;
}

void CCustomComboBox::UpdateColors() {
    const QPalette& system = QApplication::palette();
    backColor = isEnabled() ? system.color(QPalette::Base) : system.color(QPalette::Button);
    textColor =
        isEnabled() ? system.color(QPalette::Text) : system.color(QPalette::Disabled, QPalette::WindowText);
}

void CCustomComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // The stored colours depend on the enabled state, so they must be taken anew before the
    // repaint.
    if (event->type() == QEvent::EnabledChange) {
        UpdateColors();
        update();
    }
}

// Opening and closing the list moves the focus to the pop-up and back; only a
// real change of focus counts.
void CCustomComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Remembers the entry to return to if a disabled one is chosen. Leaving the control sets it to
    // -1, which means no selection.
    if (event->reason() != Qt::PopupFocusReason) savedSelection = static_cast<int16_t>(currentIndex());
}

void CCustomComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) savedSelection = -1;
}

void CCustomComboBox::keyPressEvent(QKeyEvent* event) {
    // A list closed without a choice leaves the flag set. Clearing it here, on the wheel and on
    // opening keeps a later activated signal from being taken for the end of that closing.
    closeUpPending_ = false;
    lastKey = event->key();
    QComboBox::keyPressEvent(event);
}

void CCustomComboBox::wheelEvent(QWheelEvent* event) {
    closeUpPending_ = false;
    QComboBox::wheelEvent(event);
}

void CCustomComboBox::showPopup() {
    closeUpPending_ = false;
    QComboBox::showPopup();
}

void CCustomComboBox::hidePopup() {
    QComboBox::hidePopup();
    CloseUp();
    // Set after the base call and the first CloseUp, so that the activated signal that follows a
    // choice finds it.
    closeUpPending_ = true;
}

void CCustomComboBox::CloseUp() {
    const int chosen = currentIndex();
    // With savedSelection 2, choosing a disabled entry 4 sets the index back to 2, and 2 is saved
    // again. With savedSelection -1 the selection is cleared.
    if (chosen < 0 || IsEntryEnabled(chosen) == 0) setCurrentIndex(savedSelection);
    savedSelection = static_cast<int16_t>(currentIndex());
}

int CCustomComboBox::EntryHeight() const {
    const QFont& entryFont = font();
    // pixelSize is -1 for a font set in points, hence the fall-back to the metrics. A 12-pixel
    // font gives 12 if it is double-byte, and 12 plus the descent of the application font
    // otherwise.
    int height = entryFont.pixelSize() > 0 ? entryFont.pixelSize() : QFontMetrics(entryFont).height();
    if (!IsDoubleByteFont(entryFont)) height += QFontMetrics(QApplication::font()).descent();
    return height;
}

void CCustomComboBox::DrawEntry(QPainter& painter, const QRect& rect, int index, bool focused) const {
    const QString text = index >= 0 ? itemText(index).left(kMaxEntryText) : QString();
    // While the list is open the focus belongs to the pop-up, so a visible view counts as focus
    // too.
    const bool showFocus = focused && (hasFocus() || (view() != nullptr && view()->isVisible()));
    painter.fillRect(rect, backColor);
    const bool enabled = IsEntryEnabled(index) != 0;
    const QPalette& system = QApplication::palette();
    QColor ink = textColor;
    // The disabled test comes first, so a disabled entry gets neither the highlight nor the focus
    // frame, even under the cursor.
    if (!enabled) {
        ink = system.color(QPalette::Disabled, QPalette::WindowText);
    } else if (showFocus) {
        painter.fillRect(rect, system.color(QPalette::Highlight));
        ink = system.color(QPalette::HighlightedText);
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect.adjusted(kEdgeWidth, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (showFocus && enabled) {
        QStyleOptionFocusRect frame;
        frame.rect = rect;
        frame.backgroundColor = system.color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void CCustomComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style paints the frame and the arrow. Text and icon are emptied because DrawEntry fills
    // the field itself.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawEntry(painter, field, currentIndex(), hasFocus());
}
