/*
 * Checks what the canvas paints against its frozen screenshot, pixel by pixel, to pin down the
 * dimming, the hint, the outline and the marks. Two routes give the picture: painted() renders the
 * whole canvas afresh, while onScreen() flushes pending repaints and reads the window back from
 * the screen. The tests drive the canvas with pointer events and editor settings, then sample
 * points given in view coordinates and scaled by the device pixel ratio. The last two deal with
 * partial repaints: one requires both routes to agree through a series of changes, the other
 * records the painted regions and limits their size.
 */
#include "CanvasFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Black at `alpha` blended over `color`, as an 8-bit blend gives it.
QColor under(QColor color, double alpha) {
    // Alpha 0.48 gives a = 122, so white becomes 255 * 133 / 255 = 133; alpha 0.85 gives a = 217
    // and leaves white at 38.
    const int a = qRound(alpha * 255);
    auto channel = [&](int c) {
        return c * (255 - a) / 255;
    };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()));
}

// Two levels of slack per channel absorb rounding differences between the painter's blend and
// under(), which can add up when two layers are stacked.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class Painting : public CanvasFixture {
protected:
    double ratio() const { return canvas->devicePixelRatioF(); }

    // The canvas painted whole, at device pixels.
    QImage painted() const {
        return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the screen shows of the window now, after every pending repaint.
    QImage onScreen() const {
        // Widgets repaint on UpdateRequest, so those events are delivered first; otherwise the
        // grab could show the window as it was before the last change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The pixel at a point in view coordinates, and what the frozen image has there.
    QColor at(const QImage &image, QPointF point) const {
        // toPoint() rounds to the nearest pixel: at ratio 2 the point (97, 200) reads pixel (194,
        // 400).
        return image.pixelColor((point * ratio()).toPoint());
    }
    QColor frozen(QPointF point) const {
        return canvas->screenshot().pixelColor((point * ratio()).toPoint());
    }
    // A point inside the hint's background, above its text.
    QPointF hintPoint() const { return QPointF(canvas->width() / 2.0, canvas->height() - 73); }
};

TEST_F(Painting, WithoutAreaTheImageIsUndimmedUprightAndPixelForPixel) {
    const QImage image = painted();
    ASSERT_EQ(image.size(), canvas->screenshot().size());
    for (const QPoint point : {QPoint(0, 0), QPoint(37, 411), QPoint(333, 222),
                               QPoint(canvas->width() - 1, 5), QPoint(5, canvas->height() - 1)}) {
        const QPoint pixel = (QPointF(point) * ratio()).toPoint();
        EXPECT_EQ(image.pixel(pixel), canvas->screenshot().pixel(pixel))
            << pixel.x() << "," << pixel.y();
    }
    // One device pixel to the right is the next image pixel, not a repeat.
    const QPoint pixel(101, 57);
    EXPECT_EQ(image.pixel(pixel), canvas->screenshot().pixel(pixel));
    EXPECT_EQ(image.pixel(pixel + QPoint(1, 0)), canvas->screenshot().pixel(pixel + QPoint(1, 0)));
}

TEST_F(Painting, HintOnlyWithoutAreaOrWhileDraggingIt) {
    const QPointF hint = hintPoint();
    EXPECT_TRUE(near(at(painted(), hint), under(frozen(hint), 0.85)));
    // Just above the hint's background there is no hint.
    const QPointF above = hint - QPointF(0, 4);
    // Nothing is blended here, so the match is exact. With the check above, this places the
    // background's top edge between 77 and 73 points from the bottom.
    EXPECT_EQ(at(painted(), above), frozen(above));

    press(QPoint(100, 100));
    moveTo(QPoint(400, 300));
    const QImage dragging = painted();
    // During the drag the hint lies over the dimming, so the blends are nested: a channel of 200
    // drops to 104 and then to 15.
    EXPECT_TRUE(near(at(dragging, hint), under(under(frozen(hint), 0.48), 0.85)));
    EXPECT_TRUE(near(at(dragging, QPointF(200, 200)), frozen(QPointF(200, 200))));

    release(QPoint(400, 300));
    // Once the area is released the hint goes and the dimming stays.
    EXPECT_TRUE(near(at(painted(), hint), under(frozen(hint), 0.48)));
}

TEST_F(Painting, AreaDimsOutsideOnlyAndIsOutlinedWithCornerMarks) {
    selectArea(QPoint(100, 100), QPoint(400, 300));
    const QImage image = painted();
    // The corner marks reach 3 points to each side, up to 103, so (105, 105) and (395, 295) are
    // just clear of them.
    for (const QPointF inside : {QPointF(105, 105), QPointF(250, 200), QPointF(395, 295)})
        EXPECT_EQ(at(image, inside), frozen(inside));
    for (const QPointF outside : {QPointF(50, 50), QPointF(97, 200), QPointF(250, 303),
                                  QPointF(canvas->width() - 2.0, canvas->height() - 2.0)})
        EXPECT_TRUE(near(at(image, outside), under(frozen(outside), 0.48)));
    // Corner marks are white squares of 6 points centred on the corners.
    for (const QPointF corner :
         {QPointF(99, 99), QPointF(401, 99), QPointF(99, 301), QPointF(401, 301)})
        EXPECT_EQ(at(image, corner), QColor(Qt::white));
    // The outline runs along the edges.
    EXPECT_GT(at(image, QPointF(250, 100)).lightness(), 200);
    // A dimmed pixel is never lighter than 133, so a limit of 200 tells the outline from the
    // dimming without fixing its exact shade.
    EXPECT_GT(at(image, QPointF(400, 200)).lightness(), 200);
}

TEST_F(Painting, MarksOutsideTheAreaAreDimmedToo) {
    selectArea(QPoint(100, 100), QPoint(400, 300));
    editor.setTool(DrawingTool::line);
    editor.setColor(Qt::white);
    editor.setWidth(6);
    // The line crosses the area's right edge at x = 400, which leaves one sample on each side; the
    // outer one drops from 255 to 133.
    drag(QPoint(300, 200), QPoint(500, 200));
    const QImage image = painted();
    EXPECT_EQ(at(image, QPointF(350, 200)), QColor(Qt::white));
    EXPECT_TRUE(near(at(image, QPointF(450, 200)), under(Qt::white, 0.48)));
}

TEST_F(Painting, MarkBeingDrawnIsDimmedOutsideTheAreaAndOnScreenToo) {
    selectArea(QPoint(100, 100), QPoint(400, 300));
    editor.setTool(DrawingTool::pen);
    editor.setColor(Qt::white);
    editor.setWidth(6);
    press(QPoint(300, 200));
    moveTo(QPoint(400, 200));
    moveTo(QPoint(500, 200));
    // There is no release yet, so the stroke is still pending. The list is built left to right:
    // the screen is read before painted() renders the canvas afresh.
    for (const QImage &image : {onScreen(), painted()}) {
        EXPECT_EQ(at(image, QPointF(350, 200)), QColor(Qt::white));
        EXPECT_TRUE(near(at(image, QPointF(450, 200)), under(Qt::white, 0.48)));
    }
    release(QPoint(500, 200));
}

TEST_F(Painting, FullScreenAreaDimsNothing) {
    canvas->selectFullScreen();
    const QImage image = painted();
    for (const QPointF point : {QPointF(50, 50), QPointF(canvas->width() / 2.0, 300), hintPoint()})
        EXPECT_EQ(at(image, point), frozen(point));
    // The corner mark is centred on the canvas corner, so the part that falls inside the canvas
    // still shows.
    EXPECT_EQ(at(image, QPointF(0.5, 0.5)), QColor(Qt::white));
}

TEST_F(Painting, PaintingTwiceGivesTheSamePicture) {
    selectArea(QPoint(100, 100), QPoint(400, 300));
    editor.setTool(DrawingTool::marker);
    drag(QPoint(120, 120), QPoint(380, 280));
    // Anything the first paint left behind in the canvas, such as a mark blended twice, would show
    // up as a difference here.
    EXPECT_EQ(painted(), painted());
}

// Every change repaints only part of the screen; what the screen then shows
// must be exactly what painting the whole canvas afresh gives.
TEST_F(Painting, PartialRepaintsAddUpToTheWholePicture) {
    auto compare = [&](const char *step) {
        const QImage screen = onScreen();
        const QImage whole = painted();
        ASSERT_EQ(screen.size(), whole.size()) << step;
        // Rows under the tray at the top are left out.
        const int top = int(40 * ratio());
        for (int y = top; y < whole.height(); ++y) {
            // Whole rows are compared first because that is fast; the pixel loop then runs just
            // for a differing row, to name the first pixel that is wrong. ASSERT leaves this
            // lambda, not the test.
            if (std::memcmp(screen.constScanLine(y), whole.constScanLine(y),
                            size_t(whole.bytesPerLine())) != 0) {
                for (int x = 0; x < whole.width(); ++x)
                    ASSERT_EQ(screen.pixel(x, y), whole.pixel(x, y))
                        << step << ": differs at " << x << "," << y;
            }
        }
    };
    compare("start");
    press(QPoint(200, 150));
    for (int step = 1; step <= 6; ++step) {
        moveTo(QPoint(200 + 61 * step, 150 + 37 * step));
        compare("area growing");
    }
    // The area had grown to (566, 372), so shrinking it must dim the strips it gives up as well as
    // move the outline.
    moveTo(QPoint(390, 290));
    compare("area shrinking");
    release(QPoint(390, 290));
    compare("area selected");

    editor.setTool(DrawingTool::pen);
    editor.setWidth(6);
    press(QPoint(300, 200));
    for (int step = 1; step <= 6; ++step) {
        // The stroke zigzags between y = 240 and y = 200 and passes the right edge at 390 on the
        // fourth step, so one repaint has to cover dimmed and undimmed parts.
        moveTo(QPoint(300 + 30 * step, 200 + (step % 2) * 40));
        compare("pen stroke crossing the edge");
    }
    release(QPoint(480, 200));
    compare("pen stroke kept");

    editor.setTool(DrawingTool::ellipse);
    press(QPoint(220, 180));
    for (int step = 1; step <= 4; ++step) {
        moveTo(QPoint(220 + 50 * step, 180 + 35 * step));
        compare("ellipse");
    }
    release(QPoint(420, 320));
    // The ellipse reached (420, 320), beyond the area's corner at (390, 290), so undo has to
    // restore pixels on both sides of the edge.
    canvas->undo();
    compare("undo");
    editor.setTool(DrawingTool::select);
    drag(QPoint(500, 400), QPoint(540, 420));
    compare("new area");
}

// Records the regions Qt hands to the canvas's paint events.
class PaintRecorder : public QObject {
public:
    // The filter needs no removal: Qt drops it when the recorder is destroyed.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    // Hands over what has gathered since the last call and starts again from an empty region, so
    // each step can be judged alone.
    QRegion take() { return std::exchange(m_painted, QRegion()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false passes the event on, so the canvas still paints while it is being
        // watched.
        return false;
    }

private:
    QRegion m_painted;
};

// The rectangles of a QRegion do not overlap, so adding up their areas counts no pixel twice.
double areaOf(const QRegion &region) {
    double sum = 0;
    for (const QRect &r : region)
        sum += double(r.width()) * r.height();
    return sum;
}

TEST_F(Painting, DragStepsRepaintOnlyWhatChanged) {
    const double screenArea = double(canvas->width()) * canvas->height();
    PaintRecorder recorder(canvas);
    press(QPoint(200, 150));
    moveTo(QPoint(600, 500));
    onScreen();
    // The dimming appears: the whole screen once.
    EXPECT_EQ(recorder.take(), QRegion(canvas->rect()));

    moveTo(QPoint(610, 505));
    onScreen();
    // The corner moved by (10, 5), which adds a strip 10 wide on the right and one 5 high below,
    // about 5550 square points. The middle of the area must stay untouched.
    const QRegion selectionStep = recorder.take();
    EXPECT_TRUE(selectionStep.contains(QPoint(605, 300)));
    EXPECT_TRUE(selectionStep.contains(QPoint(400, 503)));
    EXPECT_FALSE(selectionStep.contains(QPoint(400, 300)));
    EXPECT_LT(areaOf(selectionStep), 0.05 * screenArea);
    release(QPoint(610, 505));
    onScreen();
    recorder.take();

    editor.setTool(DrawingTool::pen);
    press(QPoint(300, 300));
    for (int step = 1; step <= 20; ++step)
        moveTo(QPoint(300 + 5 * step, 300 + step));
    onScreen();
    // The first 20 segments, ending at (400, 320), are discarded so that the next region belongs
    // to the last segment alone.
    recorder.take();
    moveTo(QPoint(410, 322));
    onScreen();
    const QRegion penStep = recorder.take();
    EXPECT_TRUE(penStep.contains(QPoint(405, 321)));
    // (330, 306) is the sixth point of the stroke: a step must not repaint the part already drawn.
    EXPECT_FALSE(penStep.contains(QPoint(330, 306)));
    EXPECT_LT(areaOf(penStep), 0.001 * screenArea);
    release(QPoint(410, 322));
}

} // namespace
