// The program asks for huge pages for its screen-sized buffers by itself: a
// capture's images sit in them, the program is the one process started (no
// second start with a changed environment), and what it starts gets the
// environment it was given, the user's GLIBC_TUNABLES untouched.
#include "ProcFs.h"
#include "XDo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

bool systemOffersHugePages() {
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    const QByteArray line = modes.open(QIODevice::ReadOnly) ? modes.readAll() : QByteArray();
    return line.contains("[always]") || line.contains("[madvise]");
}

// GLIBC_TUNABLES as the user started the program; nullptr for none.
class HugePagesStart : public ::testing::TestWithParam<const char *> {
protected:
    QTemporaryDir home;
    QProcess process;
    std::optional<pid_t> server;

    void SetUp() override {
        if (!systemOffersHugePages())
            GTEST_SKIP() << "transparent huge pages are off here "
                            "(/sys/kernel/mm/transparent_hugepage/enabled is never)";
    }

    // `stillmark capture` with its own settings (the capture goes to the
    // clipboard), no tray copy to hand it to, and the tunables of the case.
    void start() {
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/Stillmark"))));
        QFile ini(home.filePath(QStringLiteral("config/Stillmark/Stillmark.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\ndestination=clipboard\n");
        ini.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (GetParam())
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(GetParam()));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STILLMARK_BINARY), {QStringLiteral("capture")});
        ASSERT_TRUE(process.waitForStarted());
    }

    std::optional<QByteArray> given() const {
        return GetParam() ? std::optional(QByteArray(GetParam())) : std::nullopt;
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        if (!server)
            server = ProcFs::servingProcess(home.path());
        if (server)
            ::kill(*server, SIGTERM);
    }
};

TEST_P(HugePagesStart, ACaptureSitsInHugePagesInTheProcessStartedAndChildrenKeepTheEnvironment) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto pid = pid_t(process.processId());
    ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2880 600")));
    QByteArray overlay;
    ASSERT_TRUE(QTest::qWaitFor(
        [&overlay] {
            overlay = XDo::visibleWindows(QStringLiteral("Stillmark · RIGHT")).value(0);
            return !overlay.isEmpty();
        },
        15000))
        << "no capture opened";

    // The frozen screens, 1920x1200 each, are made before the overlays show.
    EXPECT_GE(ProcFs::anonHugePagesKiB(pid), 2048) << "no huge page in the running program";
    EXPECT_EQ(ProcFs::startEnvironment(pid, "GLIBC_TUNABLES"), given())
        << "the program started itself again with other tunables";
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    ASSERT_TRUE(name.open(QIODevice::ReadOnly));
    EXPECT_EQ(name.readAll().trimmed().toStdString(), "stillmark");

    // A copy to the clipboard starts the process that serves it.
    ASSERT_TRUE(QTest::qWaitFor([&overlay] { return XDo::focusedWindow() == overlay; }, 10000))
        << "the overlay has no keyboard focus";
    ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2100 100|mousedown 1|mousemove 2200 "
                                          "200|mouseup 1|key Return")));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            server = ProcFs::servingProcess(home.path());
            return server.has_value();
        },
        15000))
        << "nothing serves the clipboard";
    EXPECT_EQ(ProcFs::startEnvironment(*server, "GLIBC_TUNABLES"), given());
}

INSTANTIATE_TEST_SUITE_P(, HugePagesStart,
                         ::testing::Values(nullptr, "glibc.malloc.tcache_count=5",
                                           "glibc.malloc.hugetlb=0"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(!info.param       ? "NoTunables"
                                                : info.index == 1 ? "OtherTunable"
                                                                  : "HugePagesRefusedToGlibc");
                         });

} // namespace
