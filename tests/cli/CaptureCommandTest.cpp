// The one-shot command as a user's desktop shortcut or a script runs it: the
// real binary on the real display, driven by xdotool, its clipboard read by
// xclip.
#include "FullDisk.h"
#include "ProcFs.h"
#include "XClip.h"
#include "XDo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include <ostream>
#include <unistd.h>

namespace {

// The session of a process, from /proc; -1 when it is gone.
pid_t sessionOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: state, parent, group, session.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 3 ? pid_t(fields[3].toInt()) : -1;
}

// Alive and not a zombie waiting for its parent.
bool running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

class CaptureCommandTest : public ::testing::Test {
public:
    QTemporaryDir home;
    QString runtime = home.path(); // its XDG_RUNTIME_DIR, where the servers are told apart
    QString binary = QStringLiteral(STILLMARK_BINARY);
    QProcess process;
    QProcess reader; // cat, reading the command's output through a pipe as x=$(…) does
    std::optional<pid_t> server;

    // Its own settings and no tray copy to hand the capture to. With a
    // `shell` command line, `sh -c` runs that with the binary as $0.
    void start(const QStringList &arguments = {}, const QString &shell = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(environment);
        const QStringList words = QStringList{QStringLiteral("capture")} + arguments;
        if (shell.isEmpty())
            process.start(binary, words);
        else
            process.start(QStringLiteral("sh"), {QStringLiteral("-c"), shell, binary});
        ASSERT_TRUE(process.waitForStarted());
    }

    // The output and the errors into one pipe that `reader` reads.
    void startPiped(const QString &shell = {}) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputProcess(&reader);
        reader.start(QStringLiteral("cat"), QStringList());
        ASSERT_TRUE(reader.waitForStarted());
        ASSERT_NO_FATAL_FAILURE(start({}, shell));
    }

    // An area of the second monitor, copied with Enter, and the command's end.
    void deliver() {
        ASSERT_NO_FATAL_FAILURE(waitForOverlay());
        ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2100 100|mousedown 1|mousemove 2200 "
                                              "200|mousemove 2300 250|mouseup 1|key Return")));
        ASSERT_TRUE(finishes(15000)) << "still running after the delivery";
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    void setDestination(const char *destination, const QString &folder) {
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/Stillmark"))));
        QFile ini(home.filePath(QStringLiteral("config/Stillmark/Stillmark.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\ndestination=%1\noutputFolder=%2\n")
                      .arg(QLatin1String(destination), folder)
                      .toUtf8());
    }

    // Waits until the overlay over the second monitor is up and has the keyboard.
    void waitForOverlay() {
        ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2880 600")));
        QByteArray window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&window] {
                const QList<QByteArray> found =
                    XDo::visibleWindows(QStringLiteral("Stillmark · RIGHT"));
                window = found.isEmpty() ? QByteArray() : found.constFirst();
                return !window.isEmpty();
            },
            15000))
            << "no overlay appeared";
        ASSERT_TRUE(QTest::qWaitFor([&window] { return XDo::focusedWindow() == window; }, 10000))
            << "the overlay has no keyboard focus";
    }

    static bool finishes(QProcess &which, int msecs) {
        QSignalSpy finished(&which, &QProcess::finished);
        return which.state() == QProcess::NotRunning || finished.wait(msecs);
    }
    bool finishes(int msecs) { return finishes(process, msecs); }

    void TearDown() override {
        for (QProcess *started : {&process, &reader}) {
            if (started->state() != QProcess::NotRunning) {
                started->kill();
                started->waitForFinished();
            }
        }
        if (server && running(*server))
            ::kill(*server, SIGTERM);
        for (const pid_t left : ProcFs::servingProcesses(runtime))
            ::kill(left, SIGTERM);
    }
};

TEST_F(CaptureCommandTest, UnexpectedArgumentsPrintTheUsage) {
    start({QStringLiteral("--agora")});
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("uso: stillmark capture"));
}

