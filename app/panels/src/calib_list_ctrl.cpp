/*
 * Shows rows of text and pictures in a tree view that paints its own cells, with a header that
 * adds a sort mark beside the heading. InsertRow, SetItemText and SetItemImage store text, picture
 * numbers and the row's data value on model items, and drawRow reads them back to paint. Sorting
 * identifies rows by that data value, because row numbers change while rows move. Columns must
 * exist before their cells are filled, and SetupImageLists must run before pictures can appear.
 * Drawing and IsTextCut share FitText and IsCountdownCell so that both judge a shortened text
 * alike.
 */
#include "app/panels/calib_list_ctrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>

#include "app/panels/custom_dialog.h"
#include "app/panels/panel_messages.h"
#include "list_pictures.h"

namespace {

constexpr int kImageRole = Qt::UserRole + 1;   // picture index of a cell, -1 none
constexpr int kDataRole = Qt::UserRole + 2;    // the row's item data (column 0)
constexpr int kCutRole = Qt::UserRole + 3;     // the row is in the cut state (column 0)
constexpr int kFormatRole = Qt::UserRole + 4;  // a column's format (header item)
constexpr int kMaxItemText = 259;
constexpr int kCellInset = 5;
constexpr int kTextMargin = 10;
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 16;
// A drying countdown starts this far into its cell: after the state picture's mark,
// which fills the picture's left half.
constexpr int kCountdownOffset = kPictureWidth / 2 + 4;

// Counts a surrogate pair once by skipping its second half, so a letter followed by one pair has
// three units but gives 2.
int CodePointCount(const QString& text) {
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!text[i].isLowSurrogate()) ++count;
    }
    return count;
}

int AlignmentOf(int format) {
    switch (format) {
        case CCalibListCtrl::kFormatRight:
            return Qt::AlignRight;
        case CCalibListCtrl::kFormatCenter:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

const int kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine;

}  // namespace

CCalibListCtrl::CCalibListCtrl(QWidget* parent) : QTreeView(parent), model_(new QStandardItemModel(this)) {
    SetEnabledColors(kTrue);
    // The header must be a CalibListHeader, since SetSortMark and HeaderImage cast header() to
    // that type.
    setHeader(new CalibListHeader(this));
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
}

CCalibListCtrl::~CCalibListCtrl() = default;

void CCalibListCtrl::SetupImageLists() {
    rowImages = MakeRowPictures();
    headerImages = MakeSortMarkPictures();
}

// When disabled, both colours become the Button colour, so the alternate row banding disappears.
// The colours are copied here, so a palette change reaches them only through another call.
void CCalibListCtrl::SetEnabledColors(Bool16 enabled) {
    const QPalette& system = QApplication::palette();
    evenRowColor = enabled ? system.color(QPalette::Base) : system.color(QPalette::Button);
    oddRowColor = enabled ? QColor::fromRgb(kOddRowRgb) : system.color(QPalette::Button);
}

void CCalibListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    model_->insertColumn(column);
    auto* item = new QStandardItem(heading);
    item->setData(format, kFormatRole);
    item->setTextAlignment(Qt::Alignment(AlignmentOf(format) | Qt::AlignVCenter));
    model_->setHorizontalHeaderItem(column, item);
    header()->resizeSection(column, width);
}

int CCalibListCtrl::InsertRow(int index, const QString& text0, const QString& text1, int16_t picture2,
                              int16_t picture3, const QString& text4, intptr_t data) {
    const int row = InsertRow(index, text0, text1, data);
    // SetItemImage empties the cell's text, so a countdown text for column 3 has to be set after
    // the picture.
    SetItemImage(row, 2, picture2);
    SetItemImage(row, 3, picture3);
    SetItemText(row, 4, text4);
    return row;
}

int CCalibListCtrl::InsertRow(int index, const QString& text0, const QString& text1, intptr_t data) {
    // An index outside the list is pulled to its nearest end: in a list of 5 rows, 99 inserts at 5
    // and -1 at 0. The position really used is returned.
    const int row = std::clamp(index, 0, model_->rowCount());
    QList<QStandardItem*> items;
    // Each column gets an item with picture -1, because the setters do nothing where no item
    // exists. At least one item is made even without columns, as items[0] is used below.
    for (int column = 0; column < std::max(model_->columnCount(), 1); ++column) {
        auto* item = new QStandardItem();
        item->setData(-1, kImageRole);
        items.append(item);
    }
    items[0]->setText(text0.left(kMaxItemText));
    items[0]->setData(QVariant::fromValue<qlonglong>(data), kDataRole);
    model_->insertRow(row, items);
    SetItemText(row, 1, text1);
    return row;
}

