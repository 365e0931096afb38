/*
 * Finds or makes the two system users the tests need, and lets work be done as one of them.
 * `asUser` does so for another program, by a command line to run, and `ActingAs` for the calling
 * process itself, while the object lives. Both need root to start from.
 */
#include "LocalUsers.h"

#include <QFile>
#include <QProcess>

#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

std::optional<LocalUser> localUser(const QString &name) {
    if (::geteuid() != 0)
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(name);
    if (::getpwnam(encoded.constData()) == nullptr) {
        // Two test processes may race to make the same user; whoever loses
        // finds it made.
        QProcess::execute(QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                           QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), name});
    }
    // The exit status of useradd is not looked at; this second lookup alone decides.
    const passwd *entry = ::getpwnam(encoded.constData());
    if (entry == nullptr)
        return std::nullopt;
    return LocalUser{name, entry->pw_uid, entry->pw_gid};
}

std::optional<LocalUser> ordinaryUser() {
    return localUser(QStringLiteral("stillmark-test-a"));
}

std::optional<LocalUser> otherUser() {
    return localUser(QStringLiteral("stillmark-test-b"));
}

QStringList asUser(const LocalUser &user, const QString &program, const QStringList &arguments) {
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--reuid=%1").arg(user.uid),
                       QStringLiteral("--regid=%1").arg(user.gid),
                       QStringLiteral("--clear-groups"),
                       QStringLiteral("--"),
                       program} +
           arguments;
}

bool giveTo(const QString &path, const LocalUser &user) {
    // lchown acts on a link itself, where chown would change the file behind it.
    return ::lchown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// Groups go first and the user last, since the first two steps need root's rights. Only the
// effective ids change, so the real and saved ones still allow the way back.
ActingAs::ActingAs(const LocalUser &user) : m_uid(::geteuid()), m_gid(::getegid()) {
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return;
    m_groups.resize(size_t(count));
    if (::getgroups(count, m_groups.data()) != count || ::setgroups(0, nullptr) != 0)
        return;
    m_acting = ::setegid(user.gid) == 0 && ::seteuid(user.uid) == 0;
    // The groups are already dropped here, and perhaps the group changed, so a half-made switch is
    // undone at once. `m_acting` stays false, and the destructor does not restore again.
    if (!m_acting)
        restore();
}

ActingAs::~ActingAs() {
    if (m_acting)
        restore();
}

// The user first: only root may take its group and groups back. A test
// that cannot be itself again must not go on as someone else.
void ActingAs::restore() {
    if (::seteuid(m_uid) != 0 || ::setegid(m_gid) != 0 ||
        ::setgroups(m_groups.size(), m_groups.data()) != 0)
        std::abort();
}
