// Drags with the real pointer that end on the other monitor of the test
// display, run with LEFT (device pixels 0–1919) at double density and RIGHT
// (1920–3839) at single; both are 1200 device pixels high. The area follows
// the pointer pinned to the screen where the drag began.

#include "CanvasFixture.h"
#include "XDo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct CrossCase {
    const char *name;
    const char *startScreen;
    QPoint from; // device pixels of the display
    QPoint to;
    QRectF area; // points of the start screen
};

std::string describe(std::optional<QRectF> rect) {
    if (!rect)
        return "none";
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(rect->x())
        .arg(rect->y())
        .arg(rect->width())
        .arg(rect->height())
        .toStdString();
}

void PrintTo(const CrossCase &c, std::ostream *out) {
    *out << c.name;
}

class CrossScreenDrag : public CanvasFixture, public ::testing::WithParamInterface<CrossCase> {
protected:
    CrossScreenDrag() {
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != window->screen())
                other = openWindow(screen);
    }

    CanvasView *canvasOn(const QString &name) const {
        if (window->screen()->name() == name)
            return canvas;
        return other && other->screen()->name() == name ? other->canvas() : nullptr;
    }

    static bool pointer(const QString &step, Qt::MouseButtons held) {
        return XDo::steps(step) && QTest::qWaitFor([held] {
                   return QGuiApplication::mouseButtons() == held;
               });
    }

    static QString moveTo(QPoint at) {
        return QStringLiteral("mousemove %1 %2").arg(at.x()).arg(at.y());
    }

    std::unique_ptr<OverlayWindow> other;
};

TEST_P(CrossScreenDrag, PinsTheAreaToTheStartScreen) {
    const CrossCase &c = GetParam();
    CanvasView *left = canvasOn(QStringLiteral("LEFT"));
    CanvasView *right = canvasOn(QStringLiteral("RIGHT"));
    ASSERT_TRUE(left && right) << "the test display has LEFT and RIGHT";
    ASSERT_EQ(left->devicePixelRatioF(), 2);
    ASSERT_EQ(right->devicePixelRatioF(), 1);
    CanvasView *start = qstrcmp(c.startScreen, "LEFT") == 0 ? left : right;
    editor.setTool(DrawingTool::select);

    ASSERT_TRUE(XDo::steps(moveTo(c.from)));
    ASSERT_TRUE(pointer(QStringLiteral("mousedown 1"), Qt::LeftButton));
    ASSERT_TRUE(XDo::steps(moveTo((c.from + c.to) / 2) + QLatin1Char('|') + moveTo(c.to)));
    ASSERT_TRUE(pointer(QStringLiteral("mouseup 1"), Qt::NoButton));

    EXPECT_EQ(describe(start->selection()), describe(c.area));
    EXPECT_TRUE(start->hasSelection());
}

// Qt hands a widget the pointer in whole points of the screen under it: on
// LEFT, device pixel 1199 is point 600, its bottom edge.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CrossScreenDrag,
    ::testing::Values(
        // Within one screen, for comparison.
        CrossCase{"rightToItsOwnBottomRightCorner", "RIGHT", QPoint(2600, 300),
                  QPoint(3839, 1199), QRectF(680, 300, 1239, 899)},
        CrossCase{"leftToItsOwnBottomRightCorner", "LEFT", QPoint(400, 200), QPoint(1919, 1199),
                  QRectF(200, 100, 760, 500)},
        // From RIGHT onto LEFT: the left edge, at the height of the pointer.
        CrossCase{"rightToTheLeftsBottomRow", "RIGHT", QPoint(2600, 300), QPoint(900, 1199),
                  QRectF(0, 300, 680, 900)},
        CrossCase{"rightToTheLeftsRowAboveTheBottom", "RIGHT", QPoint(2600, 300),
                  QPoint(900, 1198), QRectF(0, 300, 680, 898)},
        CrossCase{"rightToTheLeftsMiddle", "RIGHT", QPoint(2600, 300), QPoint(900, 700),
                  QRectF(0, 300, 680, 400)},
        CrossCase{"rightToTheLeftsBottomLeftCorner", "RIGHT", QPoint(2600, 300),
                  QPoint(0, 1199), QRectF(0, 300, 680, 900)},
        CrossCase{"rightToTheLeftsTopLeftCorner", "RIGHT", QPoint(2600, 300), QPoint(0, 0),
                  QRectF(0, 0, 680, 300)},
        // From LEFT onto RIGHT: the right edge, at the height of the pointer.
        CrossCase{"leftToTheRightsLastColumn", "LEFT", QPoint(400, 200), QPoint(3839, 600),
                  QRectF(200, 100, 760, 200)},
        CrossCase{"leftToTheRightsBottomRightCorner", "LEFT", QPoint(400, 200),
                  QPoint(3839, 1199), QRectF(200, 100, 760, 500)},
        CrossCase{"leftToTheRightsBottomRow", "LEFT", QPoint(400, 200), QPoint(2500, 1199),
                  QRectF(200, 100, 760, 500)},
        CrossCase{"leftToTheRightsTopRow", "LEFT", QPoint(400, 200), QPoint(2500, 0),
                  QRectF(200, 0, 760, 100)}));

} // namespace
