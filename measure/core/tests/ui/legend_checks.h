/*
 * Finds the legend by its control id and compares its geometry with the dialog, its own parts and
 * its sibling controls. The dialog must be on screen when this is called, for instance from inside
 * its event loop, because the visibility checks fail on a hidden window.
 */
#pragma once
// Checks that a dialog shows the legend of its grid's marks whole: the triangle and
// the text, uncut, inside the window and clear of every other control.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "measure/core/ui/mark_legend.h"
#include "platform/ui/control_id.h"

inline void ExpectLegendShown(const QWidget& dialog, const QString& text) {
    auto* legend = static_cast<MarkLegend*>(platform::ui::FindControl(&dialog, kIdMarkLegend));
    // ASSERT_NE returns from this helper only; the calling test goes on after a missing legend.
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->Text(), text);
    EXPECT_TRUE(legend->Triangle()->isVisible());
    EXPECT_FALSE(legend->Triangle()->pixmap().isNull());

    const QRect area = legend->geometry();
    EXPECT_TRUE(dialog.rect().contains(area)) << "legend " << area.x() << "," << area.y() << " " << area.width()
                                              << "x" << area.height();
    EXPECT_GE(area.height(), legend->HeightForWidth(area.width())) << "the legend's text is cut";
    const QLabel* label = legend->TextLabel();
    // Text wraps between words, so a word wider than the label would be cut even where the height
    // suffices.
    for (const QString& word : text.split(' ')) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width()) << "cut word " << word.toStdString();
    }
    for (const QObject* child : legend->children()) {
        const auto* part = qobject_cast<const QWidget*>(child);
        if (part != nullptr) {
            EXPECT_TRUE(legend->rect().contains(part->geometry()));
        }
    }
    // Siblings share the dialog's coordinates, so their rectangles compare directly with the
    // legend's. Hidden controls are skipped, as they cover nothing.
    for (const QObject* child : dialog.children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        if (control == nullptr || control == legend || !control->isVisible()) continue;
        EXPECT_FALSE(control->geometry().intersects(area))
            << "legend overlaps control " << platform::ui::ControlId(control) << " at " << control->x() << ","
            << control->y();
    }
}
