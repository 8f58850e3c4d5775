#include "platform/ui/instance_activation.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "platform/folders.h"
#include "platform/machine_root.h"

namespace platform::ui {

namespace {

constexpr QByteArrayView kActivateRequest = "activate\n";
// A local connection is immediate; the bound only keeps a hung peer from
// blocking a start-up forever.
constexpr int kConnectTimeoutMs = 2000;

}  // namespace

QString ActivationServerName(const QString& marker) {
    const QByteArray root = QByteArray::fromStdString(platform::MachineRoot().string());
    const QByteArray hash =
        QCryptographicHash::hash(marker.toUtf8() + '\0' + root, QCryptographicHash::Sha256);
    // A full path in the user's own folder: a bare name would be a socket in the shared temporary
    // folder, whose predictable name another user could take first.
    const std::filesystem::path folder = platform::UserRuntimeFolder();
    if (folder.empty()) return {};
    return QString::fromStdString((folder / "tresselon-").string()) + QString::fromLatin1(hash.toHex().left(24));
}

void MarkWindow(QWidget* window, const QString& marker) {
    window->setProperty(marker.toUtf8().constData(), 1);
}

void BringMarkedWindowsToFront(const QString& marker) {
    const QByteArray property = marker.toUtf8();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->property(property.constData()).isValid()) continue;
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    }
    // The last active pop-up of the instance: its modal box or pop-up, if any.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) popup = QApplication::activeModalWidget();
    if (popup != nullptr) {
        popup->raise();
        popup->activateWindow();
    }
}

bool RequestActivation(const QString& marker) {
    const QString name = ActivationServerName(marker);
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kActivateRequest.data(), kActivateRequest.size());
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

ActivationListener::ActivationListener(QString marker, QObject* parent)
    : QObject(parent), marker_(std::move(marker)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ActivationListener::OnNewConnection);
}

ActivationListener::~ActivationListener() = default;

bool ActivationListener::Listen() {
    const QString name = ActivationServerName(marker_);
    if (name.isEmpty()) return false;
    // Only the owner of the instance mutex listens, so a socket left by a crashed
    // instance can be removed safely.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void ActivationListener::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Any request means the same: come to the front.
            if (!socket->canReadLine()) return;
            socket->readAll();
            BringMarkedWindowsToFront(marker_);
            emit Activated();
        });
    }
}

}  // namespace platform::ui
