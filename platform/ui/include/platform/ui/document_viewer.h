#pragma once
// Documents the program shows (its user's guide): in the desktop's own program for
// them when the desktop has one, otherwise in a window of the program's own that
// shows HTML pages and follows the links between them.

#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace platform::ui {

// Hands the document to the desktop (xdg-open). failed runs later, on the GUI thread,
// when the desktop has no program for it: no xdg-open on the PATH, it could not be
// started, or it ended with an error (as it does without a browser).
void OpenWithDesktop(const QString& path, QObject* owner, std::function<void()> failed);

// A window of the program's own that shows the HTML page at path; links to other
// pages beside it open in the same window, links to the web in the desktop's browser.
// Null, with nothing shown, when the page cannot be read.
QWidget* ShowHtmlPage(const QString& path, const QString& title, QWidget* parent);

// The object name of the window ShowHtmlPage shows, so that tests and scripts find it.
inline constexpr const char* kHtmlPageWindowName = "HtmlPageWindow";

}  // namespace platform::ui