TEST_F(CaptureCommandTest, EscapeEndsWithSuccess) {
    start();
    waitForOverlay();
    ASSERT_TRUE(XDo::steps(QStringLiteral("key Escape")));
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// A serving process that starts after another program has copied something
// must not bring the older capture back over it.
TEST_F(CaptureCommandTest, ALateServerLeavesANewerCopyAlone) {
    XClip::write("mais novo");
    QProcess late;
    late.start(QStringLiteral(STILLMARK_BINARY),
               {QStringLiteral("serve-clipboard"), QStringLiteral("--text"),
                QStringLiteral("--owner"), QStringLiteral("1")}); // a window that never owned it
    ASSERT_TRUE(late.waitForStarted());
    late.write("/capturas/antiga.png");
    late.closeWriteChannel();
    ASSERT_TRUE(finishes(late, 10000));
    EXPECT_EQ(late.exitCode(), 1);
    EXPECT_EQ(XClip::read("UTF8_STRING"), QByteArray("mais novo"));
}

// Each delivery's server ends once the next delivery has the clipboard, and
// the last one once another program takes it: none is left serving nothing.
TEST_F(CaptureCommandTest, ThirtyDeliveriesLeaveOneServerThenNone) {
    ASSERT_NO_FATAL_FAILURE(setDestination("clipboard", home.filePath(QStringLiteral("capturas"))));
    std::optional<pid_t> previous;
    for (int delivery = 1; delivery <= 30; ++delivery) {
        SCOPED_TRACE(delivery);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(deliver());
        QList<pid_t> serving;
        const bool one = QTest::qWaitFor(
            [&] {
                serving = ProcFs::servingProcesses(runtime);
                return serving.size() == 1 && serving.first() != previous;
            },
            10000);
        ASSERT_TRUE(one) << serving.size() << " processes serve the clipboard";
        previous = serving.first();
        ASSERT_EQ(QImage::fromData(XClip::read("image/png"), "PNG").size(), QSize(200, 150));
    }
    XClip::write("outro programa");
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return ProcFs::servingProcesses(runtime).isEmpty(); }, 10000))
        << "a server outlived its clipboard";
}

// A descriptor the caller passes on beyond the standard three, as
// `( stillmark capture 7>&1 >/dev/null ) | cat` does, goes with the command:
// the server that stays holds none of them.
TEST_F(CaptureCommandTest, TheServerHoldsNoneOfTheCallersDescriptors) {
    ASSERT_NO_FATAL_FAILURE(setDestination("clipboard", home.filePath(QStringLiteral("capturas"))));
    ASSERT_NO_FATAL_FAILURE(startPiped(QStringLiteral("exec \"$0\" capture 7>&1 >/dev/null")));
    ASSERT_NO_FATAL_FAILURE(deliver());
    server = ProcFs::servingProcess(runtime);
    ASSERT_TRUE(server) << "nothing serves the clipboard";
    EXPECT_TRUE(finishes(reader, 5000)) << "the server holds the caller's pipe open";
}

// An upgrade may put another file at the binary's path while the command
// runs: the server is the program that was running, under its name.
TEST_F(CaptureCommandTest, TheServerIsTheRunningProgramThoughItsFileWasReplaced) {
    binary = home.filePath(QStringLiteral("stillmark"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STILLMARK_BINARY), binary));
    ASSERT_NO_FATAL_FAILURE(setDestination("clipboard", home.filePath(QStringLiteral("capturas"))));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForOverlay());
    // Replaced as a package manager does: a new file renamed over the old one.
    const QString marker = home.filePath(QStringLiteral("ran"));
    const QString replacement = binary + QStringLiteral(".new");
    {
        QFile script(replacement);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n");
    }
    ASSERT_TRUE(QFile::setPermissions(replacement, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_EQ(
        ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(binary).constData()),
        0);
    ASSERT_NO_FATAL_FAILURE(deliver());
    server = ProcFs::servingProcess(runtime);
    ASSERT_TRUE(server) << "nothing serves the clipboard";
    EXPECT_FALSE(QFile::exists(marker)) << "the file now at the path ran";
    EXPECT_EQ(QImage::fromData(XClip::read("image/png"), "PNG").size(), QSize(200, 150));
    QFile name(QStringLiteral("/proc/%1/comm").arg(*server));
    ASSERT_TRUE(name.open(QIODevice::ReadOnly));
    EXPECT_EQ(name.readAll().trimmed().toStdString(), "stillmark");
}

