#include "app/panels/info_list.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

constexpr int kLabelColumn = 1;
constexpr int kColonColumn = 2;
constexpr int kValueColumn = 3;
constexpr int kColonWidth = 20;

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

InfoList::InfoList(QWidget* parent, int labelWidth, int rowCount)
    : QTreeWidget(parent), labelWidth_(labelWidth), rowCount_(rowCount) {
    setColumnCount(4);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new FixedRowDelegate(this, &rowHeight_));
    for (int row = 0; row < rowCount_; ++row) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(kColonColumn, ":");
        item->setTextAlignment(kColonColumn, Qt::AlignCenter);
    }
}

void InfoList::Place(const QRect& rect) {
    setGeometry(rect);
    // The client area: the list less its frame (there is no header).
    const QRect client = contentsRect();
    const int clientWidth = client.width();
    rowHeight_ = std::max(1, client.height() / rowCount_);
    header()->setMinimumSectionSize(0);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 0);
    setColumnWidth(kLabelColumn, labelWidth_);
    setColumnWidth(kColonColumn, kColonWidth);
    setColumnWidth(kValueColumn, clientWidth - labelWidth_ - kColonWidth);
    doItemsLayout();
}

void InfoList::SetLabel(int row, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(kLabelColumn, text);
}

void InfoList::SetValue(int row, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(kValueColumn, text);
}

QString InfoList::Label(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(kLabelColumn) : QString();
}

QString InfoList::Value(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(kValueColumn) : QString();
}
