/*
 * Grabs the two test screens and checks the images against windows of known colours, Qt's own
 * reading of the screen and the process's memory maps. The fixture's tests run once for each way
 * of transfer. Blocks puts colours at known points and converts those points to image pixels. The
 * fixture turns the asynchronous answer into a return value: grabNow waits for it, shotsOf unpacks
 * it, and shotsShowing repeats the grab until the windows are seen. Its grabber leaves the
 * application's windows up, so the tests of hiding and of early destruction make their own.
 */
#include "ScreenGrabber.h"
#include "ProcFs.h"
#include "TestScreens.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

// Has to stay outside the unnamed namespace below: gtest finds it through the namespace of
// ScreenGrabber, which is the global one.
void PrintTo(ScreenGrabber::Transfer transfer, std::ostream *out) {
    *out << (transfer == ScreenGrabber::Transfer::shared ? "shared" : "copied");
}

// The display of scripts/test-display.sh: LEFT and RIGHT, 1920x1200 pixels
// each, side by side; LEFT may be scaled to double density.
namespace {

using Transfer = ScreenGrabber::Transfer;
using Shots = QList<ScreenGrabber::Shot>;

// A frameless window of colour blocks, two to a row, at `offset` (points)
// from the top left of `screen`. Out of the window manager's hands, so it
// lands exactly there and above everything.
class Blocks : public QWidget {
public:
    Blocks(QScreen *screen, QPoint offset, QSize block, QList<QColor> colors)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint),
          m_block(block), m_colors(std::move(colors)) {
        // The size comes from m_colors because `colors` has been moved from by now. The row count
        // rounds up: four colours in blocks of 60x40 make a window of 120x80, and a single colour
        // makes one block.
        setGeometry(QRect(screen->geometry().topLeft() + offset,
                          QSize(block.width() * std::min<qsizetype>(m_colors.size(), 2),
                                block.height() * ((m_colors.size() + 1) / 2))));
        show();
    }

    qsizetype count() const { return m_colors.size(); }
    QColor color(qsizetype i) const { return m_colors[i]; }
    // In points, relative to the window. With blocks of 60x40, index 3 is column 1, row 1, and
    // starts at (60, 40).
    QRect block(qsizetype i) const {
        return QRect(QPoint(int(i % 2) * m_block.width(), int(i / 2) * m_block.height()), m_block);
    }

    // Where a rectangle of this window lies in its screen's image.
    QRect inImage(QRect points) const {
        // Geometry is in points and the image in device pixels, so the offset within the screen
        // and the size are both scaled. At a ratio of 2, a 60x40 block at the corner of a window
        // placed at (251, 333) lies at (502, 666) and covers 120x80 pixels.
        const qreal ratio = screen()->devicePixelRatio();
        const QPoint offset = geometry().topLeft() - screen()->geometry().topLeft();
        return QRect((QPointF(offset + points.topLeft()) * ratio).toPoint(),
                     (QSizeF(points.size()) * ratio).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            painter.fillRect(block(i), m_colors[i]);
    }

private:
    QSize m_block;
    QList<QColor> m_colors;
};

// A pixel outside the image gives an invalid colour, which equals none of the windows' colours, so
// a window beyond the edge counts as not shown.
QColor colorAt(const QImage &image, QPoint pixel) {
    return image.valid(pixel) ? image.pixelColor(pixel) : QColor();
}

// Looks at the centre pixel of each block on the shot of the window's own screen. Without a shot
// of that screen the answer is false.
bool shows(const Shots &shots, const Blocks &window) {
    for (const ScreenGrabber::Shot &shot : shots) {
        if (shot.screen != window.screen())
            continue;
        for (qsizetype i = 0; i < window.count(); ++i)
            if (colorAt(shot.image, window.inImage(window.block(i)).center()) != window.color(i))
                return false;
        return true;
    }
    return false;
}

// Every pixel's alpha byte, as it sits in memory.
bool opaque(const QImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        // Read from the raw words, since QImage::pixel() reports full alpha for an RGB32 image
        // whatever the top byte holds.
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] >> 24 != 0xff)
                return false;
    }
    return true;
}

// Compares colour only, with the alpha byte masked off. `b` must be at least as large as `a`, so
// callers compare the sizes first.
std::optional<QPoint> firstDifference(const QImage &a, const QImage &b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff))
                return QPoint(x, y);
    return std::nullopt;
}

// The segments that SysV shared memory `bits` belongs to, from our maps:
// their inode is the segment's id.
// The shared memory segments this process has attached, by id.
QList<qulonglong> attachedSegments() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QList<qulonglong> segments;
    if (!maps.open(QIODevice::ReadOnly))
        return segments;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The fields are address, permissions, offset, device, inode and path, and simplified()
        // folds the padding before the path into one space. Anonymous mappings have no sixth
        // field, hence the size check.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[5].startsWith("/SYSV"))
            segments << fields[4].toULongLong();
    }
    // Sorted so that two lists can be compared whatever order the mappings have in memory.
    std::sort(segments.begin(), segments.end());
    return segments;
}

