#pragma once
// The report list of calibration entries (list panel and centre dialog): rows on
// alternating colours, pictures in columns 2 and 3, texts too wide for their
// column shortened with "...", and a sort mark on the header of the sort column.
// Rows carry unique item data, by which the sort callback finds them.

#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeView>
#include <cstdint>
#include <vector>

#include "app/core/app_services.h"
#include "common/types.h"

class QStandardItemModel;

class CCalibListCtrl : public QTreeView, public CalibListView {
    Q_OBJECT
public:
    // Column formats: the alignment of texts that fit.
    enum ColumnFormat : int { kFormatLeft = 0, kFormatRight = 1, kFormatCenter = 2 };
    // Index of the check mark in rowImages (always the last picture).
    static constexpr int kCheckMarkImage = 6;
    static constexpr QRgb kOddRowRgb = 0xFFE6F0FF;  // RGB(230, 240, 255)

    explicit CCalibListCtrl(QWidget* parent = nullptr);
    ~CCalibListCtrl() override;

    // Makes the row pictures (64 x 16) and the sort marks (8 x 16).
    void SetupImageLists();
    // Enabled: window colour and light blue rows; disabled: both button face.
    // The caller repaints.
    void SetEnabledColors(Bool16 enabled);

    void InsertColumn(int column, const QString& heading, int format, int width);
    int InsertRow(int index, const QString& text0, const QString& text1, int16_t picture2, int16_t picture3,
                  const QString& text4, intptr_t data);
    int InsertRow(int index, const QString& text0, const QString& text1, intptr_t data);
    void DeleteAllItems();
    void DeleteRow(int row);
    void SetRowData(int row, intptr_t data);
    int GetItemCount() const;
    int GetColumnCount() const;
    void SetItemText(int row, int column, const QString& text);
    void SetItemImage(int row, int column, int image);
    // A row in the cut state draws its pictures half blended into its background.
    void SetRowCut(int row, bool cut);
    int GetSelectedRow() const;
    void SelectRow(int row);

    // Sorts the rows by a comparison of their item data.
    void SortItems(int (*compare)(intptr_t, intptr_t, intptr_t), intptr_t sortParameter);
    // Marks the sort column's header: order 0 ascending, 1 descending.
    void SetSortMark(int column, int16_t order);
    // The header image of a column, -1 when it shows none.
    int HeaderImage(int column) const;

    // The text as it fits width with margin pixels to spare: unchanged when it
    // fits, else cut and ended with "...". shortened tells which.
    static QString FitText(const QFontMetrics& metrics, const QString& text, int width, int margin,
                           bool* shortened = nullptr);

    // A cell whose text is drawn cut short ("...") in its column's present width.
    bool IsTextCut(int row, int column) const;

    // CalibListView.
    int FindRowByData(intptr_t data) const override;
    intptr_t RowData(int row) const override;
    std::string CellText(int row, int column) const override;
    int CellImage(int row, int column) const override;

    // A state cell that shows a drying countdown beside its picture.
    bool IsCountdownCell(int row, int column) const;
    // Column 0 fitted to its widest text plus the text margin.
    void OnColumn0DividerDoubleClick();
    // The width of the widest text of a column.
    int AutoColumnWidth(int column) const;

    std::vector<QPixmap> rowImages;
    std::vector<QPixmap> headerImages;
    QColor evenRowColor;
    QColor oddRowColor;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    bool focusNextPrevChild(bool next) override;

private:
    void DrawPicture(QPainter& painter, int image, int left, int top, int width, const QColor& blend,
                     bool halfBlend) const;

    QStandardItemModel* model_;
};

// The list's header: the sort mark drawn right of the heading, and the
// double-click on the divider of column 0.
class CalibListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CalibListHeader(CCalibListCtrl* list);
    // image -1: no image.
    void SetSectionImage(int column, int image);
    int SectionImage(int column) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CCalibListCtrl* list_;
    std::vector<int> images_;
};
