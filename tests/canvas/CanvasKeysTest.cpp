/*
 * Checks what key presses do to the canvas: a table runs single keys against different states of
 * the area, and separate tests cover selecting the whole screen, switching tools, and undo and
 * redo. Some tests hand a key event straight to handleKey to see whether it was consumed; others
 * send it through QTest, so that delivery takes part too. Effects are read from the fixture's
 * records, the editor's tool and the canvas's history.
 */
#include "CanvasFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <ostream>

namespace {

// The state set up before the key arrives; dragging means the left button is still down.
enum class Area { none, dragging, selected };

// A row that leaves out the last fields expects the select tool to stay and nothing to be
// cancelled; an empty finish means that no export may be requested.
struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    Area area;
    bool consumed;
    std::optional<ExportDestination> finish; // what finish is called with, if at all
    DrawingTool toolAfter = DrawingTool::select;
    int cancels = 0;
};

void PrintTo(const KeyCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyTable : public CanvasFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, ConsumesAndActsAsTheTableSays) {
    const KeyCase &c = GetParam();
    editor.setDestination(ExportDestination::file);
    if (c.area == Area::selected) {
        selectArea(QPoint(100, 100), QPoint(500, 400));
    } else if (c.area == Area::dragging) {
        press(QPoint(100, 100));
        moveTo(QPoint(300, 300));
    }
    // Letter key codes equal the capitals' character codes, so QChar gives the letter directly.
    // Shift+H carries "h" here, and a letter with Ctrl carries no text.
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers,
                    c.key >= Qt::Key_A && c.key <= Qt::Key_Z && !(c.modifiers & Qt::ControlModifier)
                        ? QString(QChar(c.key)).toLower()
                        : QString());

    EXPECT_EQ(canvas->handleKey(&event), c.consumed);
    if (c.finish)
        EXPECT_EQ(finished, QList<ExportDestination>{*c.finish});
    else
        EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(editor.tool(), c.toolAfter);
    EXPECT_EQ(cancels, c.cancels);
    // Ends the press begun above, so that no button stays down after the test.
    if (c.area == Area::dragging)
        release(QPoint(300, 300));
}

using E = ExportDestination;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto shift = Qt::ShiftModifier;