class Grabbing : public ::testing::TestWithParam<Transfer> {
protected:
    void SetUp() override { ASSERT_TRUE(left && right) << "expected the screens LEFT and RIGHT"; }

    // Waits for the answer, which must come once, on this thread.
    ScreenGrabber::Result grabNow(const QList<QScreen *> &screens) {
        std::optional<ScreenGrabber::Result> result;
        int answers = 0;
        grabber->grab(screens, [&](ScreenGrabber::Result r) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            ++answers;
            result = std::move(r);
        });
        const QDeadlineTimer deadline(20'000);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        // One more turn of the event loop, so that a second answer would arrive and be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        // After a timeout the text stands in as a problem, which shotsOf reports like the
        // grabber's own failures.
        return result.value_or(QStringLiteral("no answer"));
    }

    Shots shotsOf(const QList<QScreen *> &screens) {
        ScreenGrabber::Result result = grabNow(screens);
        if (const QString *problem = std::get_if<QString>(&result)) {
            ADD_FAILURE() << problem->toStdString();
            return {};
        }
        return std::get<Shots>(std::move(result));
    }

    // The shots once X shows every window on them: it draws a window some
    // time after Qt has painted it.
    Shots shotsShowing(const QList<QScreen *> &screens, const QList<Blocks *> &windows) {
        for (Blocks *window : windows)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        const QDeadlineTimer deadline(10'000);
        for (;;) {
            Shots shots = shotsOf(screens);
            bool all = !shots.isEmpty();
            for (Blocks *window : windows)
                all = all && shows(shots, *window);
            // On timeout the last shots are returned as they are, and the caller's own checks then
            // fail on them.
            if (all || deadline.hasExpired())
                return shots;
            QTest::qWait(20);
        }
    }

    QScreen *const left = screenNamed(QStringLiteral("LEFT"));
    QScreen *const right = screenNamed(QStringLiteral("RIGHT"));
    // leftUp keeps the test's own Blocks windows on screen during a grab; by default the grabber
    // would hide them.
    std::unique_ptr<ScreenGrabber> grabber =
        ScreenGrabber::create(GetParam(), ScreenGrabber::OwnWindows::leftUp);
};

TEST_P(Grabbing, EveryScreenInTheOrderAskedAtItsDevicePixels) {
    Blocks onLeft(left, QPoint(40, 30), QSize(50, 40), {Qt::red, Qt::darkGreen});
    Blocks onRight(right, QPoint(70, 20), QSize(50, 40), {Qt::blue, Qt::yellow});

    // Asked right before left, so an answer in the screens' natural order would be noticed.
    const Shots shots = shotsShowing({right, left}, {&onLeft, &onRight});
    ASSERT_EQ(shots.size(), 2);
    EXPECT_EQ(shots[0].screen, right);
    EXPECT_EQ(shots[1].screen, left);
    for (const ScreenGrabber::Shot &shot : shots) {
        SCOPED_TRACE(shot.screen->name().toStdString());
        const QImage &image = shot.image;
        EXPECT_EQ(image.size(), QSize(1920, 1200));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        // The ratio stays 1 and the size 1920x1200 even when LEFT is scaled to double density: the
        // shot is in plain device pixels.
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
        EXPECT_TRUE(opaque(image));
        // Qt reads the same screen its own way.
        const QImage qt = shot.screen->grabWindow(0).toImage();
        ASSERT_EQ(qt.size(), image.size());
        const std::optional<QPoint> difference = firstDifference(image, qt);
        EXPECT_FALSE(difference) << "first at " << difference->x() << "," << difference->y();
    }
}

TEST_P(Grabbing, AWindowShowsAtItsPixelsOnItsScreen) {
    const struct {
        QScreen *screen;
        QPoint offset;
    } rows[] = {{right, QPoint(137, 91)}, {left, QPoint(251, 333)}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.screen->name().toStdString());
        Blocks window(
            row.screen, row.offset, QSize(60, 40),
            {QColor(200, 30, 40), QColor(20, 180, 60), QColor(30, 60, 220), QColor(240, 200, 20)});
        ASSERT_EQ(window.screen(), row.screen);
        const Shots shots = shotsShowing({left, right}, {&window});
        ASSERT_EQ(shots.size(), 2);
        // The shots come in the order asked, left and then right.
        const QImage &image = shots[row.screen == left ? 0 : 1].image;

        // Each block's corner pixels are its own; the neighbours differ.
        for (qsizetype i = 0; i < window.count(); ++i) {
            const QRect block = window.inImage(window.block(i));
            for (const QPoint corner :
                 {block.topLeft(), block.topRight(), block.bottomLeft(), block.bottomRight()})
                EXPECT_EQ(colorAt(image, corner), window.color(i))
                    << "block " << i << " at " << corner.x() << "," << corner.y();
        }
        // One pixel further out must be something else, which catches an image shifted or scaled
        // by a pixel. On RIGHT at a ratio of 1, the window at (137, 91) ends at pixel (256, 170),
        // so (136, 90) and (257, 171) are looked at.
        const QRect whole = window.inImage(window.rect());
        EXPECT_NE(colorAt(image, whole.topLeft() - QPoint(1, 1)), window.color(0));
        EXPECT_NE(colorAt(image, whole.bottomRight() + QPoint(1, 1)), window.color(3));
    }
}

