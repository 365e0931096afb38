#pragma once

#include "RequestLine.h"

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

class QLocalSocket;

// One running copy per user. The first copy listens on a local socket in
// a folder only the user can own (RuntimeFolder says which); a later copy
// finds it there, hands it a request ("show", "capture") and ends. A lock
// file around the look-up keeps copies started at the same instant from both
// deciding to be first. Either end talks only to a process of the same user,
// as the socket's peer credentials tell.
//
// The listening copy trusts no peer to behave like a later copy: a peer
// gets one line (RequestLine says what a line is), acted on only when it is
// whole, and the connection closes after it either way. A peer that has not
// sent its line within a second is closed, and beyond a handful of open
// connections new ones are closed as they come, so idle peers cannot pile up.
class SingleCopy : public QObject {
    Q_OBJECT

public:
    enum class Role { first, other, failed };

    static constexpr int mostConnections = 8;

    // `name` tells the socket apart from another program's; tests use their own.
    explicit SingleCopy(const QString &name = QStringLiteral("stillmark"),
                        QObject *parent = nullptr);
    ~SingleCopy() override;

    // Becomes the first copy, or hands `request` to the one already running.
    Role start(const QString &request);

    // Only asks a running copy, never becomes one; false when none answers.
    bool sendToRunning(const QString &request);

    QString socketPath() const { return m_socketPath; }
    // Why the start failed, in one line, when it is the folder or the lock
    // that is not the user's; empty otherwise.
    QString refusal() const { return m_refusal; }

signals:
    // A later copy asked this one for something.
    void requested(const QString &request);

private:
    bool send(const QString &request);
    void serve();
    void read(QLocalSocket *peer);
    void drop(QLocalSocket *peer);

    QString m_socketPath;
    QString m_lockPath;
    QString m_refusal;
    QHash<QLocalSocket *, RequestLine> m_peers;
    std::unique_ptr<QLocalServer> m_server;
};
