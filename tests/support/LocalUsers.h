#pragma once

// Ordinary local users for the tests that need a second person on the
// machine: a link planted by someone else, a file that is not ours, a socket
// another user listens on. Only root can make users and act as them, so on
// any other account these are absent and such tests skip.

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

struct LocalUser {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The system user `name` (made without a home when missing), or nothing when
// this process is not root or the user cannot be made.
std::optional<LocalUser> localUser(const QString &name);

// The two users the tests share: the one a test runs the program as, and
// the other one who plants things.
std::optional<LocalUser> ordinaryUser();
std::optional<LocalUser> otherUser();

// What starts `program` with `arguments` as `user`, with no supplementary
// groups: the program to give QProcess and its arguments, in that order.
QStringList asUser(const LocalUser &user, const QString &program, const QStringList &arguments);

// Hands `path` (not following a link) to `user`; false on failure.
bool giveTo(const QString &path, const LocalUser &user);
