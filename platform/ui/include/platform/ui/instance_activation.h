#pragma once
// Activation of a running instance. The first instance listens on a local socket
// in the user's own folder, named from the marker and the machine root (so that machine
// roots, and tests, stay apart); a second start asks it to bring its marked
// windows to the front. A window is marked by the dynamic property named like
// the marker.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace platform::ui {

// The local socket's path for a marker under the current machine root, in the
// user's own run-time folder (platform::UserRuntimeFolder); empty without one.
QString ActivationServerName(const QString& marker);

// Marks a window as the running instance's main window.
void MarkWindow(QWidget* window, const QString& marker);

// Restores, raises and activates every top-level window that carries the marker,
// then the active modal or pop-up window above it.
void BringMarkedWindowsToFront(const QString& marker);

// Asks the running instance to bring its windows to the front. False when no
// instance listens.
bool RequestActivation(const QString& marker);

// The listening side, owned by the running instance.
class ActivationListener : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QString marker, QObject* parent = nullptr);
    ~ActivationListener() override;
    // Starts listening; false when the socket cannot be set up.
    bool Listen();

signals:
    // Emitted after the marked windows have been brought to the front.
    void Activated();

private:
    void OnNewConnection();

    QString marker_;
    QLocalServer* server_;
};

}  // namespace platform::ui
