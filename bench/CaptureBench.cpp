// A whole capture on a real X display, as the user meets it: from the request to every overlay
// painted and on the server, from Enter to the image on the clipboard (for an area, and for the
// whole screen after Ctrl+A with marks of every kind), and what it all costs in resident memory.
// Run it through bench/capture-bench.sh, which starts the display layouts.
//
// Every figure is printed as "= key|label|median|min|max" (ms or MiB); anything else is a note.

#include "CanvasView.h"
#include "CaptureController.h"
#include "CaptureExport.h"
#include "Dialogs.h"
#include "EditorState.h"
#include "Memory.h"
#include "OverlayWindow.h"
#include "Platform.h"
#include "ScreenGrabber.h"
#include "Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// 2048x1152 on a large screen; 768x432 on a 1080p one.
QSize kSelectionPixels(2048, 1152);
// How long settle() runs the event loop before it checks that a capture has ended. select() and
// markWholeScreen() wait half of it once their work is done; select() has taken its time by then,
// so the wait is not in the figure.
constexpr int kSettleMs = 200;
// A hot key pressed within a second of our windows going away waits for the
// screen under them to repaint (OwnWindows_x11.h); a person's next capture
// comes later than that, and so does each one measured here.
constexpr int kQuietMs = 1100;
// The limit of a single Waiter::until call. Running out of it ends the process through fail(), so
// a capture that hangs gives no figure.
constexpr int kTimeoutMs = 10000;

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Writes to stderr, which keeps the "= key|..." lines on stdout easy to pick out. Because it does
// not return, the dialog overrides below need no return value. std::exit does not unwind the
// stack, so destructors of locals do not run.
[[noreturn]] void fail(const QString &why) {
    std::fprintf(stderr, "capture_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// One reading of the process's memory. shared is a part of rss and not an addition to it; peak is
// the highest rss since the last resetPeak(), or since the process started.
struct Usage {
    double rss = 0, peak = 0, shared = 0; // MiB
};

Usage memory() {
    std::ifstream status("/proc/self/status");
    std::map<std::string, double> kB;
    for (std::string line; std::getline(status, line);) {
        const auto colon = line.find(':');
        // atof skips the blanks after the colon and stops at the unit, so "VmRSS:   204800 kB" is
        // kept as 204800 and comes out below as 200 MiB. Lines whose value is not a number are
        // stored as 0 and not used.
        if (colon != std::string::npos)
            kB[line.substr(0, colon)] = std::atof(line.c_str() + colon + 1);
    }
    // A key the kernel does not list reads as 0 here, since operator[] creates it.
    return {kB["VmRSS"] / 1024, kB["VmHWM"] / 1024, kB["RssShmem"] / 1024};
}

// Minor page faults of this process so far: what touching fresh memory costs,
// counted rather than timed, so a busy machine does not blur it.
double minorFaults() {
    // The kernel counts from the start of the process, so the cost of a step is the difference
    // between a reading before it and one after it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// VmHWM starts again from the current RSS.
void resetPeak() {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // reset has been asked for before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Takes the list by value and sorts its own copy, so the caller's order stays. An empty list
// prints nothing. With an even count the upper of the two middle values is the median: 1, 2, 3, 4
// gives 3.
void report(const char *key, const char *label, QList<double> values) {
    if (values.isEmpty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("= %s|%s|%.1f|%.1f|%.1f\n", key, label, values[values.size() / 2], values.first(),
                values.last());
}

// For a figure measured once: median, minimum and maximum all print the same number.
void report(const char *key, const char *label, double value) {
    report(key, label, QList<double>{value});
}

// The connection belongs to Qt and must not be closed here. Using Qt's own, and not a second one,
// is what places the requests made below in the same queue as those of the overlays.
xcb_connection_t *qtConnection() {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        fail(QStringLiteral("needs the xcb platform"));
    return x11->connection();
}

// Returns once the server has handled every request Qt sent so far.
void roundTrip() {
    // The server handles the requests of one connection in order, so the reply to this one proves
    // that those before it are done. The focus itself does not matter: the reply is freed unread.
    xcb_connection_t *connection = qtConnection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The test display's root is flat, and the PNG behind Enter costs what the pixels make it cost:
// the root gets a screenshot-like background first.
void paintDesktop() {
    xcb_connection_t *connection = qtConnection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // Four bytes a pixel leave no padding at the end of a row, so a block of rows can be sent
    // straight from the image's memory.
    const QImage image = makeScreenshot(QSize(width, height)).convertToFormat(QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, screen->root, uint16_t(width),
                      uint16_t(height));
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, pixmap, 0, nullptr);
    // The limit is given in units of four bytes, and 64 bytes are kept back for the request's
    // header. A row of 5120 pixels takes 20480 bytes, so a limit of 4194303 units allows 819 rows
    // at a time: a height of 2880 goes out in three full blocks and one of 423 rows. At least one
    // row is sent per request, so the loop moves on.
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(connection)) * 4;
    const int rows = int(std::max<qsizetype>(1, (requestBytes - 64) / image.bytesPerLine()));
    for (int y = 0; y < height; y += rows) {
        const int count = std::min(rows, height - y);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context, uint16_t(width),
                      uint16_t(count), 0, int16_t(y), 0, screen->root_depth,
                      uint32_t(count * image.bytesPerLine()), image.constScanLine(y));
    }
    const uint32_t background = pixmap;
    // Setting a background does not repaint the window by itself. The clear that follows does, a
    // width and height of 0 meaning up to the window's far edges.
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXMAP, &background);
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(connection, context);
    // This only gives up our id: the server keeps the pixmap's contents for as long as the root
    // uses them as its background. The round trip then makes sure the desktop is painted before
    // anything is grabbed.
    xcb_free_pixmap(connection, pixmap);
    roundTrip();
}

// Whether CLIPBOARD belongs to a window of Qt's connection: its id carries our client's base.
bool ownsClipboard() {
    xcb_connection_t *connection = qtConnection();
    // The 9 is the length of the name, and the 0 before it has the server create the atom if it
    // does not exist yet.
    auto *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
    auto *owner = atom ? xcb_get_selection_owner_reply(
                             connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
                       : nullptr;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // An owner of 0 means nobody holds the selection. Otherwise the bits the client may choose are
    // masked off: with a mask of 0x1fffff and a base of 0x2400000, the window 0x2400007 leaves
    // 0x2400000 and is ours.
    const bool ours = owner && owner->owner &&
                      (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
    // Replies are allocated with malloc and belong to the caller. Either may be null here, which
    // free accepts.
    std::free(owner);
    std::free(atom);
    return ours;
}

// Any dialog means the capture did not go the way it is measured.
class FailingDialogs final : public Dialogs {
public:
    void alert(const QString &message, const QString &informativeText) override {
        fail(QStringLiteral("alert: %1 | %2").arg(message, informativeText));
    }
    int ask(const QString &message, const QString &, const QStringList &buttons) override {
        fail(QStringLiteral("question: %1 (%2)").arg(message, buttons.join(u',')));
    }
    std::optional<QString> choosePngFile(const QString &, const QString &,
                                         const QString &) override {
        fail(QStringLiteral("save panel"));
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override {
        fail(QStringLiteral("folder picker"));
    }
};

// The event loop until `done` holds; woken by wake() rather than polled, so nothing waits on a
// timer granularity.
class Waiter {
public:
    // Makes a running exec() return 0, upon which until() tests its condition again. With no wait
    // under way it does nothing, so callbacks may call it at any time.
    void wake() {
        if (m_loop)
            m_loop->quit();
    }
    // Tests the condition before running the loop, so something that has already happened, such as
    // a callback run at once, returns without waiting. A wake-up for another reason just leads to
    // another test. Whatever makes the condition true has to be followed by wake(), or it is not
    // noticed before the timeout. Waits must not be nested, as there is only one m_loop.
    void until(const std::function<bool()> &done, const char *what) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        // The exit code tells the two ways out apart: 1 is the timeout, 0 a wake(). The timer is
        // started once, so repeated wake-ups do not extend the limit.
        QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        timeout.start(kTimeoutMs);
        m_loop = &loop;
        while (!done())
            if (loop.exec() != 0)
                fail(QStringLiteral("timed out waiting for %1").arg(QLatin1String(what)));
        // The loop is a local of this call; a later wake() must not reach it.
        m_loop = nullptr;
    }

private:
    QEventLoop *m_loop = nullptr;
};

// The real grabber, with the moment its images are back and the memory they brought.
class TimedGrabber final : public ScreenGrabber {
public:
    // These describe the latest grab only and are overwritten by the next, so they have to be read
    // before another capture is opened.
    Clock::time_point asked, taken;
    Usage takenMemory;

    bool hasPermission() const override { return m_real->hasPermission(); }
    void requestPermission() override { m_real->requestPermission(); }
    void grab(const QList<QScreen *> &screens, std::function<void(Result)> done) override {
        asked = Clock::now();
        // The time is read before the memory, and both before the result is passed on, so neither
        // the reading of /proc nor the controller's work with the images counts as grabbing. The
        // callback captures this: the grabber must live until it has run.
        m_real->grab(screens, [this, done = std::move(done)](Result result) {
            taken = Clock::now();
            takenMemory = memory();
            done(std::move(result));
        });
    }

private:
    std::unique_ptr<ScreenGrabber> m_real = ScreenGrabber::create();
};

// Times each canvas's paints and keeps what of it has not been painted yet.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(Waiter &waiter) : m_waiter(waiter) {}

    // firstBegin and lastEnd mean something only once paints is above 0; watch() resets the
    // counters but leaves these two as they were.
    Clock::time_point firstBegin, lastEnd;
    double paintMs = 0;
    int paints = 0;

    // Starts a new round in which the whole of each canvas is still owed. Calling it again for the
    // same windows is fine: Qt moves a filter that is already installed instead of adding it
    // twice, so a paint is not counted double.
    void watch(const QList<OverlayWindow *> &windows) {
        m_unpainted.clear();
        for (OverlayWindow *window : windows) {
            window->canvas()->installEventFilter(this);
            m_unpainted.insert(window->canvas(), QRegion(window->canvas()->rect()));
        }
        paints = 0;
        paintMs = 0;
    }
    // Also true when nothing is being watched, and still true of the last capture after it has
    // closed. That is why open() asks isOpen() as well.
    bool covered() const {
        return std::all_of(m_unpainted.cbegin(), m_unpainted.cend(),
                           [](const QRegion &region) { return region.isEmpty(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !m_unpainted.contains(watched))
            return false;
        // Only this region is credited to the canvas. If the first paint covers just the top half,
        // the lower half stays in m_unpainted and covered() remains false until it is painted too.
        const QRegion region = static_cast<QPaintEvent *>(event)->region();
        const Clock::time_point begin = Clock::now();
        // Delivered from here so that the canvas's own painting is timed alone; the backing
        // store is flushed after it returns.
        static_cast<QObject *>(watched)->event(event);
        lastEnd = Clock::now();
        // The begin time is kept for the first paint of a round only, on whichever canvas it
        // happens, while lastEnd moves on with each one. paintMs adds up the painting alone,
        // without the gaps between canvases.
        if (paints++ == 0)
            firstBegin = begin;
        paintMs += ms(begin, lastEnd);
        m_unpainted[watched] -= region;
        m_waiter.wake();
        // The canvas has already had the event through the direct call, which does not pass the
        // filters again; returning false would have it painted a second time.
        return true;
    }

private:
    Waiter &m_waiter;
    QHash<QObject *, QRegion> m_unpainted;
};

class Bench {
public:
    // The controller takes ownership of the grabber through the unique_ptr; m_grabber only keeps a
    // way to read its timings and is valid as long as the controller holds it.
    Bench()
        : m_settings(m_dir.filePath(QStringLiteral("Stillmark.ini"))), m_grabber(new TimedGrabber),
          m_controller(m_settings, m_dialogs, std::unique_ptr<ScreenGrabber>(m_grabber)),
          m_watch(m_waiter) {
        // Runs within the signal, so the filters are in place before the event loop gets to
        // deliver the first paints. There is no wake() here: the paints that follow do that.
        QObject::connect(&m_controller, &CaptureController::opened, [this] {
            m_opened = Clock::now();
            m_watch.watch(m_controller.windows());
        });
        // The moment is noted first, so that reading the memory does not lengthen the delivery.
        // finish() looks at m_completed, and this wake() is what makes it look.
        m_controller.onComplete = [this](const QString &) {
            m_completed = Clock::now();
            m_completedMemory = memory();
            m_waiter.wake();
        };
    }

    // All in milliseconds. The parts follow one another but need not add up to total: the time
    // from capture() to the grabber being asked, and the gaps between the paints of several
    // canvases, are in total alone.
    struct Opening {
        double total, grab, present, expose, paint, flush;
    };

    // From the request to every canvas painted and on the server.
    Opening open() {
        // Every opening starts with the pointer at the same place, the centre of the primary
        // screen. This and the quiet time after it come before the clock is started.
        const QPoint pointer = QGuiApplication::primaryScreen()->geometry().center();
        QCursor::setPos(pointer);
        m_waiter.until([&] { return QCursor::pos() == pointer; }, "the pointer");
        QTest::qWait(kQuietMs);
        m_opened = {};
        const Clock::time_point start = Clock::now();
        m_controller.capture();
        m_waiter.until([&] { return m_controller.isOpen() && m_watch.covered(); }, "the overlays");
        // The last paintEvent ending does not mean the pixels have arrived. The round trip waits
        // for the server, and what it takes shows up as flush.
        roundTrip();
        const Clock::time_point shown = Clock::now();
        return {ms(start, shown),
                ms(m_grabber->asked, m_grabber->taken),
                ms(m_grabber->taken, m_opened),
                ms(m_opened, m_watch.firstBegin),
                m_watch.paintMs,
                ms(m_watch.lastEnd, shown)};
    }

    // The whole of every canvas painted again, into buffers that are already in memory.
    std::pair<double, double> repaint() {
        // Makes the canvases owe their whole area again before update() is called. update() only
        // schedules the painting, which then happens inside the wait below.
        m_watch.watch(m_controller.windows());
        for (OverlayWindow *window : m_controller.windows())
            window->canvas()->update();
        m_waiter.until([&] { return m_watch.covered(); }, "a repaint");
        roundTrip();
        return {m_watch.paintMs, ms(m_watch.lastEnd, Clock::now())};
    }

    // Drags the selection on the active canvas and waits until it is painted and on the server.
    double select() {
        CanvasView *canvas = m_controller.activeCanvas();
        // The size is wanted in device pixels but the mouse moves in points: at a ratio of 2, 2048
        // x 1152 becomes 1024 x 576, and the drag goes from (100, 100) to (1124, 676).
        const qreal ratio = canvas->devicePixelRatioF();
        const QPoint from(100, 100);
        const QPoint to = from + QPoint(qRound(kSelectionPixels.width() / ratio),
                                        qRound(kSelectionPixels.height() / ratio));
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(canvas, from + (to - from) * step / 4);
        // The clock starts after the four moves, so the figure covers the release and the
        // repainting it leads to, not the drag.
        const Clock::time_point release = Clock::now();
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        if (!canvas->hasSelection())
            fail(QStringLiteral("the drag made no selection"));
        // The filter installed when the capture opened is still there, and its wake() after each
        // paint is what has this condition tested again.
        m_waiter.until([&] { return canvas->requestedRepaint().isEmpty(); }, "the selection");
        roundTrip();
        const double repaint = ms(release, Clock::now());
        QTest::qWait(kSettleMs / 2);
        return repaint;
    }

    // Ctrl+A on the active canvas, then ten marks of every kind over the screen, drawn with the
    // pointer and typed as the user makes them, each painted before the next.
    void markWholeScreen() {
        CanvasView *canvas = m_controller.activeCanvas();
        // Sent to the window and not to the canvas, so the key takes the way through the focus
        // that a real one would.
        QTest::keyClick(canvas->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        if (!canvas->hasSelection() || canvas->selection() != QRectF(canvas->rect()))
            fail(QStringLiteral("Ctrl+A did not select the whole screen"));
        const QSizeF size = canvas->size();
        // Turns shares of the canvas into points, so the marks keep their layout on any screen:
        // (0.05, 0.05) on 2560 x 1440 is (128, 72).
        const auto at = [&](QPointF share) {
            return QPoint(qRound(share.x() * size.width()), qRound(share.y() * size.height()));
        };
        // The wave has 41 points from 0.1 to 0.5 across and jumps between two heights every four
        // points, with a small jitter on top: for k = 5 it is at (0.15, 0.674). The sweep is a
        // nearly level line of 21 points from 0.55 to 0.95.
        QList<QPointF> wave, sweep;
        for (int k = 0; k <= 40; ++k)
            wave << QPointF(0.1 + 0.01 * k, 0.62 + 0.05 * ((k / 4) % 2) + 0.002 * (k % 3));
        for (int k = 0; k <= 20; ++k)
            sweep << QPointF(0.55 + 0.02 * k, 0.15 + 0.001 * (k % 4));
        // Nine strokes; the text typed after them is the tenth mark, and the count is checked at
        // the end. Adding or removing one here means changing that check and the label printed for
        // it.
        const std::pair<DrawingTool, QList<QPointF>> strokes[] = {
            {DrawingTool::rectangle, {{0.05, 0.05}, {0.3, 0.35}}},
            {DrawingTool::rectangle, {{0.6, 0.5}, {0.9, 0.85}}},
            {DrawingTool::arrow, {{0.45, 0.45}, {0.32, 0.3}}},
            {DrawingTool::arrow, {{0.5, 0.9}, {0.62, 0.7}}},
            {DrawingTool::pen, wave},
            {DrawingTool::pen, {{0.7, 0.3}, {0.72, 0.38}, {0.78, 0.36}, {0.8, 0.42}}},
            {DrawingTool::marker, sweep},
            {DrawingTool::redact, {{0.12, 0.8}, {0.35, 0.86}}},
            {DrawingTool::ellipse, {{0.38, 0.05}, {0.5, 0.25}}},
        };
        EditorState *editor = m_controller.editor();
        for (const auto &[tool, points] : strokes) {
            editor->select(tool);
            QTest::mousePress(canvas, Qt::LeftButton, {}, at(points.first()));
            for (const QPointF point : points)
                QTest::mouseMove(canvas, at(point));
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(points.last()));
            // Without this wait several marks could be merged into one repaint.
            painted(canvas);
        }
        editor->select(DrawingTool::text);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at({0.15, 0.45}));
        if (!canvas->textField())
            fail(QStringLiteral("no text field"));
        QTest::keyClicks(canvas->textField(), QStringLiteral("Veja o erro aqui"));
        // Return goes to the text field, where it turns the typed text into a mark; the capture
        // itself stays open.
        QTest::keyClick(canvas->textField(), Qt::Key_Return);
        painted(canvas);
        if (canvas->history().annotations.size() != 10)
            fail(
                QStringLiteral("%1 marks instead of 10").arg(canvas->history().annotations.size()));
        QTest::qWait(kSettleMs / 2);
    }

    // What Enter does on the open capture, step by step, without ending it: the image made
    // either way (a render, or the canvas's own), its PNG, and the PNG offered on the clipboard.
    struct Steps {
        double render, canvasImage, png, offer;
    };
    Steps finishingSteps() {
        CanvasView *canvas = m_controller.activeCanvas();
        // One clock is restarted before each step, so the checks in between are in none of the
        // figures.
        Clock::time_point start = Clock::now();
        const ExportResult<QImage> rendered =
            CaptureExport::render(canvas->screenshot(), QSizeF(canvas->size()),
                                  canvas->history().annotations, canvas->selection());
        const double render = ms(start, Clock::now());
        start = Clock::now();
        const ExportResult<QImage> image = canvas->finishedImage();
        const double canvasImage = ms(start, Clock::now());
        // Both ways must give the same image, pixel for pixel, or comparing their times would mean
        // nothing.
        if (!rendered || !image || rendered.value() != image.value())
            fail(QStringLiteral("the canvas's image is not what a render makes"));
        start = Clock::now();
        const ExportResult<QByteArray> png = CaptureExport::png(image.value());
        const double encoded = ms(start, Clock::now());
        if (!png)
            fail(QStringLiteral("no PNG"));
        start = Clock::now();
        // copyImage gives back something that tests true when it fails, hence the test without a
        // negation.
        if (CaptureExport::copyImage(image.value(), png.value()))
            fail(QStringLiteral("could not offer the PNG"));
        return {render, canvasImage, encoded, ms(start, Clock::now())};
    }

    // From Enter to the image on the clipboard; checks what the clipboard then holds.
    double finish(std::optional<QSize> expected) {
        // Cleared before the key is sent, because the delivery may already be complete when
        // keyClick returns; clearing it afterwards would lose that and run into the timeout.
        m_completed = {};
        QWindow *window = m_controller.activeCanvas()->window()->windowHandle();
        const Clock::time_point enter = Clock::now();
        QTest::keyClick(window, Qt::Key_Return);
        m_waiter.until([&] { return m_completed != Clock::time_point(); }, "the delivery");
        // Counts up to the moment onComplete was called, not to when the wait noticed it.
        const double taken = ms(enter, m_completed);

        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(QStringLiteral("image/png")))
            fail(QStringLiteral("no image/png on the clipboard"));
        // Asks the X server who the owner is, since the data read above comes through Qt's own
        // view of the clipboard.
        if (!ownsClipboard())
            fail(QStringLiteral("CLIPBOARD is not owned by this process"));
        // Decoding the PNG takes time and memory, so it is done only when the caller names a size
        // to compare with.
        if (expected) {
            const QByteArray png = data->data(QStringLiteral("image/png"));
            const QImage image = QImage::fromData(png, "PNG");
            if (image.size() != *expected)
                fail(QStringLiteral("the clipboard holds %1x%2 pixels")
                         .arg(image.width())
                         .arg(image.height()));
            std::printf("clipboard: image/png of %lld bytes, %dx%d pixels\n",
                        static_cast<long long>(png.size()), image.width(), image.height());
        }
        settle();
        return taken;
    }

    void close() {
        m_controller.close();
        settle();
    }

    // Used after both Enter and close(): a capture that is still open or busy by then would spill
    // over into the next measurement.
    void settle() {
        QTest::qWait(kSettleMs);
        if (m_controller.isOpen() || m_controller.busy())
            fail(QStringLiteral("the capture did not end"));
    }

    const TimedGrabber &grabber() const { return *m_grabber; }
    const Usage &completedMemory() const { return m_completedMemory; }

private:
    // Waits until what the canvas asked to repaint is painted and on the server.
    void painted(CanvasView *canvas) {
        // Relies on the wake() of the paint filter, as select() does.
        m_waiter.until([&] { return canvas->requestedRepaint().isEmpty(); }, "a mark");
        roundTrip();
    }

    // The order of these members matters, since they are initialised in it and destroyed in
    // reverse: the folder outlasts the settings kept in it, m_grabber is set before the controller
    // takes it over, and the settings, dialogs and waiter exist before the objects that refer to
    // them.
    QTemporaryDir m_dir;
    CaptureSettings m_settings;
    FailingDialogs m_dialogs;
    Waiter m_waiter;
    TimedGrabber *m_grabber; // owned by the controller
    CaptureController m_controller;
    PaintWatch m_watch;
    Clock::time_point m_opened, m_completed;
    Usage m_completedMemory;
};

// The pieces behind Enter and behind the first paint with a selection, apart from the capture.
void measureParts(int repetitions) {
    QList<double> grab, plainGrab, render, png, copy;
    QImage shot;
    // Both ways of bringing the pixels over are timed with a grabber of their own, outside any
    // capture. Each runs one round more than asked for, and round 0 is left out as a warm-up.
    for (const auto transfer : {ScreenGrabber::Transfer::shared, ScreenGrabber::Transfer::copied}) {
        std::unique_ptr<ScreenGrabber> grabber =
            ScreenGrabber::create(transfer, ScreenGrabber::OwnWindows::leftUp);
        Waiter waiter;
        for (int i = 0; i <= repetitions; ++i) {
            // The callback writes to this local by reference. The wait below keeps it alive until
            // the callback has run, whether that happens inside grab() or later.
            bool done = false;
            const Clock::time_point start = Clock::now();
            grabber->grab({QGuiApplication::primaryScreen()}, [&](ScreenGrabber::Result result) {
                const double taken = ms(start, Clock::now());
                if (i > 0)
                    (transfer == ScreenGrabber::Transfer::shared ? grab : plainGrab) << taken;
                // A result without shots leaves the earlier image in place, and an empty list
                // gives a null one, so the check after the loops concerns the image left at the
                // end.
                if (auto *shots = std::get_if<QList<ScreenGrabber::Shot>>(&result))
                    shot = shots->value(0).image;
                done = true;
                waiter.wake();
            });
            waiter.until([&] { return done; }, "a grab");
        }
    }
    if (shot.isNull())
        fail(QStringLiteral("the grabber returned no image"));

    const QSizeF view = QGuiApplication::primaryScreen()->geometry().size();
    // Pixels per point, taken from the image itself: 5120 pixels over a view of 2560 points give
    // 2, so the crop is 1024 x 576 points and 2048 x 1152 pixels.
    const qreal ratio = shot.width() / view.width();
    const QRectF selection(100, 100, kSelectionPixels.width() / ratio,
                           kSelectionPixels.height() / ratio);
    for (int i = 0; i <= repetitions; ++i) {
        Clock::time_point start = Clock::now();
        const QImage crop = CaptureExport::render(shot, view, {}, selection).value();
        const double rendered = ms(start, Clock::now());
        start = Clock::now();
        const bool encoded = bool(CaptureExport::png(crop));
        const double encodedMs = ms(start, Clock::now());
        start = Clock::now();
        // Without a PNG passed in, copyImage has to make its own, so this figure includes the
        // encoding. The negation turns its error result into a success flag.
        const bool copied = !CaptureExport::copyImage(crop);
        const double copiedMs = ms(start, Clock::now());
        if (!encoded || !copied)
            fail(QStringLiteral("could not encode or copy the crop"));
        if (i > 0) {
            render << rendered;
            png << encodedMs;
            copy << copiedMs;
        }
    }
    report("part_grab", "grab alone, shared memory (first screen)", grab);
    report("part_grab_plain", "grab alone, through the socket", plainGrab);
    report("part_render", "crop of the selection", render);
    report("part_png", "PNG of the selection", png);
    report("part_copy", "PNG + clipboard (copyImage)", copy);
}

} // namespace

int main(int argc, char **argv) {
    // Comes before QApplication is constructed; a returned string is the reason why the run cannot
    // go ahead.
    if (const std::optional<QString> none = Platform::prepareSession())
        fail(*none);
    // Points Qt's standard locations at test folders, so the user's own files are left alone. It
    // has to come before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    Memory::tuneAllocator();
    // The width is in points, so a 5120 pixel screen at scale 2 counts as 2560 and keeps the large
    // selection. Anything narrower gets the small one, which leaves room for the drag to start at
    // (100, 100).
    if (QGuiApplication::primaryScreen()->size().width() < 2560)
        kSelectionPixels = QSize(768, 432);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        fail(QStringLiteral("run it on an X display (bench/capture-bench.sh)"));
    int repetitions = 7;
    // Stops one short of the end so that the option has a value after it. Text that is not a
    // number reads as 0 and is raised to 1, and the last occurrence wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repetitions")
            repetitions = std::max(1, std::atoi(argv[i + 1]));
    // Read before paintDesktop(), whose screen-sized image would otherwise count towards the
    // baseline.
    const Usage baseline = memory();
    paintDesktop();

    for (QScreen *screen : QGuiApplication::screens())
        std::printf("screen %s: %dx%d at %d,%d, ratio %.2f\n", qPrintable(screen->name()),
                    screen->geometry().width(), screen->geometry().height(), screen->geometry().x(),
                    screen->geometry().y(), screen->devicePixelRatio());

    Bench bench;
    // The first capture of the process is the one measured for memory (and the warm-up).
    resetPeak();
    const Usage before = memory();
    const double faultsBefore = minorFaults();
    const double first = bench.open().total;
    const double firstFaults = minorFaults() - faultsBefore;
    const Usage taken = bench.grabber().takenMemory;
    const Usage painted = memory();
    bench.select();
    const Usage selected = memory();
    // Also checks that the clipboard holds exactly the pixels selected. The peak read next was
    // noted at completion, before the PNG was decoded for this check, so the decoding is not part
    // of it.
    bench.finish(kSelectionPixels);
    const double peakThroughEnter = bench.completedMemory().peak;
    const Usage closed = memory();

    QList<double> total, grab, present, expose, paint, flush, paintAgain, flushAgain, repaint,
        enter, openFaults, enterFaults;
    // One opening whose figures are thrown away, so that the loop starts from a capture that was
    // opened and closed just like those it measures.
    bench.open();
    bench.close();
    for (int i = 0; i < repetitions; ++i) {
        const double faultsBefore = minorFaults();
        const Bench::Opening opening = bench.open();
        openFaults << minorFaults() - faultsBefore;
        total << opening.total;
        grab << opening.grab;
        present << opening.present;
        expose << opening.expose;
        paint << opening.paint;
        flush << opening.flush;
        // Runs on the capture just opened, so the difference from its first paint is what fresh
        // windows and buffers cost.
        const auto [painting, flushing] = bench.repaint();
        paintAgain << painting;
        flushAgain << flushing;
        bench.close();
    }
    // One round more than asked for, the first being left out. These captures end with Enter,
    // where those above were closed without delivering anything.
    for (int i = 0; i <= repetitions; ++i) {
        bench.open();
        const double selecting = bench.select();
        const double faultsBefore = minorFaults();
        const double delivering = bench.finish(std::nullopt);
        if (i > 0) {
            enterFaults << minorFaults() - faultsBefore;
            repaint << selecting;
            enter << delivering;
        }
    }

    report("open_first", "first capture of the process: capture() to painted (ms)", first);
    report("open", "capture() to every overlay painted (ms)", total);
    report("open_grab", "  grab, request to images back", grab);
    report("open_present", "  present(): canvases, windows shown", present);
    report("open_expose", "  opened() to first paint (map, expose)", expose);
    report("open_paint", "  paintEvent, all canvases", paint);
    report("open_flush", "  last paint to server done (flush)", flush);
    report("again_paint", "  paintEvent again, window already up", paintAgain);
    report("again_flush", "  flush again, window already up", flushAgain);
    report("faults_open_first", "minor faults, first capture() to painted", firstFaults);
    report("faults_open", "minor faults, capture() to painted", openFaults);
    report("select", "mouse release to selection painted (ms)", repaint);
    report("enter", "Enter to image on the clipboard (ms)", enter);
    report("faults_enter", "minor faults, Enter to clipboard", enterFaults);

    // The whole screen with marks: first delivered, then taken apart on captures left open.
    const QSize screenPixels = QGuiApplication::primaryScreen()->geometry().size() *
                               QGuiApplication::primaryScreen()->devicePixelRatio();
    QList<double> enterMarked, peakMarkedOpen, peakMarkedEnter, render, canvasImage, png, offer;
    for (int i = 0; i <= repetitions; ++i) {
        // Sets the peak back before each opening, so that the two peaks below belong to this round
        // and not to a heavier one before it.
        resetPeak();
        bench.open();
        bench.markWholeScreen();
        const double open = memory().peak;
        // The size is checked in round 0 only, which is not among the figures; the measured rounds
        // are spared decoding an image of the whole screen.
        const double delivering = bench.finish(i == 0 ? std::optional(screenPixels) : std::nullopt);
        if (i > 0) {
            enterMarked << delivering;
            peakMarkedOpen << open;
            peakMarkedEnter << bench.completedMemory().peak;
        }
    }
    // A second series, because finishingSteps() needs a capture that is still open; these are
    // closed without Enter.
    for (int i = 0; i < repetitions; ++i) {
        bench.open();
        bench.markWholeScreen();
        const Bench::Steps steps = bench.finishingSteps();
        render << steps.render;
        canvasImage << steps.canvasImage;
        png << steps.png;
        offer << steps.offer;
        bench.close();
    }
    // Labels that begin with two spaces are details of the figure above them.
    report("enter_full_marks", "Ctrl+A, 10 marks, Enter to clipboard (ms)", enterMarked);
    report("full_render", "  render of the screen with marks", render);
    report("full_canvas_image", "  the canvas's own image instead", canvasImage);
    report("full_png", "  PNG of the screen with marks", png);
    report("full_offer", "  PNG offered on the clipboard", offer);
    measureParts(repetitions);

    // Apart from the marked screens, the readings up to mem_closed were taken around the first
    // capture and are only printed now.
    report("mem_baseline", "RSS after QApplication start (MiB)", baseline.rss);
    report("mem_before", "RSS before the first capture", before.rss);
    report("mem_taken", "RSS with the images taken", taken.rss);
    report("mem_taken_shared", "  of which shared memory", taken.shared);
    report("mem_painted", "RSS with the overlays painted", painted.rss);
    report("mem_painted_shared", "  of which shared memory", painted.shared);
    report("mem_selected", "RSS with the selection painted", selected.rss);
    report("mem_peak_open", "peak RSS, capture open (MiB)", selected.peak);
    report("mem_peak_enter", "peak RSS, through Enter (MiB)", peakThroughEnter);
    report("mem_peak_open_marks", "peak RSS, whole screen marked (MiB)", peakMarkedOpen);
    report("mem_peak_enter_marks", "peak RSS, through its Enter (MiB)", peakMarkedEnter);
    report("mem_closed", "RSS after the capture closed", closed.rss);
    report("mem_peak_process", "peak RSS, whole run", memory().peak);
    return 0;
}
