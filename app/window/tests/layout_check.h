#pragma once
// Checks of a window as the operator sees it: every label, button, edit (spin boxes
// and date fields included) and list cell shows its whole text in its font, no
// control lies over an edit's text, no two labels with text overlap, and the
// window fits a 1024 x 768 screen with room for its title bar.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTreeView>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QStringList>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>
#include <utility>

#include "app/panels/calib_list_ctrl.h"
#include "app/panels/info_list.h"
#include <vector>

namespace window_test {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kTitleBarHeight = 30;
// The item views' margin on each side of a cell's text.
inline constexpr int kCellMargin = 3;

inline QString Describe(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    return QString("%1 #%2 \"%3\"")
        .arg(widget->metaObject()->className(), widget->objectName(), text.left(60).replace('\n', ' '));
}

// Where a label draws its text, in its own coordinates.
inline QRect LabelTextRoom(const QLabel& label) {
    const int margin = label.margin() + std::max(label.indent(), 0);
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// Where a button draws its text, in its own coordinates.
inline QRect ButtonTextRoom(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(&button)) element = QStyle::SE_RadioButtonContents;
    return button.style()->subElementRect(element, &option, &button);
}

// Where an edit draws its text, in its own coordinates: the frame's contents less
// the text margins and the edit's own 2 pixels a side.
inline QRect EditTextRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
}

// The faults of a shown edit: its text wider than its room, or a control stacked
// above it over the text (as up-down arrows beside a number).
inline QStringList EditFaults(const QLineEdit& edit) {
    QStringList faults;
    if (edit.text().isEmpty() || edit.echoMode() != QLineEdit::Normal) return faults;
    const QRect room = EditTextRoom(edit);
    const int width = QFontMetrics(edit.font()).horizontalAdvance(edit.text());
    if (width > room.width())
        faults << QString("%1 edit text \"%2\" needs %3 in %4").arg(Describe(&edit), edit.text()).arg(width).arg(room.width());
    QRect text(room.left(), room.top(), std::min(width, room.width()), room.height());
    if (edit.alignment() & Qt::AlignRight) text.moveRight(room.right());
    if (edit.alignment() & Qt::AlignHCenter) text.moveLeft(room.left() + (room.width() - text.width()) / 2);
    const QWidget* parent = edit.parentWidget();
    if (parent == nullptr) return faults;
    const QRect drawn(edit.mapToParent(text.topLeft()), text.size());
    bool above = false;
    for (const QObject* child : parent->children()) {
        if (child == &edit) {
            above = true;
            continue;
        }
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (above && sibling != nullptr && sibling->isVisible() && sibling->geometry().intersects(drawn))
            faults << QString("%1 lies over the text of %2").arg(Describe(sibling), Describe(&edit));
    }
    return faults;
}

// The labels, buttons, edits and list cells of top (shown ones only) whose text is
// cut, and the pairs of labels with text that overlap.
inline QStringList LayoutFaults(const QWidget& top) {
    QStringList faults;
    std::vector<std::pair<QRect, const QLabel*>> labels;
    std::vector<std::pair<QRect, QString>> cells;
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&top) || widget->width() <= 0) continue;
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) continue;
            const QRect room = LabelTextRoom(*label);
            const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
            const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                faults << QString("%1 needs %2 x %3 in %4 x %5")
                              .arg(Describe(label))
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(room.width())
                              .arg(room.height());
            labels.emplace_back(QRect(label->mapTo(&top, QPoint(0, 0)), label->size()), label);
        } else if (auto* list = dynamic_cast<const InfoList*>(widget)) {
            // The information lists' cells: label, colon and value each within its column, and
            // every row within the list, with no scroll bar taking room from them.
            const QAbstractItemModel* model = list->model();
            if (list->horizontalScrollBar()->isVisible() || list->verticalScrollBar()->isVisible())
                faults << QString("%1 shows a scroll bar").arg(Describe(list));
            for (int row = 0; row < model->rowCount(); ++row)
                if (!list->viewport()->rect().contains(list->visualRect(model->index(row, model->columnCount() - 1))))
                    faults << QString("%1 row %2 lies outside the list").arg(Describe(list)).arg(row);
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QString text = index.data().toString();
                    const QRect cell = list->visualRect(index);
                    if (text.isEmpty() || cell.isEmpty()) continue;
                    const int needed = metrics.horizontalAdvance(text) + 2 * kCellMargin;
                    if (needed > cell.width())
                        faults << QString("%1 cell \"%2\" needs %3 in %4")
                                      .arg(Describe(list), text)
                                      .arg(needed)
                                      .arg(cell.width());
                    cells.emplace_back(QRect(list->viewport()->mapTo(&top, cell.topLeft()), cell.size()), text);
                }
        } else if (auto* calibList = dynamic_cast<const CCalibListCtrl*>(widget)) {
            for (int row = 0; row < calibList->GetItemCount(); ++row)
                for (int column = 0; column < calibList->model()->columnCount(); ++column)
                    if (calibList->IsTextCut(row, column))
                        faults << QString("%1 cell \"%2\" is cut to its column of %3")
                                      .arg(Describe(calibList), QString::fromStdString(calibList->CellText(row, column)))
                                      .arg(calibList->columnWidth(column));
        } else if (auto* tree = qobject_cast<const QTreeView*>(widget)) {
            // Any other list with columns (a file dialog's): each shown cell as its delegate
            // would have it, within its column.
            const QAbstractItemModel* model = tree->model();
            if (model == nullptr) continue;
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.widget = tree;
            option.font = tree->font();
            option.decorationSize = tree->iconSize().isValid()
                                        ? tree->iconSize()
                                        : QSize(tree->style()->pixelMetric(QStyle::PM_SmallIconSize), 0);
            for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
                for (int column = 0; column < model->columnCount(tree->rootIndex()); ++column) {
                    if (tree->isColumnHidden(column)) continue;
                    const QModelIndex index = model->index(row, column, tree->rootIndex());
                    const QString text = index.data().toString();
                    if (text.isEmpty()) continue;
                    const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width() +
                                       (column == 0 ? tree->indentation() * (tree->rootIsDecorated() ? 1 : 0) : 0);
                    if (needed > tree->columnWidth(column))
                        faults << QString("%1 cell \"%2\" needs %3 in %4")
                                      .arg(Describe(tree), text)
                                      .arg(needed)
                                      .arg(tree->columnWidth(column));
                }
        } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            faults << EditFaults(*edit);
        } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;
            const QRect room = ButtonTextRoom(*button);
            const QSize needed = metrics.size(Qt::TextShowMnemonic, button->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                faults << QString("%1 needs %2 x %3 in %4 x %5")
                              .arg(Describe(button))
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(room.width())
                              .arg(room.height());
        }
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (labels[i].first.intersects(labels[j].first))
                faults << QString("%1 overlaps %2").arg(Describe(labels[i].second), Describe(labels[j].second));
    for (const auto& [labelRect, label] : labels)
        for (const auto& [cellRect, text] : cells)
            if (labelRect.intersects(cellRect))
                faults << QString("%1 overlaps the cell \"%2\"").arg(Describe(label), text);
    if (top.isWindow() &&
        (top.width() > kScreenWidth || top.height() + kTitleBarHeight > kScreenHeight))
        faults << QString("%1 is %2 x %3, more than a 1024 x 768 screen holds")
                      .arg(top.metaObject()->className())
                      .arg(top.width())
                      .arg(top.height());
    return faults;
}

}  // namespace window_test