// Where the runtime folder has no room, the handover needs none: the
// command still ends at once and the copy stays.
TEST_F(CaptureCommandTest, AFullRuntimeFolderStillHandsTheClipboardOver) {
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.fill()) << disk.why().toStdString();
    runtime = disk.folder();
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    ASSERT_NO_FATAL_FAILURE(setDestination("clipboard", home.filePath(QStringLiteral("capturas"))));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(deliver());
    EXPECT_FALSE(process.readAllStandardError().contains("stillmark capture:"));
    server = ProcFs::servingProcess(runtime);
    ASSERT_TRUE(server) << "nothing serves the clipboard";
    EXPECT_EQ(QImage::fromData(XClip::read("image/png"), "PNG").size(), QSize(200, 150));
}

struct Delivery {
    const char *destination;
    const char *said;
    bool image; // else the saved file's path
    bool savesPng;
};

void PrintTo(const Delivery &delivery, std::ostream *out) {
    *out << delivery.destination;
}

class CaptureCommandDeliveryTest : public CaptureCommandTest,
                                   public ::testing::WithParamInterface<Delivery> {};

// The command ends as soon as the capture is delivered, and ends the pipe it
// writes to; a process of its own goes on serving exactly what it copied,
// until another program takes the clipboard.
TEST_P(CaptureCommandDeliveryTest, EndsAtOnceAndTheCopyStaysUntilAnotherProgramTakesTheClipboard) {
    const Delivery delivery = GetParam();
    const QString folder = home.filePath(QStringLiteral("capturas"));
    ASSERT_NO_FATAL_FAILURE(setDestination(delivery.destination, folder));
    ASSERT_NO_FATAL_FAILURE(startPiped());
    ASSERT_NO_FATAL_FAILURE(waitForOverlay());
    ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2100 100|mousedown 1|mousemove 2200 "
                                          "200|mousemove 2300 250|mouseup 1|key Return")));
    ASSERT_TRUE(finishes(15000)) << "still running after the delivery";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(finishes(reader, 5000)) << "something the command started holds its output open";
    EXPECT_TRUE(reader.readAllStandardOutput().contains(delivery.said));

    server = ProcFs::servingProcess(runtime);
    ASSERT_TRUE(server) << "nothing serves the clipboard";
    EXPECT_NE(sessionOf(*server), ::getsid(0)) << "a hang-up of the caller's terminal would end it";
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("stillmark-*")}, QDir::Dirs).isEmpty())
        << "the handed-over data was left behind";

    const QStringList saved = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(saved.size(), delivery.savesPng ? 1 : 0);
    if (delivery.image) {
        const QByteArray png = XClip::read("image/png");
        const QImage copied = QImage::fromData(png, "PNG");
        ASSERT_EQ(copied.size(), QSize(200, 150));
        if (delivery.savesPng) {
            QFile file(QDir(folder).filePath(saved.first()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(png, file.readAll()) << "the clipboard's PNG differs from the saved one";
        }
        EXPECT_TRUE(XClip::targets().contains("image/tiff"));
        const QImage tiff = QImage::fromData(XClip::read("image/tiff"), "TIFF");
        EXPECT_EQ(tiff.convertToFormat(QImage::Format_RGB32),
                  copied.convertToFormat(QImage::Format_RGB32));
    } else {
        EXPECT_FALSE(XClip::targets().contains("image/png"));
        EXPECT_EQ(XClip::read("UTF8_STRING").toStdString(),
                  QDir(folder).filePath(saved.first()).toStdString());
    }

    XClip::write("outro programa");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !running(*server); }, 10000))
        << "the serving process outlived its clipboard";
}

INSTANTIATE_TEST_SUITE_P(Destinations, CaptureCommandDeliveryTest,
                         ::testing::Values(Delivery{"clipboard", "Imagem copiada", true, false},
                                           Delivery{"fileAndClipboard",
                                                    "PNG salvo e imagem copiada", true, true},
                                           Delivery{"path", "Caminho copiado", false, true}),
                         [](const ::testing::TestParamInfo<Delivery> &info) {
                             return std::string(info.param.destination);
                         });

} // namespace