void CCalibListCtrl::DeleteAllItems() {
    model_->removeRows(0, model_->rowCount());
}

void CCalibListCtrl::DeleteRow(int row) {
    model_->removeRow(row);
}

void CCalibListCtrl::SetRowData(int row, intptr_t data) {
    if (QStandardItem* item = model_->item(row, 0))
        item->setData(QVariant::fromValue<qlonglong>(data), kDataRole);
}

int CCalibListCtrl::GetItemCount() const {
    return model_->rowCount();
}

int CCalibListCtrl::GetColumnCount() const {
    return model_->columnCount();
}

void CCalibListCtrl::SetItemText(int row, int column, const QString& text) {
    if (QStandardItem* item = model_->item(row, column)) item->setText(text.left(kMaxItemText));
}

void CCalibListCtrl::SetItemImage(int row, int column, int image) {
    if (QStandardItem* item = model_->item(row, column)) {
        item->setData(image, kImageRole);
        item->setText(QString());
    }
}

void CCalibListCtrl::SetRowCut(int row, bool cut) {
    if (QStandardItem* item = model_->item(row, 0)) item->setData(cut, kCutRole);
}

int CCalibListCtrl::GetSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CCalibListCtrl::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// compare returns a negative number when its first data value belongs before the second; ties keep
// their present order because the sort is stable.
void CCalibListCtrl::SortItems(int (*compare)(intptr_t, intptr_t, intptr_t), intptr_t sortParameter) {
    const int selected = GetSelectedRow();
    const intptr_t selectedData = selected >= 0 ? RowData(selected) : 0;
    std::vector<intptr_t> order;
    for (int row = 0; row < model_->rowCount(); ++row) order.push_back(RowData(row));
    // The comparison reads the rows where they are now, so decide the order first.
    std::stable_sort(order.begin(), order.end(),
                     [&](intptr_t a, intptr_t b) { return compare(a, b, sortParameter) < 0; });
    std::vector<QList<QStandardItem*>> rows;
    // Each row is looked up again, since taking one shifts those below it. takeRow hands over the
    // items undeleted, and appendRow gives them back to the model. If two rows share a data value,
    // the first still present is taken each time.
    for (intptr_t data : order) rows.push_back(model_->takeRow(FindRowByData(data)));
    for (auto& row : rows) model_->appendRow(row);
    // Taking rows out disturbs the selection, so the selected row is found again by its data.
    if (selected >= 0) SelectRow(FindRowByData(selectedData));
}

void CCalibListCtrl::SetSortMark(int column, int16_t order) {
    auto* marks = static_cast<CalibListHeader*>(header());
    // The marked column gets picture order + 1, so order 0 shows picture 1 and order 1 shows
    // picture 2; the other columns get -1, which paints none.
    for (int c = 0; c < model_->columnCount(); ++c) marks->SetSectionImage(c, c == column ? order + 1 : -1);
    marks->viewport()->update();
}

int CCalibListCtrl::HeaderImage(int column) const {
    return static_cast<const CalibListHeader*>(header())->SectionImage(column);
}

// Returns the text unchanged when it fits, otherwise drops characters from the end until the rest,
// the margin and "..." fit. With 10-pixel characters, 12-pixel dots, margin 10 and width 50,
// "ABCDE" needs 60, so it is cut to "AB..." (20 + 10 + 12 = 42; three letters would need 52). One
// character stays even when that is too wide.
QString CCalibListCtrl::FitText(const QFontMetrics& metrics, const QString& text, int width, int margin,
                                bool* shortened) {
    if (shortened != nullptr) *shortened = false;
    if (text.isEmpty() || metrics.horizontalAdvance(text) + margin <= width) return text;
    const int ellipsis = metrics.horizontalAdvance(QStringLiteral("..."));
    QString cut = text.left(kMaxItemText);
    for (int i = static_cast<int>(cut.size()) - 1; i >= 1; --i) {
        // A character is never split: the first half of a pair whose second half
        // went is cut without a test.
        if (cut[i].isHighSurrogate()) {
            cut.truncate(i);
            continue;
        }
        const QString kept = cut.left(i + 1);
        if (CodePointCount(kept) <= 1) break;
        if (metrics.horizontalAdvance(kept) + margin + ellipsis <= width) break;
        cut.truncate(i);
    }
    if (shortened != nullptr) *shortened = true;
    return cut + QStringLiteral("...");
}

int CCalibListCtrl::FindRowByData(intptr_t data) const {
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (RowData(row) == data) return row;
    }
    return -1;
}

