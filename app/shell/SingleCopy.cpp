#include "SingleCopy.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int kConnectMs = 1000;
constexpr int kLockMs = 10000;
constexpr qsizetype kLongestRequest = 64;

// The runtime folder is the user's own (mode 0700); without one, a name
// with the user's id in the temporary folder.
QString folder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QDir::tempPath();
}

} // namespace

SingleCopy::SingleCopy(const QString &name, QObject *parent) : QObject(parent) {
    const QString base =
        QDir(folder()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
    m_socketPath = base + QStringLiteral(".socket");
    m_lockPath = base + QStringLiteral(".lock");
}

SingleCopy::~SingleCopy() = default;

bool SingleCopy::send(const QString &request) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleCopy::sendToRunning(const QString &request) {
    return send(request);
}

SingleCopy::Role SingleCopy::start(const QString &request) {
    QLockFile lock(m_lockPath);
    if (!lock.tryLock(kLockMs))
        return Role::failed;
    if (send(request))
        return Role::other;
    // Nobody answers: what is left is a dead copy's socket, if anything.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_server.reset();
        return Role::failed;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleCopy::serve);
    return Role::first;
}

void SingleCopy::serve() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kLongestRequest).trimmed();
                emit requested(QString::fromUtf8(line));
            }
            // A peer that never ends its line gets no more of our memory.
            if (socket->bytesAvailable() > kLongestRequest)
                socket->abort();
        });
    }
}