TEST_P(Grabbing, ThePointerIsLeftOut) {
    const QColor color(12, 140, 200);
    Blocks window(right, QPoint(400, 300), QSize(300, 200), {color});
    const QPoint middle = window.geometry().center();
    QCursor::setPos(right, middle);
    const QDeadlineTimer deadline(5'000);
    while (QCursor::pos(right) != middle && !deadline.hasExpired())
        QTest::qWait(10);
    // Without the pointer over the window, the check below would pass without testing anything.
    ASSERT_EQ(QCursor::pos(right), middle);

    const Shots shots = shotsShowing({right}, {&window});
    ASSERT_EQ(shots.size(), 1);
    const QRect area = window.inImage(window.rect());
    // The window is a single colour, so even one pixel of a drawn pointer would differ.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ASSERT_EQ(colorAt(shots[0].image, QPoint(x, y)), color) << x << "," << y;
}

// X cannot leave a window out of an image: the application's own windows
// are hidden while the screens are read, and come back before the answer.
TEST_P(Grabbing, OwnWindowsAreHiddenForTheGrabAndComeBackAfter) {
    Blocks own(right, QPoint(300, 200), QSize(80, 60), {QColor(250, 20, 200)});
    // Shows first that this window can be seen in a grab, so that its absence later means it was
    // hidden.
    ASSERT_TRUE(shows(shotsShowing({right}, {&own}), own));

    grabber = ScreenGrabber::create(GetParam());
    bool visibleAtAnswer = false;
    std::optional<ScreenGrabber::Result> result;
    grabber->grab({right}, [&](ScreenGrabber::Result r) {
        visibleAtAnswer = own.isVisible();
        result = std::move(r);
    });
    // Checked before the event loop runs again: the window must be hidden by the time grab()
    // returns.
    EXPECT_FALSE(own.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20'000);
    EXPECT_TRUE(visibleAtAnswer);
    ASSERT_TRUE(std::holds_alternative<Shots>(*result)) << std::get<QString>(*result).toStdString();
    const Shots &shots = std::get<Shots>(*result);
    ASSERT_EQ(shots.size(), 1);
    EXPECT_FALSE(shows(shots, own));
}

// Also where the result is already waiting to be delivered.
TEST_P(Grabbing, GoneWhileGrabbingNeverAnswers) {
    for (const int ms : {0, 2, 20, 300}) {
        SCOPED_TRACE(ms);
        auto doomed = ScreenGrabber::create(GetParam());
        bool answered = false;
        doomed->grab({left, right}, [&](ScreenGrabber::Result) { answered = true; });
        // Sleeps without running the event loop, so with the longer waits a finished result can
        // sit undelivered when the grabber is destroyed. The events are processed afterwards to
        // bring out anything still queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        doomed.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(answered);
    }
}

// Either way each image has memory of its own, asked for in huge pages and
// given back with the last copy of the image; nothing shared with the
// server is left attached once the images are in.
TEST_P(Grabbing, ImagesInHugePageMappingsOfTheirOwnNothingSharedLeft) {
    const QList<qulonglong> before = attachedSegments();
    Shots shots = shotsOf({left, right});
    ASSERT_EQ(shots.size(), 2);
    EXPECT_EQ(attachedSegments(), before);
    QList<quintptr> starts;
    for (const ScreenGrabber::Shot &shot : shots) {
        const std::optional<ProcFs::Mapping> mapping =
            ProcFs::mappingHolding(shot.image.constBits());
        ASSERT_TRUE(mapping);
        EXPECT_TRUE(mapping->path.isEmpty()) << mapping->path.toStdString();
        // The kernel shows "hg" on a mapping for which huge pages were asked with madvise. The
        // empty path above means that no file or named segment is behind it.
        EXPECT_TRUE(mapping->flags.contains("hg"));
        EXPECT_EQ(mapping->start, reinterpret_cast<quintptr>(shot.image.constBits()));
        starts << mapping->start;
    }
    // Drops the last copies of the images; a copy kept elsewhere in this test would keep its
    // mapping alive.
    shots.clear();
    for (const quintptr start : starts) {
        const std::optional<ProcFs::Mapping> after =
            ProcFs::mappingHolding(reinterpret_cast<const void *>(start));
        // The address may have been taken by another mapping since, so finding one there is no
        // failure in itself. Only a mapping with the same start and the same huge page flag counts
        // as the old one.
        EXPECT_TRUE(!after || after->start != start || !after->flags.contains("hg")) << start;
    }
}

INSTANTIATE_TEST_SUITE_P(, Grabbing, ::testing::Values(Transfer::shared, Transfer::copied),
                         [](const auto &info) {
                             // gtest puts these into the test names, so they must differ from each
                             // other and hold only letters, digits and underscores.
                             return info.param == Transfer::shared ? "SharedMemory" : "Socket";
                         });

} // namespace
