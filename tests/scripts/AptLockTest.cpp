// The scripts that install packages wait for another apt (unattended
// upgrades at boot, a package manager left open) instead of failing at once.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr char kFrontendLock[] = "/var/lib/dpkg/lock-frontend";

// Holds dpkg's front-end lock the way apt takes it, until released.
class HeldLock {
public:
    HeldLock() : m_fd(::open(kFrontendLock, O_RDWR | O_CREAT | O_CLOEXEC, 0640)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        m_held = m_fd >= 0 && ::fcntl(m_fd, F_SETLK, &whole) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool held() const { return m_held; }
    void release() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_held = false;
};

TEST(AptLockTest, AnInstallWaitsWhileAnotherAptHoldsTheLock) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hold dpkg's lock";
    HeldLock lock;
    ASSERT_TRUE(lock.held()) << "another apt holds the lock already";

    // A request with nothing to do still takes the lock, and changes nothing here.
    QProcess apt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    apt.setProcessEnvironment(environment);
    apt.setProcessChannelMode(QProcess::MergedChannels);
    apt.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral(". \"$1\"; apt_get install -y -q --no-upgrade dpkg"),
         QStringLiteral("apt-lock-test"), QStringLiteral(STILLMARK_SOURCE_DIR "/scripts/apt.sh")});
    ASSERT_TRUE(apt.waitForStarted());

    // apt says each second that it is waiting; without the wait it fails at once.
    QByteArray said;
    while (!said.contains("Waiting for cache lock") && apt.state() == QProcess::Running &&
           apt.waitForReadyRead(60000))
        said += apt.readAll();
    lock.release();
    ASSERT_TRUE(apt.waitForFinished(120000)) << said.constData();
    said += apt.readAll();
    EXPECT_EQ(apt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(apt.exitCode(), 0) << said.constData();
    EXPECT_TRUE(said.contains("Waiting for cache lock")) << said.constData();
}

} // namespace
