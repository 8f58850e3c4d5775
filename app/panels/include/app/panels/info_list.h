#pragma once
// The label-and-value list of the result boxes: no header, a hidden first
// column, a label column, a centred ":" column 20 pixels wide and a value column
// filling the rest; the rows share the list's height equally.

#include <QTreeWidget>

class InfoList : public QTreeWidget {
    Q_OBJECT
public:
    InfoList(QWidget* parent, int labelWidth, int rowCount);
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
    int rowHeight_ = 16;
};
