/*
 * Covers what the canvas reports about itself rather than what it draws: the size read-out, undo
 * and redo availability, the accessible label and the cursor shape. The read-out tests use a
 * canvas of their own whose image has two pixels per point, so that points and image pixels cannot
 * be mixed up unnoticed. The others use the common fixture and compare the published state before
 * and after an action.
 */
#include "CanvasFixture.h"

#include <QAccessible>
#include <QCursor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// A 1440 x 900 point canvas over a 2880 x 1800 pixel image, in a window of its own.
class DoubleImage : public ::testing::Test {
protected:
    DoubleImage()
        : settings(folder.filePath(QStringLiteral("settings.ini"))), editor(settings),
          screen(frozenImage().size()), canvas(frozenImage(), editor, screen) {
        canvas.resize(1440, 900);
        canvas.move(0, 0);
        canvas.show();
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        canvas.refresh();
    }
    // Static because the initialiser list calls it before the members exist: once for the size
    // given to screen, once for the canvas's image.
    static QImage frozenImage() {
        QImage image(2880, 1800, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 120));
        return image;
    }
    void moveTo(QPoint at) {
        QTest::mouseEvent(QTest::MouseMove, canvas.windowHandle(), Qt::NoButton, {}, at);
    }
    ScreenEdit &edit() { return screen; }

    // Members are built in this order and destroyed in reverse. Each one is used to construct a
    // later one, so moving a line would pass on an object that does not exist yet.
    QTemporaryDir folder;
    CaptureSettings settings;
    EditorState editor;
    ScreenEdit screen;
    CanvasView canvas;
};

TEST_F(DoubleImage, ReadOutCountsImagePixels) {
    // Without an area the read-out gives the size of the whole image.
    EXPECT_EQ(edit().dimensions(), QStringLiteral("2880 × 1800 px"));
    QWindow *window = canvas.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    // The spy starts after the press, so it counts the two moves below and nothing before them.
    QSignalSpy readOut(&edit(), &ScreenEdit::dimensionsChanged);
    moveTo(QPoint(60, 40));
    // 50 by 30 points at two pixels per point. The read-out follows the drag while hasSelection()
    // stays false until the release.
    EXPECT_EQ(edit().dimensions(), QStringLiteral("100 × 60 px"));
    EXPECT_FALSE(edit().hasSelection());
    moveTo(QPoint(110, 60));
    EXPECT_EQ(readOut.count(), 2);
    EXPECT_FALSE(edit().hasSelection());
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(110, 60));
    EXPECT_EQ(canvas.selection(), QRectF(10, 10, 100, 50));
    EXPECT_EQ(edit().dimensions(), QStringLiteral("200 × 100 px"));
    EXPECT_TRUE(edit().hasSelection());
}

TEST_F(DoubleImage, TinyReleaseReturnsToTheFullSize) {
    QWindow *window = canvas.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    moveTo(QPoint(12, 300));
    // The area is 4 image pixels wide but only 2 points, and the release below refuses it: the
    // smallest side is measured in points.
    EXPECT_EQ(edit().dimensions(), QStringLiteral("4 × 580 px"));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(12, 300));
    EXPECT_FALSE(canvas.selection().has_value());
    EXPECT_FALSE(edit().hasSelection());
    EXPECT_EQ(edit().dimensions(), QStringLiteral("2880 × 1800 px"));
}

// A single mark is enough to test both ends: undoing it empties the undo side and fills the redo
// side.
TEST_F(CanvasFixture, UndoOfTheLastMarkPublishesUndoAndRedo) {
    selectArea(QPoint(100, 100), QPoint(500, 400));
    editor.setTool(DrawingTool::line);
    drag(QPoint(150, 150), QPoint(250, 250));
    EXPECT_TRUE(edit().canUndo());
    EXPECT_FALSE(edit().canRedo());
    canvas->undo();
    EXPECT_FALSE(edit().canUndo());
    EXPECT_TRUE(edit().canRedo());
}

