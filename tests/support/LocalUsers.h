#pragma once

// Ordinary local users for the tests that need a second person on the
// machine: a link planted by someone else, a file that is not ours, a socket
// another user listens on. Only root can make users and act as them, so on
// any other account these are absent and such tests skip.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// This process acting as `user` for the life of the object: its effective
// user and group, with no supplementary groups, so that the files it opens,
// makes and replaces are judged as that user's would be; then root again.
// For code that runs inside the test (a window's save, say) where a second
// process cannot stand in. The switch holds for every thread.
class ActingAs {
public:
    explicit ActingAs(const LocalUser &user);
    ~ActingAs();
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

    // Whether the switch was made.
    bool acting() const { return m_acting; }

private:
    void restore();

    uid_t m_uid;
    gid_t m_gid;
    std::vector<gid_t> m_groups;
    bool m_acting = false;
};

// Why a test that needs the users above skips without them.
inline const char *kNeedsLocalUsers =
    "needs root, to make the second users and act as them (an ordinary account cannot)";
