#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// Where the single-copy socket and its lock live: a folder that only this
// user can own, so that nobody else can listen where a later copy looks, or
// hold the lock that a start waits for.
//
// XDG_RUNTIME_DIR when it is set and is such a folder: a real folder (not a
// link), owned by this user, with no access for anyone else. Otherwise
// TMP/NAME-UID (TMP is $TMPDIR, else /tmp), made here with mode 0700 when
// missing; when something is already there that is not a real folder of ours
// with mode 0700, the start is refused with one line that says what to remove.
// The predictable names of the files inside are safe because nobody else can
// enter the folder. (The abstract socket namespace of Linux has no owner at
// all: anyone may bind the name first and keep the user from starting.)
namespace RuntimeFolder {

struct Found {
    QString path;    // the folder, empty when refused
    QString refusal; // one line for the user when refused
};

Found find(const QString &name);

// Whether `path`, as it stands (a link is not followed), is a folder of this
// user's that nobody else may enter.
bool isPrivate(const QString &path);

// The user id of the process at the other end of a connected local socket;
// nothing when the system does not say.
std::optional<uid_t> peerUser(qintptr socket);

} // namespace RuntimeFolder