intptr_t CCalibListCtrl::RowData(int row) const {
    const QStandardItem* item = model_->item(row, 0);
    return item != nullptr ? static_cast<intptr_t>(item->data(kDataRole).toLongLong()) : 0;
}

std::string CCalibListCtrl::CellText(int row, int column) const {
    const QStandardItem* item = model_->item(row, column);
    return item != nullptr ? item->text().toStdString() : std::string();
}

int CCalibListCtrl::CellImage(int row, int column) const {
    const QStandardItem* item = model_->item(row, column);
    return item != nullptr ? item->data(kImageRole).toInt() : -1;
}

// Measures text alone, without margin or pictures, so a column of pictures without text gives 0,
// as does an empty list.
int CCalibListCtrl::AutoColumnWidth(int column) const {
    const QFontMetrics metrics(font());
    int width = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(CellText(row, column))));
    }
    return width;
}

void CCalibListCtrl::OnColumn0DividerDoubleClick() {
    const int automatic = AutoColumnWidth(0);
    int width = automatic + kTextMargin;
    // With a row, the space before its label (never drawn on) is taken off; an
    // empty list has no row to measure.
    if (model_->rowCount() > 0) {
        // With the list scrolled by 30 pixels and the label at -30, the two terms cancel and the
        // width is the widest text plus 10.
        const int scroll = horizontalScrollBar()->value();
        const int labelLeft = visualRect(model_->index(0, 0)).left();
        width = automatic - scroll - labelLeft + kTextMargin;
    }
    header()->resizeSection(0, width);
}

// Tab and Shift+Tab leave the list through a message, with 1 for forward and 0 for back; returning
// true reports the move to Qt as done.
bool CCalibListCtrl::focusNextPrevChild(bool next) {
    SendPanelMessage(this, WM_PANEL_FOCUS, kFocusList, next ? 1 : 0);
    return true;
}

void CCalibListCtrl::DrawPicture(QPainter& painter, int image, int left, int top, int width,
                                 const QColor& blend, bool halfBlend) const {
    if (image < 0 || image >= static_cast<int>(rowImages.size()) || width <= 0) return;
    // copy gives a separate pixmap, so tinting leaves the stored picture as it was. A narrow width
    // crops the right side instead of scaling.
    QPixmap picture = rowImages[image].copy(0, 0, std::min(width, kPictureWidth), kPictureHeight);
    if (halfBlend) {
        QPainter blender(&picture);
        // SourceAtop tints only where the picture already has pixels, so its transparent parts
        // stay transparent.
        blender.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        blender.setOpacity(0.5);
        blender.fillRect(picture.rect(), blend);
    }
    painter.drawPixmap(left, top, picture);
}

// Column 3 holds a countdown only when it has picture 0 or 3 and also text; the same picture
// without text is drawn as a plain one by drawRow.
bool CCalibListCtrl::IsCountdownCell(int row, int column) const {
    const int image = CellImage(row, column);
    return column == 3 && (image == 0 || image == 3) && !CellText(row, column).empty();
}

bool CCalibListCtrl::IsTextCut(int row, int column) const {
    const QString text = QString::fromStdString(CellText(row, column));
    const int width = header()->sectionSize(column);
    bool shortened = false;
    // These widths must match those in drawRow, or the answer differs from what is seen. A
    // countdown cell 100 wide leaves 100 - 10 - 36 = 54 pixels for text.
    if (IsCountdownCell(row, column)) {
        FitText(QFontMetrics(font()), text, width - 2 * kCellInset - kCountdownOffset, 0, &shortened);
    } else {
        FitText(QFontMetrics(font()), text, width, kTextMargin, &shortened);
    }
    return shortened;
}

void CCalibListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int row = index.row();
    const QPalette& system = QApplication::palette();
    const bool highlighted = selectionModel()->isRowSelected(row, QModelIndex());
    // The row band runs over the whole viewport width, so background and highlight also fill the
    // space right of the last column.
    const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->save();
    painter->setClipRect(rowRect);
    painter->fillRect(rowRect, row % 2 == 0 ? evenRowColor : oddRowColor);
    if (highlighted) painter->fillRect(rowRect, system.color(QPalette::Highlight));

    const bool cut = model_->item(row, 0)->data(kCutRole).toBool();
    const QColor rowBackground = row % 2 == 0 ? evenRowColor : oddRowColor;
    // A cut row fades towards its own background even when it is selected; an uncut selected row
    // is tinted with the highlight. halfBlend is false for other rows, so their pictures are drawn
    // untinted.
    const QColor blend = cut ? rowBackground : highlighted ? system.color(QPalette::Highlight) : evenRowColor;
    const bool halfBlend = cut || highlighted;
    painter->setPen(system.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    painter->setFont(font());
    const QFontMetrics metrics(font());

    // Column 0: text only.
    const QRect cell0(header()->sectionViewportPosition(0), rowRect.top(), header()->sectionSize(0),
                      rowRect.height());
    painter->drawText(
        cell0.adjusted(kCellInset, 0, -kCellInset, 0), Qt::AlignLeft | kTextFlags,
        FitText(metrics, index.siblingAtColumn(0).data().toString(), cell0.width(), kTextMargin));

    // The left edge is added up in logical order, which matches the screen because the constructor
    // turns off movable sections.
    int cellLeft = cell0.right() + 1;
    for (int column = 1; column < model_->columnCount(); ++column) {
        const QRect cell(cellLeft, rowRect.top(), header()->sectionSize(column), rowRect.height());
        cellLeft = cell.right() + 1;
        if (cell.width() <= 1) continue;
        const QRect content = cell.adjusted(kCellInset, 0, -kCellInset, 0);
        const int w = content.width();
        const int image = CellImage(row, column);
        int pictureLeft = content.left();
        if (column == 3 && image >= 0 && !IsCountdownCell(row, column)) {
            // With w = 100 the picture starts 18 pixels in; at 64 or less it starts at the
            // content's left and loses its right side.
            if (w > kPictureWidth) {
                pictureLeft = content.left() + (w - kPictureWidth) / 2;
                DrawPicture(*painter, image, pictureLeft, cell.top(), kPictureWidth, blend, halfBlend);
            } else {
                DrawPicture(*painter, image, pictureLeft, cell.top(), w, blend, halfBlend);
            }
        } else if (column == 2 && image == 1) {
            // At 13 pixels or less the picture is cropped to end where the content ends: it starts
            // 22 left of the cell and is w + 27 wide, so it stops at w + 5, which is the left
            // inset plus w. Wider cells get the whole picture centred on the content.
            if (w <= 13) {
                DrawPicture(*painter, kCheckMarkImage, cell.left() - 22, cell.top(), w + 27, blend,
                            halfBlend);
            } else {
                DrawPicture(*painter, kCheckMarkImage, content.left() + (w - kPictureWidth) / 2, cell.top(),
                            kPictureWidth, blend, halfBlend);
            }
        }

        const QString text = QString::fromStdString(CellText(row, column));
        if (text.isEmpty()) continue;
        if (IsCountdownCell(row, column)) {
            // The countdown follows the state picture's mark, the picture at the cell's left.
            DrawPicture(*painter, image, content.left(), cell.top(), std::min(w, kPictureWidth), blend, halfBlend);
            const QRect space(content.left() + kCountdownOffset, cell.top(), w - kCountdownOffset, cell.height());
            painter->drawText(space, Qt::AlignLeft | kTextFlags, FitText(metrics, text, space.width(), 0));
            continue;
        }
        bool shortened = false;
        const QString shown = FitText(metrics, text, cell.width(), kTextMargin, &shortened);
        const int format = model_->horizontalHeaderItem(column)->data(kFormatRole).toInt();
        painter->drawText(content, (shortened ? Qt::AlignLeft : AlignmentOf(format)) | kTextFlags, shown);
    }
    painter->restore();
}

CalibListHeader::CalibListHeader(CCalibListCtrl* list) : QHeaderView(Qt::Horizontal, list), list_(list) {
    setSectionsClickable(true);
}

void CalibListHeader::SetSectionImage(int column, int image) {
    if (column < 0) return;
    // New places are filled with -1, so skipped columns have no mark: setting column 3 first
    // leaves 0 to 2 at -1.
    if (static_cast<int>(images_.size()) <= column) images_.resize(column + 1, -1);
    images_[column] = image;
}

int CalibListHeader::SectionImage(int column) const {
    return column >= 0 && column < static_cast<int>(images_.size()) ? images_[column] : -1;
}

void CalibListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The heading leaves the painter clipped; the mark gets a fresh state.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int image = SectionImage(logicalIndex);
    if (image < 0 || image >= static_cast<int>(list_->headerImages.size())) return;
    // The sort mark sits right of the heading.
    const QPixmap& mark = list_->headerImages[image];
    painter->drawPixmap(rect.right() - mark.width() - 6, rect.top() + (rect.height() - mark.height()) / 2,
                        mark);
}

// A double-click within the style's grip margin on either side of column 0's right edge fits that
// column; one anywhere else goes to QHeaderView.
void CalibListHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int divider = sectionViewportPosition(0) + sectionSize(0);
    if (count() > 0 && std::abs(event->position().toPoint().x() - divider) <= grip) {
        list_->OnColumn0DividerDoubleClick();
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}