TEST_F(CanvasFixture, AccessibleLabelDescribesTheNextStep) {
    const QString selecting = QStringLiteral("Selecionar área. Arraste na tela. Esc ou botão "
                                             "direito cancela. Ctrl+A seleciona a tela inteira.");
    const QString selected = QStringLiteral("Captura selecionada. Use as ferramentas para anotar. "
                                            "Enter finaliza; Esc ou botão direito cancela.");
    EXPECT_EQ(canvas->accessibleName(), selecting);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Grouping);
    // Assistive tools read the name through this interface, so it must give the same text as the
    // widget's property.
    EXPECT_EQ(access->text(QAccessible::Name), selecting);

    press(QPoint(100, 100));
    moveTo(QPoint(300, 300));
    // The label changes when the area is released, not while it is still being dragged.
    EXPECT_EQ(canvas->accessibleName(), selecting);
    release(QPoint(300, 300));
    EXPECT_EQ(canvas->accessibleName(), selected);
    EXPECT_EQ(access->text(QAccessible::Name), selected);
}

class Cursors : public CanvasFixture {
protected:
    Qt::CursorShape shapeAt(QPoint at) {
        // showCursor() takes no position, so the pointer itself has to be moved there first.
        QCursor::setPos(canvas->mapToGlobal(at));
        canvas->showCursor();
        return canvas->cursor().shape();
    }
};

TEST_F(Cursors, CrosshairCaretOrArrowByPlace) {
    EXPECT_EQ(shapeAt(QPoint(300, 300)), Qt::CrossCursor);
    editor.setTool(DrawingTool::text);
    // The text tool shows the caret only once an area is selected.
    EXPECT_EQ(shapeAt(QPoint(300, 300)), Qt::CrossCursor);
    selectArea(QPoint(100, 100), QPoint(800, 600));
    // Dragging the first area turns the tool to select, so the text tool is set again.
    editor.setTool(DrawingTool::text);
    EXPECT_EQ(shapeAt(QPoint(300, 300)), Qt::IBeamCursor);

    // A visible child standing in for the toolbar gets the arrow; a hidden one does not.
    QWidget toolbar(canvas);
    toolbar.setGeometry(400, 20, 300, 40);
    toolbar.show();
    EXPECT_EQ(shapeAt(QPoint(450, 30)), Qt::ArrowCursor);
    toolbar.hide();
    // The point lies above the area, which starts at y = 100, yet the caret shows: an area has to
    // exist, but the pointer need not be inside it.
    EXPECT_EQ(shapeAt(QPoint(450, 30)), Qt::IBeamCursor);
}

TEST_F(Cursors, ArrowOverTheOpenTextField) {
    selectArea(QPoint(100, 100), QPoint(800, 600));
    editor.setTool(DrawingTool::text);
    press(QPoint(300, 300));
    release(QPoint(300, 300));
    ASSERT_NE(canvas->textField(), nullptr);
    // The field opened at (300, 300) and covers this point; (300, 500) below is clear of it and
    // shows the caret again.
    EXPECT_EQ(shapeAt(QPoint(320, 310)), Qt::ArrowCursor);
    EXPECT_EQ(canvas->textField()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(QPoint(300, 500)), Qt::IBeamCursor);
}

TEST_F(Cursors, PointerMovesPickTheShape) {
    selectArea(QPoint(100, 100), QPoint(800, 600));
    editor.setTool(DrawingTool::text);
    QCursor::setPos(canvas->mapToGlobal(QPoint(200, 200)));
    // Here showCursor() is not called: the move event alone must update the shape, first to the
    // caret and then to the crosshair for the arrow tool.
    QTest::mouseMove(handle(), QPoint(210, 210));
    EXPECT_EQ(canvas->cursor().shape(), Qt::IBeamCursor);
    editor.setTool(DrawingTool::arrow);
    QTest::mouseMove(handle(), QPoint(220, 220));
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
}

} // namespace
