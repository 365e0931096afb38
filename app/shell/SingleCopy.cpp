#include "SingleCopy.h"

#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <array>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectMs = 1000;
constexpr int kLockMs = 10000;
// How long a peer may take to send its line; a later copy sends it at once.
constexpr int kPatienceMs = 1000;

// Only a peer of this user's is a copy of ours, whatever the folder says.
bool isOurs(const QLocalSocket &socket) {
    return RuntimeFolder::peerUser(socket.socketDescriptor()) == ::getuid();
}

// A lock file left by someone else (only root could put one in our folder)
// is not waited for.
bool lockIsOurs(const QString &path) {
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_uid == ::getuid();
}

} // namespace

SingleCopy::SingleCopy(const QString &name, QObject *parent) : QObject(parent) {
    const RuntimeFolder::Found folder = RuntimeFolder::find(name);
    m_refusal = folder.refusal;
    if (folder.path.isEmpty())
        return;
    const QString base =
        QDir(folder.path).filePath(name + QLatin1Char('-') + QString::number(getuid()));
    m_socketPath = base + QStringLiteral(".socket");
    m_lockPath = base + QStringLiteral(".lock");
}

SingleCopy::~SingleCopy() {
    // The server takes the open peers with it, and they must not call back
    // into a copy that is going.
    for (auto peer = m_peers.keyBegin(); peer != m_peers.keyEnd(); ++peer)
        (*peer)->disconnect(this);
}

bool SingleCopy::send(const QString &request) {
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs) || !isOurs(socket))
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
    if (!m_refusal.isEmpty())
        return Role::failed;
    if (!lockIsOurs(m_lockPath)) {
        m_refusal = QStringLiteral("%1 não é deste usuário").arg(m_lockPath);
        return Role::failed;
    }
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
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        if (m_peers.size() >= mostConnections || !isOurs(*peer)) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        m_peers.insert(peer, RequestLine());
        // Qt's own buffer holds no more than a line either.
        peer->setReadBufferSize(RequestLine::longestLine);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
            read(peer);
            drop(peer);
        });
        QTimer::singleShot(kPatienceMs, peer, [this, peer] { drop(peer); });
        read(peer);
    }
}

void SingleCopy::read(QLocalSocket *peer) {
    const auto line = m_peers.find(peer);
    if (line == m_peers.end())
        return;
    std::array<char, RequestLine::longestLine> chunk{};
    while (line->verdict() == RequestLine::Verdict::needMore) {
        const qint64 got = peer->read(chunk.data(), chunk.size());
        if (got <= 0)
            break;
        line->feed(chunk.data(), static_cast<std::size_t>(got));
    }
    switch (line->verdict()) {
    case RequestLine::Verdict::needMore:
        return;
    case RequestLine::Verdict::refused:
        drop(peer);
        return;
    case RequestLine::Verdict::request: {
        const QString request = QString::fromStdString(line->request());
        // Closed before acting, so whatever the request starts never holds it open.
        drop(peer);
        emit requested(request);
        return;
    }
    }
}

void SingleCopy::drop(QLocalSocket *peer) {
    if (m_peers.remove(peer) == 0)
        return;
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}
