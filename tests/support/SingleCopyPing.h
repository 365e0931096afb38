#pragma once

// A round trip through a running copy's event loop, where it serves the
// single-copy socket: the copy closes a peer once it has read the peer's
// line. A copy that has answered has come back to its loop after all it did
// before: its start, the requests ahead of this one.

#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <QTest>

#include <unistd.h>

namespace SingleCopyPing {

// The copy's socket, where its runtime folder is `runtime`.
inline QString socketIn(const QString &runtime) {
    return runtime + QStringLiteral("/stillmark-") + QString::number(getuid()) +
           QStringLiteral(".socket");
}

// Hands the copy `request` ("background" asks it for nothing) and waits for
// it to close the connection; false when no copy answers.
inline bool answered(const QString &runtime, const QByteArray &request = "background") {
    QLocalSocket socket;
    // A copy only just started may not be listening yet.
    const bool connected = QTest::qWaitFor(
        [&] {
            socket.connectToServer(socketIn(runtime));
            return socket.waitForConnected(1000);
        },
        15000);
    if (!connected)
        return false;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(10000))
        return false;
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(15000);
}

} // namespace SingleCopyPing
