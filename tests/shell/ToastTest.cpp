// The toast on the real display: where it appears, how long it stays, and that
// it neither takes the focus nor catches clicks.

#include "Toast.h"
#include "XSentinel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// For a toast that must still be up when a loaded display gets round to showing it.
constexpr std::chrono::milliseconds kStaysUp = 10min;
// For the tests of how long it stays, so that they wait little.
constexpr std::chrono::milliseconds kShort = 400ms;

QString xdotool(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The window's rectangle as the X server has it, whatever Qt believes.
QRect serverGeometry(const QWidget *window) {
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                   QString::number(window->winId())});
    QMap<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QStringList pair = line.split(QLatin1Char('='));
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    return {values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT"))};
}

// An ordinary window: it holds the focus in a line edit and records presses.
class Bystander : public QWidget {
public:
    Bystander() {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addStretch();
    }
    QLineEdit *edit;
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        presses.append(event->globalPosition().toPoint());
    }
};

// The windows a taskbar lists are those the window manager names on the root
// window, less those that ask to be skipped.
bool listedForTheTaskbar(const QWidget *window) {
    const QString id = QString::number(window->winId());
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    process.waitForFinished();
    const QString clients = QString::fromUtf8(process.readAllStandardOutput());
    bool listed = false;
    for (const QString &entry : clients.section(QLatin1Char('#'), 1).split(QLatin1Char(',')))
        listed = listed || entry.trimmed().toULongLong(nullptr, 16) == window->winId();
    if (!listed)
        return false;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
    process.waitForFinished();
    return !process.readAllStandardOutput().contains("_NET_WM_STATE_SKIP_TASKBAR");
}

bool holdsXFocus(const QWidget *window) {
    return xdotool({QStringLiteral("getwindowfocus")}) == QString::number(window->winId());
}

struct PlacementCase {
    const char *name;
    QString message;
    bool widerThanTheArea;
};

void PrintTo(const PlacementCase &placement, std::ostream *out) {
    *out << placement.name;
}

class ToastPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ToastPlacement, SitsAtTheBottomCentreOfThePrimaryScreen) {
    Toast toast(kStaysUp);
    toast.show(GetParam().message);
    QWidget *window = toast.current();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = serverGeometry(window);
    EXPECT_EQ(placed.size(), window->size());
    EXPECT_EQ(placed.width() > area.width(), GetParam().widerThanTheArea);
    EXPECT_NEAR(placed.x() + placed.width() / 2.0, area.x() + area.width() / 2.0, 1.0);
    EXPECT_EQ(placed.y() + placed.height(), area.y() + area.height() - 45);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ToastPlacement,
    ::testing::Values(
        PlacementCase{"Short", QStringLiteral("Copiado"), false},
        PlacementCase{"WiderThanTheScreen",
                      QStringLiteral("Imagem copiada para a área de transferência. ").repeated(40),
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Toast, ShowsTheMessageVerbatim) {
    const QString message = QStringLiteral("%1 &amp; {x} ⌘V <b>");
    Toast toast;
    toast.show(message);
    ASSERT_TRUE(toast.current());
    EXPECT_EQ(toast.current()->accessibleName(), message);
}

TEST(Toast, ANewToastReplacesTheOldOneAndStaysItsFullTime) {
    Toast toast(kShort);
    toast.show(QStringLiteral("Primeira"));
    QPointer<QWidget> first = toast.current();
    ASSERT_TRUE(first);

    // Timers that are due together fire in the order of their ends, so these two run in this
    // order and ahead of the toast's own end however late the event loop gets to them: the
    // second toast half-way through the first one's time, the look when that time is up.
    bool firstGoneAtOnce = false;
    QPointer<QWidget> second;
    std::optional<bool> secondUpWhenTheFirstWouldEnd;
    QTimer::singleShot(kShort / 2, Qt::PreciseTimer, &toast, [&] {
        toast.show(QStringLiteral("Segunda"));
        firstGoneAtOnce = first.isNull();
        second = toast.current();
    });
    QTimer::singleShot(kShort, Qt::PreciseTimer, &toast, [&] {
        secondUpWhenTheFirstWouldEnd =
            second && toast.current() == second.data() && second->isVisible();
    });

    QTRY_VERIFY_WITH_TIMEOUT(secondUpWhenTheFirstWouldEnd.has_value(), 10000);
    EXPECT_TRUE(firstGoneAtOnce);
    EXPECT_TRUE(*secondUpWhenTheFirstWouldEnd);
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 10000);
    EXPECT_EQ(toast.current(), nullptr);
}

TEST(Toast, HiddenToastStillEndsWhenItsTimeRunsOut) {
    Toast toast(kShort);
    toast.show(QStringLiteral("Copiado"));
    QPointer<QWidget> window = toast.current();
    toast.hide();
    ASSERT_TRUE(window);
    EXPECT_EQ(toast.current(), window.data());
    EXPECT_FALSE(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    EXPECT_EQ(toast.current(), nullptr);
}

TEST(Toast, LeavesTheFocusWhereItWasAndStaysOutOfTheTaskbar) {
    Bystander holder;
    holder.setGeometry(200, 200, 300, 200);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == holder.windowHandle(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsXFocus(&holder); }, 5000));
    ASSERT_TRUE(holder.edit->hasFocus());

    Toast toast(kStaysUp);
    toast.show(QStringLiteral("Copiado"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast.current()));
    // A window manager that would hand the toast the focus does so on hearing
    // of its window, before it answers a request made after that.
    ASSERT_TRUE(XSentinel::windowManagerRoundTrip());
    EXPECT_EQ(QGuiApplication::focusWindow(), holder.windowHandle());
    EXPECT_TRUE(holdsXFocus(&holder));
    EXPECT_TRUE(holder.edit->hasFocus());
    EXPECT_FALSE(listedForTheTaskbar(toast.current()));
    EXPECT_TRUE(listedForTheTaskbar(&holder));
}

TEST(Toast, ClicksReachTheWindowBelow) {
    Toast toast(kStaysUp);
    toast.show(QStringLiteral("Copiado"));
    QWidget *window = toast.current();
    ASSERT_TRUE(window);

    Bystander below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setGeometry(window->geometry().adjusted(-40, -40, 40, 40));
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    // Shown again so that it is the topmost window over the one below.
    toast.show(QStringLiteral("Copiado"));
    window = toast.current();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QPoint centre = window->geometry().center();
    xdotool(
        {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !below.presses.isEmpty(); }, 5000));
    EXPECT_EQ(below.presses, QList<QPoint>{centre});
}

} // namespace
