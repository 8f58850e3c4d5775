#pragma once
// A drop-down list whose entries carry an enabled flag: entries that may not be
// chosen are drawn in grey, and choosing one from the open list puts the last
// valid selection back when the list closes. Each entry's item data (Qt::UserRole)
// is left to the owning panel; the enabled flag is kept beside it.

#include <QColor>
#include <QComboBox>
#include <cstdint>

class CCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    // The item role that holds an entry's 16-bit enabled flag (0: may not be chosen).
    static constexpr int kEnabledRole = Qt::UserRole + 1;

    explicit CCustomComboBox(QWidget* parent = nullptr);

    // Appends an entry with its enabled flag and the panel's data.
    void AddEntry(const QString& text, int16_t enabled, const QVariant& data = {});
    void SetEntryEnabled(int index, int16_t enabled);
    // The entry's enabled flag; 0 for index -1 (no entry).
    int16_t IsEntryEnabled(int index) const;

    void showPopup() override;
    void hidePopup() override;

    // The last valid selection, -1 when none.
    int16_t savedSelection = -1;
    // Key code of the last key pressed in the control; the owning panel reads and clears it.
    int lastKey = 0;  // a Qt::Key
    QColor backColor;
    QColor textColor;

protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The list has closed: an entry that may not be chosen is refused.
    void CloseUp();
    friend class ComboItemDelegate;
    void UpdateColors();
    // Draws one entry (index -1: the empty selection field) into rect.
    void DrawEntry(QPainter& painter, const QRect& rect, int index, bool focused) const;
    // The height of an entry: the font's height plus, except for the East Asian
    // double-byte fonts, the descent of the control's default font.
    int EntryHeight() const;

    // Qt closes the list before it sets the chosen entry, so the check runs
    // again once the choice has landed.
    bool closeUpPending_ = false;
};
