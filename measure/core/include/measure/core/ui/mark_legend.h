#pragma once
// The legend of a grid's marks: the warning triangle the grid draws on a patch out
// of tolerance, beside the plug-in's text that says what the marks mean, wrapped to
// the width the dialog gives it.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

inline constexpr int kIdMarkLegend = 26053;
inline constexpr int kIdMarkLegendText = 26054;

class MarkLegend : public QWidget {
public:
    MarkLegend(QWidget* parent, const QPixmap& triangle);

    // The text label takes text and font by kIdMarkLegendText; its text as set.
    QString Text() const;
    bool IsEmpty() const { return Text().isEmpty(); }
    // The height the legend needs at a width: the wrapped text's, at least the triangle's.
    int HeightForWidth(int width) const;
    // Places the legend at a rectangle of its parent; an empty legend stays hidden.
    void Place(const QRect& rect);

    QLabel* Triangle() const { return triangle_; }
    QLabel* TextLabel() const { return text_; }

private:
    QLabel* triangle_;
    QLabel* text_;
};
