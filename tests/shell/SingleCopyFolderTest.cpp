// Where the single-copy socket goes without a runtime folder: a folder only
// the user can own, never a name in the shared temporary folder that another
// user could take first. A temporary folder of the test's own (sticky and
// open to all, like /tmp) stands in for /tmp.
#include "LocalUsers.h"
#include "SingleCopy.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SingleCopyFolderTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Short: the socket's whole path must fit in a socket address.
    QString name = QStringLiteral("sm-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QString ownFolder = tmp.filePath(name + QLatin1Char('-') + QString::number(::getuid()));
    QByteArray savedTmp = qgetenv("TMPDIR");
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        qputenv("TMPDIR", savedTmp);
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    static mode_t modeOf(const QString &path) {
        struct stat status = {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode;
    }
};

TEST_F(SingleCopyFolderTest, WithoutARuntimeFolderTheCopyMakesOneOnlyTheUserCanEnter) {
    SingleCopy first(name);
    ASSERT_EQ(first.start(QStringLiteral("show")), SingleCopy::Role::first)
        << first.refusal().toStdString();
    EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), ownFolder);
    EXPECT_EQ(modeOf(ownFolder) & 07777, mode_t(0700));
    EXPECT_TRUE(S_ISDIR(modeOf(ownFolder)));
    // A later copy finds it there.
    EXPECT_EQ(SingleCopy(name).start(QStringLiteral("show")), SingleCopy::Role::other);
}

// Whatever was there first, the start ends at once with one line naming it.
TEST_F(SingleCopyFolderTest, AnythingElseAtTheFoldersNameIsRefused) {
    const QString elsewhere = tmp.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    const std::optional<LocalUser> other = otherUser();
    struct Case {
        const char *what;
        std::function<bool()> plant;
    };
    const std::vector<Case> cases = {
        {"a folder open to others",
         [&] {
             return QDir().mkdir(ownFolder) &&
                    ::chmod(QFile::encodeName(ownFolder).constData(), 0755) == 0;
         }},
        {"a link to a folder of ours",
         [&] {
             return QFile::link(elsewhere, ownFolder);
         }},
        {"a file",
         [&] {
             QFile file(ownFolder);
             return file.open(QIODevice::WriteOnly);
         }},
        {"another user's folder",
         [&] {
             return other && QDir().mkdir(ownFolder) &&
                    ::chmod(QFile::encodeName(ownFolder).constData(), 0700) == 0 &&
                    giveTo(ownFolder, *other);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.plant()) {
            EXPECT_FALSE(other.has_value()) << "could not plant it";
            continue;
        }
        SingleCopy copy(name);
        EXPECT_EQ(copy.start(QStringLiteral("show")), SingleCopy::Role::failed);
        EXPECT_TRUE(copy.refusal().contains(ownFolder)) << copy.refusal().toStdString();
        EXPECT_FALSE(copy.refusal().contains(QLatin1Char('\n')));
        EXPECT_FALSE(SingleCopy(name).sendToRunning(QStringLiteral("show")));
        QFile::remove(ownFolder);
        QDir(ownFolder).removeRecursively();
    }
    if (!other)
        GTEST_SKIP() << "another user's folder needs root to plant";
}

// The names of old, in the shared folder, taken by another user: Qt's own
// runtime folder there, a socket listening and a lock. None of them is
// asked or waited for.
TEST_F(SingleCopyFolderTest, NamesAnotherUserTookInTheSharedFolderAreNotUsed) {
    const std::optional<LocalUser> other = otherUser();
    if (!other)
        GTEST_SKIP() << "planting files as another user needs root";
    const passwd *me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    // Qt names it after the user, or their id in some versions.
    for (const QString &owner :
         {QString::fromLocal8Bit(me->pw_name), QString::number(::getuid())}) {
        const QString qtRuntime = tmp.filePath(QStringLiteral("runtime-") + owner);
        ASSERT_TRUE(QDir().mkdir(qtRuntime));
        ASSERT_TRUE(giveTo(qtRuntime, *other));
    }
    const QString base = tmp.filePath(name + QLatin1Char('-') + QString::number(::getuid()));
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(base + QStringLiteral(".socket")));
    ASSERT_TRUE(giveTo(base + QStringLiteral(".socket"), *other));
    QFile lock(base + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(qint64(::getpid())) + "\nstillmark\n");
    lock.close();
    ASSERT_TRUE(giveTo(lock.fileName(), *other));

    SingleCopy first(name);
    ASSERT_EQ(first.start(QStringLiteral("show")), SingleCopy::Role::first)
        << first.refusal().toStdString();
    EXPECT_EQ(QFileInfo(first.socketPath()).absolutePath(), ownFolder);
    bool timedOut = false;
    EXPECT_FALSE(squatter.waitForNewConnection(0, &timedOut)) << "the squatter was asked";
}

// Another user's process listening where our socket goes (only root could
// put it in our folder): a copy does not hand it a request, and starts as
// the first.
TEST(SingleCopyPeerTest, ASocketOfAnotherUsersIsNotTalkedTo) {
    const std::optional<LocalUser> other = otherUser();
    if (!other)
        GTEST_SKIP() << "a listener of another user's needs root";
    QTemporaryDir runtime;
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    const QString name =
        QStringLiteral("stillmark-test-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray bound = QFile::encodeName(shared.filePath(QStringLiteral("listener")));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(bound.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, bound.constData(), size_t(bound.size()));

    // The listener reports whether any peer sent it a byte once told to stop.
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        ::close(ready[0]);
        ::close(stop[1]);
        char told = 'n';
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::setgid(other->gid) != 0 || ::setuid(other->uid) != 0 || listener < 0 ||
            ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0)
            ::_exit(1);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        pollfd waits[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0)
                ::_exit(1);
            if (waits[0].revents & POLLIN) {
                const int peer = ::accept(listener, nullptr, nullptr);
                char byte = 0;
                if (peer >= 0 && ::read(peer, &byte, 1) == 1)
                    told = 'y';
                ::close(peer);
                continue;
            }
            if (waits[1].revents) {
                ::_exit(::write(ready[1], &told, 1) == 1 ? 0 : 1);
            }
        }
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the listener did not start";
    ASSERT_EQ(byte, 'r');
    const QString socket = runtime.filePath(name + QLatin1Char('-') + QString::number(::getuid()) +
                                            QStringLiteral(".socket"));
    ASSERT_EQ(::rename(bound.constData(), QFile::encodeName(socket).constData()), 0);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    EXPECT_FALSE(SingleCopy(name).sendToRunning(QStringLiteral("capture")));
    SingleCopy copy(name);
    EXPECT_EQ(copy.start(QStringLiteral("show")), SingleCopy::Role::first);
    EXPECT_EQ(copy.socketPath(), socket);

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    ::close(stop[1]);
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'n') << "the other user's listener was handed a request";
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
}

} // namespace
