#include "CanvasFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// A focusable child, standing in for the toolbar's controls, that records the keys it gets.
class KeyTaker : public QWidget {
public:
    explicit KeyTaker(QWidget *parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(10, 10, 50, 20);
        show();
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        keys.append(event->key());
        event->accept();
    }
};

QString xdotool(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST_F(CanvasFixture, OverlayCoversItsScreenFramelessOnTop) {
    QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(window->geometry(), screen->geometry());
    EXPECT_EQ(window->screen(), screen);
    EXPECT_EQ(canvas->geometry(), QRect(QPoint(0, 0), screen->geometry().size()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stillmark · ") + screen->name());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // A tool window: no taskbar entry.
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(CanvasFixture, OverlayOnTheSecondScreenCoversThatScreen) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    auto other = openWindow(screens[1]);
    EXPECT_EQ(other->geometry(), screens[1]->geometry());
    EXPECT_EQ(other->screen(), screens[1]);
    EXPECT_EQ(other->canvas()->size(), screens[1]->geometry().size());
}

TEST_F(CanvasFixture, WindowOffersKeysToTheCanvasBeforeTheFocusedChild) {
    selectArea(QPoint(100, 100), QPoint(500, 400));
    KeyTaker toolbar(canvas);
    toolbar.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &toolbar);

    QTest::keyClick(handle(), Qt::Key_Return);
    EXPECT_EQ(finished, QList<ExportDestination>{editor.destination()});
    QTest::keyClick(handle(), Qt::Key_O);
    EXPECT_EQ(editor.tool(), DrawingTool::ellipse);
    // Keys the canvas does not take go on to the focused child.
    QTest::keyClick(handle(), Qt::Key_X);
    EXPECT_EQ(toolbar.keys, QList<int>{Qt::Key_X});
}

TEST_F(CanvasFixture, KeysTheCanvasDeclinesGoOnAsUsual) {
    KeyTaker toolbar(canvas);
    toolbar.setFocus();
    QTest::keyClick(handle(), Qt::Key_R); // no area yet
    EXPECT_EQ(toolbar.keys, QList<int>{Qt::Key_R});
    EXPECT_EQ(editor.tool(), DrawingTool::select);
}

TEST_F(CanvasFixture, WhileTypingKeysGoToTheTextField) {
    selectArea(QPoint(100, 100), QPoint(500, 400));
    editor.setTool(DrawingTool::text);
    press(QPoint(200, 200));
    release(QPoint(200, 200));
    QLineEdit *field = canvas->textField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), field);

    QTest::keyClick(handle(), Qt::Key_R);
    QTest::keyClick(handle(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(handle(), Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("ra"));
    EXPECT_EQ(editor.tool(), DrawingTool::text);
    QTest::keyClick(handle(), Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first().text, QStringLiteral("ra"));
    // Typing is over: Return is the capture's again.
    QTest::keyClick(handle(), Qt::Key_Return);
    EXPECT_EQ(finished.size(), 1);
}

// A Wayland compositor gives the keys to the overlay it focused, not always
// the one with the active canvas: they are passed on to that one, and
// typing goes on in its text field.
TEST_F(CanvasFixture, KeysReachingAnotherOverlayGoToTheOneThatTookTheKeyboard) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    auto other = openWindow(screens[1]);
    selectArea(QPoint(100, 100), QPoint(500, 400));
    window->takeKeyboard();

    QTest::keyClick(other->windowHandle(), Qt::Key_R);
    EXPECT_EQ(editor.tool(), DrawingTool::rectangle);

    editor.setTool(DrawingTool::text);
    press(QPoint(200, 200));
    release(QPoint(200, 200));
    QLineEdit *field = canvas->textField();
    ASSERT_NE(field, nullptr);
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    QTest::keyClick(other->windowHandle(), Qt::Key_O);
    QTest::keyClick(other->windowHandle(), Qt::Key_K);
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
    EXPECT_EQ(editor.tool(), DrawingTool::text);
    QTest::keyClick(other->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first().text, QStringLiteral("ok"));
}

TEST(OverlayWindow, WithoutCanvasPassesKeysOn) {
    OverlayWindow window(QGuiApplication::primaryScreen());
    KeyTaker child(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    child.setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(child.keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_EQ(window.canvas(), nullptr);
}

// Real keys from the X server, not simulated ones: the overlay must hold the keyboard.
TEST_F(CanvasFixture, OverlayTakesTheKeyboardFromTheWindowManager) {
    selectArea(QPoint(100, 100), QPoint(500, 400));
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2);
    auto other = openWindow(screens[1]);
    window->takeKeyboard();
    canvas->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return xdotool({QStringLiteral("getwindowfocus")}) == QString::number(window->winId());
    }));
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("r")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.tool() == DrawingTool::rectangle; }));
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QList<ExportDestination>{editor.destination()});
}

} // namespace
