// The hot key is pressed the way a person would, through xdotool, and held
// by "another application" through a second X connection of this process:
// the server tells clients apart by connection, not by process.

#include "GlobalShortcut.h"
#include "OtherClient.h"
#include "XSentinel.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int badAccess = 10;
constexpr auto Registered = GlobalShortcut::Registration::State::registered;

// QTRY_* report to QTest, which GoogleTest does not hear: wait through qWaitFor.
bool waitFor(const std::function<bool()> &condition) {
    return QTest::qWaitFor(condition, 10000);
}

void run(const QString &program, const QStringList &arguments) {
    ASSERT_EQ(QProcess::execute(program, arguments), 0) << program.toStdString();
}

void xdotool(const QStringList &keys) {
    QStringList arguments{"key"};
    run("xdotool", arguments + keys);
}

void press(int times = 1) {
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys << "ctrl+shift+1";
    xdotool(keys);
}

// A client of its own on the same display, grabbing the key "1" on the root window.
// Sees each key press before the hot key does and runs `onPress` for the first.
class FirstPress final : public QAbstractNativeEventFilter {
public:
    explicit FirstPress(std::function<void()> onPress) : m_onPress(std::move(onPress)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FirstPress() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_KEY_PRESS &&
            m_onPress) {
            std::exchange(m_onPress, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_onPress;
};

// Toggles the given lock keys and toggles them back when it goes.
class Locks {
public:
    explicit Locks(QStringList keys) : m_keys(std::move(keys)) {
        if (!m_keys.isEmpty())
            xdotool(m_keys);
    }
    ~Locks() {
        if (!m_keys.isEmpty())
            xdotool(m_keys);
    }

private:
    QStringList m_keys;
};

// Moves NumLock to another modifier for a while, as some keyboard maps have it.
class NumLockOn {
public:
    explicit NumLockOn(const char *modifier) : m_modifier(modifier) {
        if (m_modifier != "mod2")
            move("mod2", m_modifier);
    }
    ~NumLockOn() {
        if (m_modifier != "mod2")
            move(m_modifier, "mod2");
    }

private:
    static void move(const QString &from, const QString &to) {
        run("xmodmap", {"-e", "clear " + from, "-e", "add " + to + " = Num_Lock"});
    }
    QString m_modifier;
};

struct PressCase {
    const char *name;
    QStringList locks; // lock keys on during the presses
    const char *numLockModifier;
    int presses;
};

void PrintTo(const PressCase &c, std::ostream *out) {
    *out << c.name;
}

class GlobalShortcutPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(GlobalShortcutPress, RunsTheActionOncePerPressOnTheMainThread) {
    const PressCase &c = GetParam();
    const NumLockOn numLockOn(c.numLockModifier);
    GlobalShortcut shortcut;
    int runs = 0;
    int offMainThread = 0;
    shortcut.action = [&] {
        ++runs;
        offMainThread += QThread::currentThread() != qApp->thread();
    };
    ASSERT_EQ(shortcut.registerShortcut().state, Registered);
    ASSERT_TRUE(shortcut.isRegistered());
    {
        const Locks locks(c.locks);
        press(c.presses);
        EXPECT_TRUE(waitFor([&] { return runs >= c.presses; }));
    }
    // A press taken twice would have run again by the time the server's
    // answer to a later request is through.
    ASSERT_TRUE(XSentinel::roundTrip());
    EXPECT_EQ(runs, c.presses);
    EXPECT_EQ(offMainThread, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, GlobalShortcutPress,
    ::testing::Values(PressCase{"Plain", {}, "mod2", 1},
                      PressCase{"NumLock", {"Num_Lock"}, "mod2", 1},
                      PressCase{"CapsLock", {"Caps_Lock"}, "mod2", 1},
                      PressCase{"NumLockAndCapsLock", {"Num_Lock", "Caps_Lock"}, "mod2", 1},
                      PressCase{"NumLockOnMod3", {"Num_Lock"}, "mod3", 1},
                      PressCase{"ThreeInARow", {}, "mod2", 3}),
    [](const auto &info) { return std::string(info.param.name); });

struct HeldCase {
    const char *name;
    uint16_t modifiers; // what the other client holds
};

void PrintTo(const HeldCase &c, std::ostream *out) {
    *out << c.name;
}

class GlobalShortcutHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(GlobalShortcutHeld, IsRefusedWithBadAccessAndKeepsNothing) {
    {
        OtherClient other;
        ASSERT_TRUE(other.isUsable());
        ASSERT_EQ(other.grab(GetParam().modifiers), 0);

        GlobalShortcut shortcut;
        const GlobalShortcut::Registration refused = shortcut.registerShortcut();
        EXPECT_EQ(refused.state, GlobalShortcut::Registration::State::taken);
        EXPECT_EQ(refused.code, badAccess);
        EXPECT_FALSE(refused.reason.isEmpty());
        EXPECT_FALSE(shortcut.isRegistered());
        // Whatever was grabbed before the refusal has been let go again.
        EXPECT_EQ(other.grabAllLocks(), 0);
    }
    GlobalShortcut later;
    EXPECT_EQ(later.registerShortcut().state, Registered);
    EXPECT_TRUE(later.isRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    OtherClient, GlobalShortcutHeld,
    ::testing::Values(HeldCase{"Plain", ctrlShift}, HeldCase{"NumLock", ctrlShift | numLock},
                      HeldCase{"BothLocks", ctrlShift | numLock | XCB_MOD_MASK_LOCK}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GlobalShortcut, DestructionReleasesTheKeyAndRunsNothingMore) {
    int runs = 0;
    {
        GlobalShortcut shortcut;
        shortcut.action = [&] {
            ++runs;
        };
        ASSERT_EQ(shortcut.registerShortcut().state, Registered);
        OtherClient other;
        EXPECT_EQ(other.grabAllLocks(), 4);
    }
    {
        OtherClient other;
        EXPECT_EQ(other.grabAllLocks(), 0);
    }
    press();
    // A later hot key hears its press only after the first one has been dealt with.
    GlobalShortcut later;
    int laterRuns = 0;
    later.action = [&] {
        ++laterRuns;
    };
    ASSERT_EQ(later.registerShortcut().state, Registered);
    press();
    ASSERT_TRUE(waitFor([&] { return laterRuns == 1; }));
    EXPECT_EQ(runs, 0);
}

TEST(GlobalShortcut, APressQueuedBeforeDestructionRunsNothing) {
    int runs = 0;
    auto shortcut = std::make_unique<GlobalShortcut>();
    shortcut->action = [&] {
        ++runs;
    };
    ASSERT_EQ(shortcut->registerShortcut().state, Registered);
    // Queued ahead of the hot key's own call, so it runs in between.
    const FirstPress destroy([&] {
        QMetaObject::invokeMethod(
            qApp, [&] { shortcut.reset(); }, Qt::QueuedConnection);
    });
    press();
    ASSERT_TRUE(waitFor([&] { return !shortcut; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST(GlobalShortcut, RunsTheActionInPlaceWhenTheQueuedCallRuns) {
    GlobalShortcut shortcut;
    int firstRuns = 0;
    int replacementRuns = 0;
    shortcut.action = [&] {
        ++firstRuns;
    };
    ASSERT_EQ(shortcut.registerShortcut().state, Registered);
    const FirstPress replace([&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                shortcut.action = [&] {
                    ++replacementRuns;
                };
            },
            Qt::QueuedConnection);
    });
    press();
    EXPECT_TRUE(waitFor([&] { return replacementRuns == 1; }));
    EXPECT_EQ(firstRuns, 0);
}

// Counts the keys typed into it, modifiers aside.
class TypedInto final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        const int key = event->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift)
            ++keys;
    }
};

TEST(GlobalShortcut, OtherKeysReachTheFocusedWindow) {
    TypedInto window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    GlobalShortcut shortcut;
    int keysBeforeAction = -1;
    int runs = 0;
    shortcut.action = [&] {
        ++runs;
        keysBeforeAction = window.keys;
    };
    ASSERT_EQ(shortcut.registerShortcut().state, Registered);
    xdotool({"ctrl+shift+2", "ctrl+1", "shift+1", "ctrl+shift+1"});
    ASSERT_TRUE(waitFor([&] { return runs >= 1; }));
    EXPECT_EQ(keysBeforeAction, 3);
    EXPECT_EQ(runs, 1);
}

TEST(GlobalShortcut, APressWithoutActionDoesNothing) {
    GlobalShortcut shortcut;
    ASSERT_EQ(shortcut.registerShortcut().state, Registered);
    int runs = 0;
    const FirstPress seen([&] { ++runs; });
    press();
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
    QCoreApplication::processEvents();
}

} // namespace
