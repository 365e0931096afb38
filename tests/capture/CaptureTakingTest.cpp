// Taking the screens with a grabber whose answers the test holds back and
// then gives, so the states in between can be looked at.
#include "CaptureFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

namespace {

// Checks how a capture starts, is refused or fails, using a grabber that answers only when the
// test calls complete(). Between capture() and that call the controller must be busy but not open,
// and afterwards it is either open or idle again. The tests count grabs, permission requests,
// alerts and the controller's `ended` signal to show that each outcome is reported once.
const QString kTakeFailed = QStringLiteral("Não foi possível capturar a tela | ");

class CaptureTakingTest : public CaptureFixture {
public:
    QSignalSpy ended{controller.get(), &CaptureController::ended};
};

TEST_F(CaptureTakingTest, TakesOnceWhileTheEventLoopRunsThenOpensInScreenOrder) {
    controller->capture();
    EXPECT_TRUE(controller->busy());
    ASSERT_EQ(grabber->grabs, 1);
    EXPECT_EQ(grabber->screens, screens);

    // Events are handled while the images are taken; another capture returns at once.
    bool timerFired = false;
    // A zero timer fires only when events are processed, so it shows that a pending grab does not
    // hold up the event loop.
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    QTRY_VERIFY(timerFired);
    controller->capture();
    EXPECT_EQ(grabber->grabs, 1);
    EXPECT_FALSE(controller->isOpen());

    grabber->complete(ScriptedGrabber::shotsOf(screens));
    ASSERT_TRUE(controller->isOpen());
    EXPECT_FALSE(controller->busy());
    ASSERT_EQ(controller->windows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(controller->windows()[i]->geometry(), screens[i]->geometry());
        // Each scripted shot has its own colour, so this catches images swapped between windows
        // even when the geometries are right.
        EXPECT_EQ(controller->windows()[i]->canvas()->screenshot().pixelColor(0, 0),
                  ScriptedGrabber::colorOf(i));
    }

    controller->capture(); // open: nothing happens
    EXPECT_EQ(grabber->grabs, 1);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // Opening is not an end; the signal comes once, when the capture is closed.
    EXPECT_EQ(ended.size(), 0);
    controller->close();
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(CaptureTakingTest, AFailureAbandonsTheWholeCaptureWithOneAlert) {
    const QString noDisplay = QStringLiteral(
        "Nenhuma tela disponível. Confira a permissão de gravação de tela nos Ajustes do Sistema.");
    // The images are there but their screens are null, as when monitors disappear during the grab.
    // The result must be the same alert as for an empty list.
    QList<ScreenGrabber::Shot> vanished = ScriptedGrabber::shotsOf(screens);
    for (ScreenGrabber::Shot &shot : vanished)
        shot.screen = nullptr;
    // A string in the result is an error whose text is added to the alert, while a list holds the
    // shots.
    const struct {
        const char *name;
        ScreenGrabber::Result result;
        QString alert;
    } cases[] = {
        {"second screen failed", QStringLiteral("Erro do X 8 na tela RIGHT"),
         kTakeFailed + QStringLiteral("Erro do X 8 na tela RIGHT")},
        {"no screen at all", QList<ScreenGrabber::Shot>(), kTakeFailed + noDisplay},
        {"screens gone meanwhile", vanished, kTakeFailed + noDisplay},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.alerts.clear();
        // One controller runs all the cases, so the counts are reset each time, and each failure
        // must leave it idle or the next capture() would not grab.
        ended.clear();
        controller->capture();
        grabber->complete(c.result);
        EXPECT_EQ(dialogs.alerts, QStringList{c.alert});
        EXPECT_FALSE(controller->isOpen());
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(ended.size(), 1);
        // Looks at the application's own widgets, since an overlay the controller had let go of
        // would not be in its list. Hidden ones are allowed because closed windows are deleted
        // later.
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<OverlayWindow *>(widget) && widget->isVisible());
    }
}

TEST_F(CaptureTakingTest, WithoutPermissionOnlyAsksAndTellsTheShell) {
    grabber->permission = false;
    int told = 0;
    controller->onPermissionRequired = [&told] {
        ++told;
    };
    controller->capture();
    // The second call must ask again, which shows that the first did not leave the controller
    // busy.
    controller->capture();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(grabber->requests, 2);
    EXPECT_EQ(grabber->grabs, 0);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

// The system turned the grab itself down (a portal's dialog dismissed): the
// shell hears of it as of a missing permission, and nothing else happens.
TEST_F(CaptureTakingTest, ARefusalAtTheGrabTellsTheShellWithoutAnAlert) {
    int told = 0;
    controller->onPermissionRequired = [&told] {
        ++told;
    };
    controller->capture();
    ASSERT_EQ(grabber->grabs, 1);
    // Unlike a permission missing beforehand, this comes after a grab has begun, so the shell is
    // told without a new request and the capture still ends once.
    grabber->complete(ScreenGrabber::Refused{});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(grabber->requests, 0) << "the system asked already; not again at once";
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(ended.size(), 1);
}

} // namespace
