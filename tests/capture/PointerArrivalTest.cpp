// The capture as it runs where the compositor places the windows and tells
// nothing of the pointer before it enters one of them (Wayland), here on
// the X display with the platform's answers forced to those (the test's
// STILLMARK_PLATFORM), so that real pointer moves drive it.
#include "CaptureFixture.h"
#include "Platform.h"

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
        ASSERT_FALSE(Platform::pointerKnownBeforeEnter()) << "run with STILLMARK_PLATFORM=wayland";
        ASSERT_FALSE(Platform::placesOwnWindows());
    }

    void present() {
        controller->present({{screens[0], frozen(screens[0])}, {screens[1], frozen(screens[1])}});
        ASSERT_TRUE(controller->isOpen());
        waitUntilEveryWindowIsExposed();
    }
};

TEST_F(PointerArrivalTest, EveryOverlayIsFullScreenOnItsOwnScreen) {
    ASSERT_NO_FATAL_FAILURE(putPointerOn(0));
    ASSERT_NO_FATAL_FAILURE(present());
    for (int i = 0; i < 2; ++i) {
        OverlayWindow *window = controller->windows()[i];
        EXPECT_EQ(window->screen(), screens[i]);
        // Where it lands is the compositor's to say: checked on sway, not here.
        EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    }
}

// The start is a guess, whatever QCursor::pos() says: the first screen.
// Then the overlay under the pointer is the active one, wherever it goes,
// until a press settles it.
TEST_F(PointerArrivalTest, TheOverlayUnderThePointerIsActiveUntilAPress) {
    ASSERT_NO_FATAL_FAILURE(putPointerOn(1));
    controller->present({{screens[0], frozen(screens[0])}, {screens[1], frozen(screens[1])}});
    ASSERT_TRUE(controller->isOpen());
    EXPECT_EQ(controller->activeCanvas(), canvas(0));

    // The window mapped under the pointer hears it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->activeCanvas() == canvas(1); }));
    ASSERT_TRUE(controller->toolbar());
    EXPECT_EQ(controller->toolbar()->parentWidget(), canvas(1));

    QCursor::setPos(screens[0]->geometry().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->activeCanvas() == canvas(0); }));

    QTest::mousePress(canvas(0), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(canvas(0), Qt::LeftButton, {}, QPoint(40, 40));
    QCursor::setPos(screens[1]->geometry().center());
    QTest::qWait(300);
    EXPECT_EQ(controller->activeCanvas(), canvas(0));
}

} // namespace
