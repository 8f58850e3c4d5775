/*
 * Stores a control's numeric id as a dynamic property and finds controls by searching a dialog's
 * descendants for it.
 */
#include "platform/ui/control_id.h"

#include <QMetaProperty>
#include <QWidget>

namespace platform::ui {

namespace {

constexpr const char* kControlIdProperty = "controlId";

}  // namespace

void SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control) {
    return control->property(kControlIdProperty).toInt();
}

QWidget* FindControl(const QWidget* dialog, int id) {
    // 0 is what ControlId gives for a control without an id, so searching for it would match any
    // unmarked child.
    if (dialog == nullptr || id == 0) return nullptr;
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (ControlId(child) == id) return child;
    }
    return nullptr;
}

void SetControlText(QWidget* control, const QString& text) {
    const QMetaObject* meta = control->metaObject();
    for (const char* name : {"text", "title"}) {
        const int index = meta->indexOfProperty(name);
        // A read-only property is passed over, so the text falls through to the next name and at
        // last to the window title.
        if (index >= 0 && meta->property(index).isWritable()) {
            control->setProperty(name, text);
            return;
        }
    }
    control->setWindowTitle(text);
}

}  // namespace platform::ui
