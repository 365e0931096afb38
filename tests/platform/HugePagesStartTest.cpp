// The program starts itself again with huge pages for its large blocks: the
// new start must run the same command to the end, and an explicit choice
// against huge pages must stand.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *given; // GLIBC_TUNABLES at start; nullptr for none
    const char *reported;
};

class HugePagesStart : public ::testing::TestWithParam<Case> {};

bool systemOffersHugePages() {
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!modes.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = modes.readAll();
    return line.contains("[always]") || line.contains("[madvise]");
}

TEST_P(HugePagesStart, RunsTheSameCommandWithHugePagesUnlessToldNot) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes no tunables";
#endif
    if (!systemOffersHugePages())
        GTEST_SKIP() << "no transparent huge pages here";
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (GetParam().given)
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(GetParam().given));
    environment.insert(QStringLiteral("STILLMARK_SHOT_TIMES"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    const QString output = dir.filePath(QStringLiteral("shot.png"));
    process.start(QStringLiteral(STILLMARK_BINARY),
                  {QStringLiteral("capture"), QStringLiteral("--region"),
                   QStringLiteral("10,20,30,40"), QStringLiteral("--output"), output});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    ASSERT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(GetParam().reported)) << err.toStdString();
    // Every argument reached the second start.
    EXPECT_EQ(QImage(output).size(), QSize(30, 40));
}

// Found by its name afterwards, as `pgrep stillmark` and the desktop's task
// list find it.
TEST(HugePagesStartName, KeepsTheProgramsName) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes no tunables";
#endif
    if (!systemOffersHugePages())
        GTEST_SKIP() << "no transparent huge pages here";
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    process.setProcessEnvironment(environment);
    // A delayed capture waits long enough to be looked at, and takes nothing.
    process.start(QStringLiteral(STILLMARK_BINARY),
                  {QStringLiteral("capture"), QStringLiteral("--full"), QStringLiteral("--delay"),
                   QStringLiteral("30"), QStringLiteral("--output"),
                   dir.filePath(QStringLiteral("x.png"))});
    ASSERT_TRUE(process.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
    bool restarted = false;
    for (int i = 0; i < 200 && !restarted && process.state() == QProcess::Running; ++i) {
        QFile environ(proc + QStringLiteral("environ"));
        restarted = environ.open(QIODevice::ReadOnly) &&
                    environ.readAll().contains("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
        if (!restarted)
            QThread::msleep(25);
    }
    QFile name(proc + QStringLiteral("comm"));
    const QByteArray comm = name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray();
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(comm.toStdString(), "stillmark");
}

INSTANTIATE_TEST_SUITE_P(, HugePagesStart,
                         ::testing::Values(Case{nullptr, "huge pages on"},
                                           Case{"glibc.malloc.tcache_count=5", "huge pages on"},
                                           Case{"glibc.malloc.hugetlb=0", "huge pages off"}));

} // namespace
