#pragma once
// Control ids of dialog children. The program addresses the controls of its
// dialogs by their numeric ids; a widget carries its id as a property.

class QString;
class QWidget;

namespace platform::ui {

void SetControlId(QWidget* control, int id);
// The id of a control, 0 when it has none.
int ControlId(const QWidget* control);
// The child of dialog (at any depth) with that id, null when there is none.
QWidget* FindControl(const QWidget* dialog, int id);
// Sets the text a control shows: its text, else its title, else its window title.
void SetControlText(QWidget* control, const QString& text);

}  // namespace platform::ui
