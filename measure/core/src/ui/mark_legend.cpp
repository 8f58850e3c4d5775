/*
 * A small legend row, a triangle picture with wrapped text beside it, that hides itself when it
 * has no text or no height. The owner sets the text through its control id, asks HeightForWidth
 * for the room needed and then calls Place.
 */
#include "measure/core/ui/mark_legend.h"

#include <QLabel>
#include <algorithm>

#include "platform/ui/control_id.h"

namespace {

constexpr int kTriangleSize = 16;
constexpr int kGap = 6;  // between the triangle and the text

}  // namespace

MarkLegend::MarkLegend(QWidget* parent, const QPixmap& triangle)
    : QWidget(parent), triangle_(new QLabel(this)), text_(new QLabel(this)) {
    platform::ui::SetControlId(this, kIdMarkLegend);
    platform::ui::SetControlId(text_, kIdMarkLegendText);
    triangle_->setPixmap(triangle.scaled(kTriangleSize, kTriangleSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hide();
}

QString MarkLegend::Text() const {
    return text_->text();
}

int MarkLegend::HeightForWidth(int width) const {
    if (IsEmpty()) return 0;
    // A width of 120 leaves 120 - 16 - 6 = 98 for the text. The row is never lower than the
    // triangle.
    return std::max(kTriangleSize, text_->heightForWidth(std::max(1, width - kTriangleSize - kGap)));
}

void MarkLegend::Place(const QRect& rect) {
    setGeometry(rect);
    triangle_->setGeometry(0, 0, kTriangleSize, kTriangleSize);
    text_->setGeometry(kTriangleSize + kGap, 0, std::max(1, rect.width() - kTriangleSize - kGap), rect.height());
    setVisible(!IsEmpty() && rect.height() > 0);
}
