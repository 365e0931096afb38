// Where no window of ours can be placed, the toast's message goes to the
// desktop's notices (a stand-in for them on a private bus).

#include "Backends.h"
#include "FakeDesktop.h"
#include "PrivateBus.h"
#include "Toast.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ToastNotice, TheDesktopShowsEachMessageInPlaceOfTheLastAndTakesItAway) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
    FakeNotifications notices(bus.connect());
    Toast toast(2500ms, WaylandPlatform::desktopNotice(bus.connect()));

    const QString first = QStringLiteral("Copiado para a área de transferência %1 &x");
    toast.show(first);
    EXPECT_EQ(toast.current(), nullptr) << "no window of ours where it cannot be placed";
    QTRY_COMPARE(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].app, QStringLiteral("Stillmark"));
    EXPECT_EQ(notices.shown[0].summary, first);
    EXPECT_EQ(notices.shown[0].expiry, 2500);
    EXPECT_EQ(notices.shown[0].replaces, 0u);
    EXPECT_EQ(notices.shown[0].hints.value(QStringLiteral("transient")), QVariant(true));

    toast.show(QStringLiteral("Salvo"));
    QTRY_COMPARE(notices.shown.size(), 2);
    EXPECT_EQ(notices.shown[1].summary, QStringLiteral("Salvo"));
    EXPECT_EQ(notices.shown[1].replaces, notices.shown[0].id);

    toast.hide(); // a capture starts: the notice must not be in its images
    QTRY_COMPARE(notices.closed.size(), 1);
    EXPECT_EQ(notices.closed[0], notices.shown[1].id);
}

TEST(ToastNotice, HiddenBeforeTheDesktopNumberedItItIsStillTakenAway) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    FakeNotifications notices(bus.connect());
    Toast toast(2500ms, WaylandPlatform::desktopNotice(bus.connect()));
    toast.show(QStringLiteral("Copiado"));
    toast.hide();
    QTRY_COMPARE(notices.closed.size(), 1);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.closed[0], notices.shown[0].id);
}

} // namespace
