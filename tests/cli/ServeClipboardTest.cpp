// The hidden verb that serves the clipboard once `stillmark capture` has
// ended, run as the handover runs it: the real binary on the real display,
// its content on standard input, the clipboard read and taken by xclip and
// by this process.
#include "ProcFs.h"
#include "XClip.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

class ServeClipboardTest : public ::testing::Test {
public:
    QProcess server;

    // The verb with `arguments`, `input` on its standard input, which then ends.
    void serve(const QStringList &arguments, const QByteArray &input) {
        server.start(QStringLiteral(STILLMARK_BINARY),
                     QStringList{QStringLiteral("serve-clipboard")} + arguments);
        ASSERT_TRUE(server.waitForStarted());
        server.write(input);
        server.closeWriteChannel();
    }

    bool ends(int msecs = 10000) {
        QSignalSpy finished(&server, &QProcess::finished);
        return server.state() == QProcess::NotRunning || finished.wait(msecs);
    }

    // Until the clipboard, as this process reads it, offers `type`.
    static bool offers(const QString &type) {
        return QTest::qWaitFor(
            [&type] {
                const QMimeData *data = QGuiApplication::clipboard()->mimeData();
                return data && data->hasFormat(type);
            },
            10000);
    }

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the X display of scripts/test-display.sh";
    }

    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }
};

// Who comes after the server: it must end whoever takes the clipboard, even
// one that clears it first (as Stillmark itself once did before copying).
struct Successor {
    const char *name;
    std::function<void()> take;
};

void PrintTo(const Successor &successor, std::ostream *out) {
    *out << successor.name;
}

class ServeClipboardSuccessorTest : public ServeClipboardTest,
                                    public ::testing::WithParamInterface<Successor> {};

TEST_P(ServeClipboardSuccessorTest, ServesItsStandardInputUntilTheClipboardIsNoLongerItsOwn) {
    ASSERT_NO_FATAL_FAILURE(serve({QStringLiteral("--text")}, "da entrada padrão"));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("da entrada padrão"); },
        10000))
        << "not served; stderr: " << server.readAllStandardError().toStdString();
    EXPECT_EQ(XClip::read("UTF8_STRING"), QByteArray("da entrada padrão"));

    GetParam().take();
    EXPECT_TRUE(ends()) << "the server outlived its clipboard";
    EXPECT_EQ(server.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , ServeClipboardSuccessorTest,
    ::testing::Values(Successor{"xclip",
                                [] {
                                    XClip::write("outro programa");
                                }},
                      Successor{"clearedThenCopied",
                                [] {
                                    QClipboard *clipboard = QGuiApplication::clipboard();
                                    clipboard->clear();
                                    clipboard->setText(QStringLiteral("copiado depois"));
                                }},
                      Successor{"clearedOnly",
                                [] {
                                    QGuiApplication::clipboard()->clear();
                                }},
                      Successor{"newerServer",
                                [] {
                                    QProcess newer;
                                    newer.start(QStringLiteral(STILLMARK_BINARY),
                                                {QStringLiteral("serve-clipboard"),
                                                 QStringLiteral("--text")});
                                    ASSERT_TRUE(newer.waitForStarted());
                                    newer.write("mais novo");
                                    newer.closeWriteChannel();
                                    ASSERT_TRUE(QTest::qWaitFor(
                                        [] {
                                            return QGuiApplication::clipboard()->text() ==
                                                   QStringLiteral("mais novo");
                                        },
                                        10000));
                                    // It ends with its clipboard, taken here.
                                    XClip::write("depois do mais novo");
                                    EXPECT_TRUE(newer.waitForFinished(10000));
                                }}),
    [](const ::testing::TestParamInfo<Successor> &info) { return std::string(info.param.name); });

class ServeClipboardPathTest : public ServeClipboardTest,
                               public ::testing::WithParamInterface<QStringList> {};

// Its content comes on standard input only: a file named among its
// arguments is an argument it does not know, never read, never removed.
TEST_P(ServeClipboardPathTest, APathAmongItsArgumentsIsLeftAlone) {
    QTemporaryDir home;
    const QString notes = home.filePath(QStringLiteral("notas.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("minhas notas");
    }
    XClip::write("antes");
    QStringList arguments = GetParam();
    arguments.replaceInStrings(QStringLiteral("PATH"), notes);
    ASSERT_NO_FATAL_FAILURE(serve(arguments, "da entrada padrão"));
    ASSERT_TRUE(ends());
    EXPECT_EQ(server.exitCode(), 2);
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the file was removed";
    EXPECT_EQ(file.readAll(), QByteArray("minhas notas"));
    EXPECT_EQ(XClip::read("UTF8_STRING"), QByteArray("antes"));
}

INSTANTIATE_TEST_SUITE_P(
    , ServeClipboardPathTest,
    ::testing::Values(QStringList{QStringLiteral("--text"), QStringLiteral("PATH")},
                      QStringList{QStringLiteral("--png"), QStringLiteral("PATH")},
                      QStringList{QStringLiteral("--text"), QStringLiteral("PATH"),
                                  QStringLiteral("--owner"), QStringLiteral("1")},
                      QStringList{QStringLiteral("PATH")}),
    [](const ::testing::TestParamInfo<QStringList> &info) {
        QString name = info.param.join(QLatin1Char('_'));
        name.remove(QLatin1Char('-'));
        return name.toStdString();
    });

// The TIFF of a 5K screen is 44 MB: made for the reader that asks, it goes
// back to the system once sent, and the server rests at what it held before.
TEST_F(ServeClipboardTest, TheTiffMadeForOneReaderIsLetGo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in its quarantine, so the server's "
                    "size cannot show what it let go";
#endif
    QImage screen(5120, 2880, QImage::Format_RGB32);
    screen.fill(QColor(40, 90, 160));
    {
        QPainter painter(&screen);
        painter.fillRect(QRect(100, 100, 2000, 1000), QColor(250, 200, 20));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(screen.save(&buffer, "PNG"));
    }
    ASSERT_NO_FATAL_FAILURE(serve({QStringLiteral("--png")}, png));
    ASSERT_TRUE(offers(QStringLiteral("image/tiff")))
        << "not served; stderr: " << server.readAllStandardError().toStdString();
    const auto pid = pid_t(server.processId());
    const qint64 resting = ProcFs::residentKiB(pid);
    ASSERT_GT(resting, 0);

    const QByteArray tiff = XClip::read("image/tiff");
    ASSERT_GT(tiff.size(), 40 * 1024 * 1024);
    EXPECT_EQ(QImage::fromData(tiff, "TIFF").size(), screen.size());

    constexpr qint64 kSlackKiB = 16 * 1024; // the TIFF alone is 44 MB
    qint64 after = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            after = ProcFs::residentKiB(pid);
            return after >= 0 && after < resting + kSlackKiB;
        },
        10000))
        << "resident " << resting << " KiB before the TIFF, " << after << " KiB after";
}

} // namespace
