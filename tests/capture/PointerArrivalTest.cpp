// The capture on a Wayland compositor (the sway session of
// scripts/test-wayland.sh): the compositor places the overlays, and the
// pointer's place is unknown until it enters one of them. The pointer is
// moved by wl_input, as a hand would.
#include "CaptureFixture.h"
#include "Platform.h"
#include "SwayTree.h"
#include "WaylandInput.h"

#include <QCursor>

namespace {

QImage frozen(QScreen *screen) {
    QImage image(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    return image;
}

class PointerArrivalTest : public CaptureFixture {
public:
    void SetUp() override {
        CaptureFixture::SetUp();
        ASSERT_FALSE(Platform::pointerKnownBeforeEnter()) << "runs in the Wayland session";
        ASSERT_FALSE(Platform::placesOwnWindows());
    }

    // Up, and placed by the compositor: full screen, each on its own output.
    void present() {
        controller->present({{screens[0], frozen(screens[0])}, {screens[1], frozen(screens[1])}});
        ASSERT_TRUE(controller->isOpen());
        waitUntilEveryWindowIsExposed();
        QStringList titles;
        for (const OverlayWindow *window : controller->windows())
            titles << window->windowTitle();
        const QString notFullScreen = SwayTree::waitUntilFullScreen(titles, screens);
        ASSERT_TRUE(notFullScreen.isEmpty())
            << notFullScreen.toStdString() << " is not full screen on its output";
    }

    QPointF centreOf(int index) const { return QRectF(screens[index]->geometry()).center(); }

    // Qt has handed the overlay of screen `index` the pointer's entry and its
    // last move to the middle, which the controller hears as they come.
    bool hasArrived(int index) const {
        return canvas(index)->underMouse() &&
               (QCursor::pos() - centreOf(index).toPoint()).manhattanLength() <= 1;
    }

    // Over the middle of screen `index`, in two steps: the compositor may
    // take the first motion of a new pointer device to place it.
    static bool pointTo(QPointF point) {
        const auto number = [](double value) {
            return QString::number(value);
        };
        return WaylandInput::run({QStringLiteral("move"), number(point.x() - 5), number(point.y()),
                                  QStringLiteral("wait"), QStringLiteral("50"),
                                  QStringLiteral("move"), number(point.x()), number(point.y())});
    }
};

TEST_F(PointerArrivalTest, EveryOverlayIsFullScreenOnItsOwnOutput) {
    ASSERT_NO_FATAL_FAILURE(present());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(controller->windows()[i]->size(), screens[i]->geometry().size());
}

// The start is a guess: the first screen. Then the overlay under the
// pointer is the active one, wherever it goes, until a press settles it.
TEST_F(PointerArrivalTest, TheOverlayUnderThePointerIsActiveUntilAPress) {
    ASSERT_NO_FATAL_FAILURE(present());
    EXPECT_EQ(controller->activeCanvas(), canvas(0));

    ASSERT_TRUE(pointTo(centreOf(1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->activeCanvas() == canvas(1); }));
    ASSERT_TRUE(controller->toolbar());

    ASSERT_TRUE(pointTo(centreOf(0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->activeCanvas() == canvas(0); }));

    // A drag on the first screen settles it there: the area is on it.
    const QPointF from = centreOf(0) - QPointF(100, 100);
    ASSERT_TRUE(WaylandInput::drag(from, centreOf(0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas(0)->selection().has_value(); }));
    ASSERT_TRUE(pointTo(centreOf(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasArrived(1); }));
    EXPECT_EQ(controller->activeCanvas(), canvas(0));
    EXPECT_EQ(controller->toolbar()->parentWidget(), canvas(0));
}

} // namespace
