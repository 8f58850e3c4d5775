/*
 * Shows a fixed number of label, colon and value rows in a tree widget without header, selection
 * or scroll bars. The constructor creates the rows, Place fits rows and columns to a rectangle,
 * and the setters fill in texts by row number. Sizes are worked out only in Place, so call it
 * whenever the rectangle changes. The setters ignore a row number out of range, and the getters
 * return an empty string for it.
 */
#include "app/panels/info_list.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

constexpr int kColonWidth = 20;

// Holds a pointer to the list's row height, not a copy, so a height that Place works out later
// still takes effect. The integer must outlive the delegate.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(QObject* parent, const int* height) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), *height_);
    }

private:
    const int* height_;
};

}  // namespace

// A negative indentWidth means no indent column: labels, colons and values then sit in columns 1,
// 2 and 3 instead of 2, 3 and 4.
InfoList::InfoList(QWidget* parent, int labelWidth, int rowCount, int indentWidth)
    : QTreeWidget(parent),
      labelWidth_(labelWidth),
      rowCount_(rowCount),
      indentWidth_(indentWidth),
      labelColumn_(indentWidth >= 0 ? 2 : 1),
      colonColumn_(labelColumn_ + 1),
      valueColumn_(labelColumn_ + 2) {
    setColumnCount(valueColumn_ + 1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // The rows share the list's height and the columns its width: nothing to scroll to,
    // and a scroll bar would only take room from the last row and the values.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new FixedRowDelegate(this, &rowHeight_));
    for (int row = 0; row < rowCount_; ++row) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(colonColumn_, ":");
        item->setTextAlignment(colonColumn_, Qt::AlignCenter);
    }
}

void InfoList::Place(const QRect& rect) {
    setGeometry(rect);
    // The client area: the list less its frame (there is no header).
    const QRect client = contentsRect();
    const int clientWidth = client.width();
    // Rounded down to whole pixels: 205 pixels over 8 rows give 25 each, with 1 as the least.
    // rowCount_ must not be zero unless a fixed height is set.
    rowHeight_ = fixedRowHeight_ > 0 ? fixedRowHeight_ : std::max(1, client.height() / rowCount_);
    header()->setMinimumSectionSize(0);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 0);
    const int indent = std::max(indentWidth_, 0);
    if (indentWidth_ >= 0) setColumnWidth(1, indent);
    setColumnWidth(labelColumn_, labelWidth_);
    setColumnWidth(colonColumn_, kColonWidth);
    setColumnWidth(valueColumn_, clientWidth - indent - labelWidth_ - kColonWidth);
    // The row height may have changed, so the items have to be laid out again.
    doItemsLayout();
}

void InfoList::SetLabel(int row, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(labelColumn_, text);
}

void InfoList::SetValue(int row, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(valueColumn_, text);
}

QString InfoList::Label(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(labelColumn_) : QString();
}

QString InfoList::Value(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(valueColumn_) : QString();
}

void InfoList::SetColon(int row, bool shown) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(colonColumn_, shown ? ":" : "");
}
