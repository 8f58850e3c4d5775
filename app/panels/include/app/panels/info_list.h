#pragma once
// The label-and-value list of the result boxes and the file-information panel:
// no header, a hidden first column, an optional indent column, a label column, a
// centred ":" column 20 pixels wide and a value column filling the rest; the rows
// share the list's height equally unless they have a fixed height.

#include <QTreeWidget>

class InfoList : public QTreeWidget {
    Q_OBJECT
public:
    // indentWidth below 0: no indent column.
    InfoList(QWidget* parent, int labelWidth, int rowCount, int indentWidth = -1);
    void SetFixedRowHeight(int height) { fixedRowHeight_ = height; }
    void SetColon(int row, bool shown);
    // Places the list and sizes its columns and rows.
    void Place(const QRect& rect);
    void SetLabel(int row, const QString& text);
    void SetValue(int row, const QString& text);
    QString Label(int row) const;
    QString Value(int row) const;
    int RowHeight() const { return rowHeight_; }

private:
    int labelWidth_;
    int rowCount_;
    int indentWidth_;
    int fixedRowHeight_ = 0;
    int labelColumn_;
    int colonColumn_;
    int valueColumn_;
    int rowHeight_ = 16;
};