// Without a finished area, Return is still consumed but exports nothing, while Ctrl+C, Ctrl+S and
// tool letters are not consumed. Shift or Alt does not stop a letter from picking its tool, but
// Ctrl does: Ctrl+R leaves the tool as it was.
INSTANTIATE_TEST_SUITE_P(
    Canvas, KeyTable,
    ::testing::Values(
        KeyCase{
            "escapeWithoutArea", Qt::Key_Escape, {}, Area::none, true, {}, DrawingTool::select, 1},
        KeyCase{"escapeWithArea",
                Qt::Key_Escape,
                shift,
                Area::selected,
                true,
                {},
                DrawingTool::select,
                1},
        KeyCase{"returnWithoutArea", Qt::Key_Return, {}, Area::none, true, {}},
        KeyCase{"returnWhileDragging", Qt::Key_Return, {}, Area::dragging, true, {}},
        KeyCase{"returnWithArea", Qt::Key_Return, {}, Area::selected, true, E::file},
        KeyCase{"shiftReturnAsks", Qt::Key_Return, shift, Area::selected, true, E::ask},
        KeyCase{"keypadEnter", Qt::Key_Enter, Qt::KeypadModifier, Area::selected, true, E::file},
        KeyCase{"ctrlReturn", Qt::Key_Return, ctrl, Area::selected, true, E::file},
        KeyCase{"copyWithArea", Qt::Key_C, ctrl, Area::selected, true, E::clipboard},
        KeyCase{"copyWithoutArea", Qt::Key_C, ctrl, Area::none, false, {}},
        KeyCase{"saveWithArea", Qt::Key_S, ctrl, Area::selected, true, E::file},
        KeyCase{"saveWhileDragging", Qt::Key_S, ctrl, Area::dragging, false, {}},
        KeyCase{"toolLetter", Qt::Key_R, {}, Area::selected, true, {}, DrawingTool::rectangle},
        KeyCase{
            "shiftedToolLetter", Qt::Key_H, shift, Area::selected, true, {}, DrawingTool::marker},
        KeyCase{"altToolLetter",
                Qt::Key_B,
                Qt::AltModifier,
                Area::selected,
                true,
                {},
                DrawingTool::redact},
        KeyCase{"toolLetterWithoutArea", Qt::Key_R, {}, Area::none, false, {}},
        KeyCase{"toolLetterWhileDragging", Qt::Key_O, {}, Area::dragging, false, {}},
        KeyCase{"ctrlToolLetter", Qt::Key_R, ctrl, Area::selected, false, {}},
        KeyCase{"letterOfNoTool", Qt::Key_X, {}, Area::selected, false, {}},
        KeyCase{"otherCtrlKey", Qt::Key_Q, ctrl, Area::selected, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Shift held along with Ctrl must not get in the way, and the area is measured in widget units,
// not image pixels.
TEST_F(CanvasFixture, CtrlAMakesTheWholeScreenTheArea) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(canvas->handleKey(&event));
    EXPECT_EQ(canvas->selection(), QRectF(QPointF(0, 0), QSizeF(canvas->size())));
    EXPECT_TRUE(edit().hasSelection());
}

TEST_F(CanvasFixture, ToolKeySelectsThroughTheEditorCallbacks) {
    selectArea(QPoint(100, 100), QPoint(500, 400));
    QList<QString> calls;
    // The tool is read inside each handler, which tests the moment as well as the order: the first
    // signal must still see select, the second already number.
    QObject::connect(&editor, &EditorState::toolWillChange,
                     [&] { calls << QStringLiteral("will ") + rawValue(editor.tool()); });
    QObject::connect(&editor, &EditorState::toolDidChange,
                     [&] { calls << QStringLiteral("did ") + rawValue(editor.tool()); });
    QTest::keyClick(canvas, Qt::Key_N);
    EXPECT_EQ(calls, (QList<QString>{QStringLiteral("will select"), QStringLiteral("did number")}));
}

class UndoKeys : public CanvasFixture {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an area and one drawn
    // rectangle. The tool is set after selectArea because that call switches to select.
    UndoKeys() {
        selectArea(QPoint(100, 100), QPoint(800, 600));
        editor.setTool(DrawingTool::rectangle);
        drag(QPoint(200, 200), QPoint(300, 300));
    }
    bool key(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return canvas->handleKey(&event);
    }
};

TEST_F(UndoKeys, CtrlZUndoesAndCtrlShiftZRedoes) {
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(canvas->history().annotations.isEmpty());
    EXPECT_EQ(canvas->history().undone.size(), 1);
    EXPECT_FALSE(edit().canUndo());
    EXPECT_TRUE(edit().canRedo());
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_TRUE(edit().canUndo());
    EXPECT_FALSE(edit().canRedo());
}

TEST_F(UndoKeys, CtrlZFirstTurnsTheOpenTextIntoAMark) {
    editor.setTool(DrawingTool::text);
    press(QPoint(400, 400));
    release(QPoint(400, 400));
    ASSERT_NE(canvas->textField(), nullptr);
    canvas->textField()->setText(QStringLiteral("nota"));
    canvas->setFocus(); // the entry is open but no longer has the keyboard

    QTest::keyClick(handle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas->textField(), nullptr);
    // The text became a mark first and was then undone alone: the history went from the rectangle
    // to rectangle plus text and back, with the text waiting for redo.
    ASSERT_EQ(canvas->history().undone.size(), 1);
    EXPECT_EQ(canvas->history().undone.first().text, QStringLiteral("nota"));
    EXPECT_EQ(canvas->history().annotations.size(), 1);

    QTest::keyClick(handle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(canvas->history().annotations.size(), 2);
    EXPECT_EQ(canvas->history().annotations.last().text, QStringLiteral("nota"));
}

TEST_F(UndoKeys, UndoWithNothingLeftStillPublishes) {
    // Takes the rectangle away before the spies listen, so the next undo has nothing left to do.
    canvas->undo();
    QSignalSpy undo(&edit(), &ScreenEdit::canUndoChanged);
    QSignalSpy redo(&edit(), &ScreenEdit::canRedoChanged);
    canvas->undo();
    EXPECT_EQ(canvas->history().undone.size(), 1);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(redo.count(), 1);
    canvas->redo();
    canvas->redo();
    EXPECT_EQ(canvas->history().annotations.size(), 1);
    // One signal each from the empty undo, the redo that restores the rectangle and the redo with
    // nothing left.
    EXPECT_EQ(undo.count(), 3);
}

} // namespace
