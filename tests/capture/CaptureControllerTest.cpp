// On the real display with two monitors side by side: windows, focus,
// pointer and keys go through the X server and the window manager.
#include "CaptureFixture.h"
#include "EditorState.h"
#include "ToolbarView.h"
#include "WindowFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

QImage frozen(QScreen *screen, QColor color) {
    QImage image(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The capture is opened by hand with plain images, without a grab.
class CaptureControllerTest : public CaptureFixture {
public:
    void presentWithPointerOn(int screenIndex) {
        ASSERT_NO_FATAL_FAILURE(putPointerOn(screenIndex));
        controller->present({{screens[0], frozen(screens[0], Qt::darkCyan)},
                             {screens[1], frozen(screens[1], Qt::darkMagenta)}});
        ASSERT_TRUE(controller->isOpen());
        waitUntilEveryWindowIsExposed();
    }
};

TEST_F(CaptureControllerTest, OneWindowPerScreenAndTheOneUnderThePointerIsActive) {
    presentWithPointerOn(1);
    ASSERT_EQ(controller->windows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        OverlayWindow *window = controller->windows()[i];
        EXPECT_EQ(window->geometry(), screens[i]->geometry());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Stillmark · ") + screens[i]->name());
        EXPECT_EQ(window->canvas()->size(), screens[i]->geometry().size());
    }
    EXPECT_EQ(canvas(0)->screenshot().pixelColor(5, 5), QColor(Qt::darkCyan));
    EXPECT_EQ(canvas(1)->screenshot().pixelColor(5, 5), QColor(Qt::darkMagenta));
    EXPECT_EQ(controller->activeCanvas(), canvas(1));
    QTRY_VERIFY(canvas(1)->hasFocus());
    ASSERT_TRUE(controller->toolbar());
    EXPECT_EQ(controller->toolbar()->parentWidget(), canvas(1));
    EXPECT_TRUE(controller->toolbar()->isHidden());
}

TEST_F(CaptureControllerTest, ToolbarShowsWithTheSelectionCentredBelowTheTop) {
    presentWithPointerOn(0);
    ToolbarView *toolbar = controller->toolbar();
    drag(canvas(0), {200, 300}, {600, 500});
    EXPECT_TRUE(controller->editor()->screen()->hasSelection());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->pos(), QPoint((canvas(0)->width() - 670) / 2, 18));

    // A click with the select tool drops the selection, and the toolbar with it.
    QTest::mouseClick(canvas(0), Qt::LeftButton, {}, {700, 700});
    EXPECT_FALSE(controller->editor()->screen()->hasSelection());
    EXPECT_FALSE(toolbar->isVisible());
}

TEST_F(CaptureControllerTest, PressOnTheOtherScreenMovesTheToolbarAndCommitsText) {
    presentWithPointerOn(0);
    drag(canvas(0), {100, 100}, {900, 700});
    controller->editor()->select(DrawingTool::text);
    QTest::mouseClick(canvas(0), Qt::LeftButton, {}, {300, 300});
    ASSERT_TRUE(canvas(0)->textField());
    QTest::keyClicks(canvas(0)->textField(), QStringLiteral("ola"));

    QTest::mouseClick(canvas(1), Qt::LeftButton, {}, {400, 400});
    EXPECT_EQ(controller->activeCanvas(), canvas(1));
    EXPECT_EQ(controller->toolbar()->parentWidget(), canvas(1));
    ASSERT_EQ(canvas(0)->history().annotations.size(), 1);
    EXPECT_EQ(canvas(0)->history().annotations[0].text, QStringLiteral("ola"));
    // The second screen has no selection yet: the press started one there and the toolbar hides.
    EXPECT_FALSE(controller->toolbar()->isVisible());
}

// Each screen keeps its own edit; the toolbar shows the active one's.
TEST_F(CaptureControllerTest, TheToolbarShowsTheActiveScreensEdit) {
    presentWithPointerOn(0);
    EditorState *editor = controller->editor();
    auto *undo = controller->toolbar()->findChild<QAbstractButton *>(QStringLiteral("undo"));
    ASSERT_TRUE(undo);
    drag(canvas(0), {100, 100}, {900, 700});
    editor->select(DrawingTool::rectangle);
    drag(canvas(0), {200, 200}, {300, 300});
    EXPECT_EQ(editor->screen(), &canvas(0)->edit());
    EXPECT_TRUE(undo->isEnabled());

    QTest::mouseClick(canvas(1), Qt::LeftButton, {}, {400, 400});
    EXPECT_EQ(editor->screen(), &canvas(1)->edit());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(canvas(1)->history().annotations.isEmpty());

    // Back on the first screen its mark is still there to undo, though the press dropped its area.
    QTest::mouseClick(canvas(0), Qt::LeftButton, {}, {400, 400});
    EXPECT_EQ(editor->screen(), &canvas(0)->edit());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(canvas(0)->history().annotations.size(), 1);
}

TEST_F(CaptureControllerTest, ToolbarCommandsReachTheActiveCanvas) {
    presentWithPointerOn(1);
    drag(canvas(1), {100, 100}, {900, 700});
    EditorState *editor = controller->editor();
    editor->select(DrawingTool::rectangle);
    drag(canvas(1), {200, 200}, {300, 300});
    ASSERT_EQ(canvas(1)->history().annotations.size(), 1);

    editor->undo();
    EXPECT_TRUE(canvas(1)->history().annotations.isEmpty());
    EXPECT_FALSE(editor->screen()->canUndo());
    EXPECT_TRUE(editor->screen()->canRedo());
    editor->redo();
    EXPECT_EQ(canvas(1)->history().annotations.size(), 1);
    editor->fullScreen();
    EXPECT_EQ(canvas(1)->selection(), QRectF(QPointF(0, 0), QSizeF(canvas(1)->size())));

    // Choosing a tool while text is being typed keeps the text as a mark.
    editor->select(DrawingTool::text);
    QTest::mouseClick(canvas(1), Qt::LeftButton, {}, {500, 500});
    ASSERT_TRUE(canvas(1)->textField());
    QTest::keyClicks(canvas(1)->textField(), QStringLiteral("nota"));
    editor->select(DrawingTool::arrow);
    EXPECT_FALSE(canvas(1)->textField());
    EXPECT_EQ(canvas(1)->history().annotations.last().text, QStringLiteral("nota"));
}

TEST_F(CaptureControllerTest, EscapeAndRightPressCloseEverything) {
    struct Row {
        const char *name;
        std::function<void(CaptureControllerTest &)> act;
    };
    const Row rows[] = {
        {"Escape on the canvas",
         [](CaptureControllerTest &t) {
             QTest::keyClick(t.canvas(1), Qt::Key_Escape);
         }},
        {"Escape while typing",
         [](CaptureControllerTest &t) {
             drag(t.canvas(1), {100, 100}, {900, 700});
             t.controller->editor()->select(DrawingTool::text);
             QTest::mouseClick(t.canvas(1), Qt::LeftButton, {}, {300, 300});
             ASSERT_TRUE(t.canvas(1)->textField());
             QTest::keyClick(t.canvas(1)->textField(), Qt::Key_Escape);
         }},
        {"right press on the other screen",
         [](CaptureControllerTest &t) {
             QTest::mouseClick(t.canvas(0), Qt::RightButton, {}, {50, 50});
         }},
        {"right press on the toolbar",
         [](CaptureControllerTest &t) {
             drag(t.canvas(1), {100, 100}, {900, 700});
             ASSERT_TRUE(t.controller->toolbar()->isVisible());
             QTest::mouseClick(t.controller->toolbar(), Qt::RightButton, {}, {300, 60});
         }},
        {"the toolbar's cancel",
         [](CaptureControllerTest &t) {
             t.controller->editor()->cancel();
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        presentWithPointerOn(1);
        QPointer<OverlayWindow> first = controller->windows()[0];
        row.act(*this);
        EXPECT_FALSE(controller->isOpen());
        EXPECT_FALSE(controller->activeCanvas());
        EXPECT_FALSE(controller->editor());
        QTRY_VERIFY(!first); // the windows are gone, not just hidden
    }
}

// An alert or a file dialog over the capture gets its own Escape; the
// capture stays open behind it.
TEST_F(CaptureControllerTest, EscapeWhileAModalDialogIsUpIsPassedOn) {
    presentWithPointerOn(1);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(&dialog, Qt::RightButton, {}, {5, 5});
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(controller->isOpen());
}

TEST_F(CaptureControllerTest, ShowErrorHidesAndRestoreBringsBack) {
    presentWithPointerOn(1);
    drag(canvas(1), {100, 100}, {900, 700});
    controller->showError(QStringLiteral("Não foi possível finalizar"), QStringLiteral("motivo"));
    EXPECT_EQ(dialogs.alerts, QStringList{QStringLiteral("Não foi possível finalizar | motivo")});
    for (OverlayWindow *window : controller->windows())
        EXPECT_FALSE(window->isVisible());
    controller->restore();
    for (OverlayWindow *window : controller->windows())
        EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->activeCanvas(), canvas(1));
    EXPECT_TRUE(canvas(1)->hasSelection());
    QTRY_VERIFY(canvas(1)->hasFocus());
}

TEST_F(CaptureControllerTest, CloseGivesTheFocusBackToThePreviousWindow) {
    const std::unique_ptr<WindowFocus> focus = WindowFocus::create();
    QWidget other;
    other.setWindowTitle(QStringLiteral("outra aplicação"));
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(focus->activeWindow(), std::optional<WindowFocus::Handle>(other.winId()));

    presentWithPointerOn(0);
    QTRY_VERIFY(focus->activeWindow() != std::optional<WindowFocus::Handle>(other.winId()));
    controller->close();
    QTRY_COMPARE(focus->activeWindow(), std::optional<WindowFocus::Handle>(other.winId()));
    EXPECT_FALSE(QApplication::overrideCursor());
}

} // namespace
