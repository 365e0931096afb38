/*
 * Checks undo and redo as moves between two lists: undo takes the last annotation and puts it at
 * the end of undone, and redo brings it back from there. Appending clears undone, so a new mark
 * ends the chance to redo.
 */
#include "EditHistory.h"

#include <gtest/gtest.h>

namespace {

// The marks differ only in their point, which is enough for the list comparisons to tell them
// apart.
Annotation mark(double x) {
    return Annotation(DrawingTool::pen, {QPointF(x, x)}, Qt::red, 2);
}

const Annotation A = mark(1);
const Annotation B = mark(2);
const Annotation C = mark(3);

TEST(EditHistory, UndoAndRedoOnNothingChangeNothing) {
    EditHistory history;
    history.undo();
    history.redo();
    EXPECT_TRUE(history.annotations.isEmpty());
    EXPECT_TRUE(history.undone.isEmpty());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    history.append(A);
    history.redo();
    EXPECT_EQ(history.annotations, QList<Annotation>{A});
}

TEST(EditHistory, AppendAfterUndoDropsTheRedoList) {
    EditHistory history;
    history.append(A);
    history.append(B);
    history.undo();
    EXPECT_EQ(history.annotations, QList<Annotation>{A});
    EXPECT_EQ(history.undone, QList<Annotation>{B});
    EXPECT_TRUE(history.canUndo());
    EXPECT_TRUE(history.canRedo());

    history.append(C);
    EXPECT_EQ(history.annotations, (QList<Annotation>{A, C}));
    EXPECT_TRUE(history.undone.isEmpty());
    EXPECT_FALSE(history.canRedo());
}

TEST(EditHistory, RedoTakesTheMostRecentlyUndoneFirst) {
    EditHistory history;
    history.append(A);
    history.append(B);
    history.append(C);
    history.undo();
    history.undo();
    history.undo();
    EXPECT_FALSE(history.canUndo());
    history.redo();
    EXPECT_EQ(history.annotations, QList<Annotation>{A});
    // Three undos left C, B, A in undone; redo took A from the end.
    EXPECT_EQ(history.undone, (QList<Annotation>{C, B}));
}

} // namespace
