/*
 * Tests ScreenEdit, which holds the marks, the selection and the pending mark of one captured
 * image. Each test drives it through its setters and commands and compares both the state
 * afterwards and the signals caught by spies. A store notifies even when it changes nothing, so
 * the expected signal counts equal the number of calls and not of changes.
 */
#include "ScreenEdit.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A red rectangle placed by one number: mark(10) runs from (10, 10) to (50, 40). Equal numbers
// give equal marks, so a test can build one again to compare.
Annotation mark(double x) {
    return Annotation(DrawingTool::rectangle, {QPointF(x, x), QPointF(x + 40, x + 30)}, Qt::red, 3);
}

// What a spy on a bool signal last received.
bool last(const QSignalSpy &spy) {
    return spy.last().first().toBool();
}

TEST(ScreenEdit, UndoAndRedoFollowTheHistory) {
    ScreenEdit edit(QSize(800, 600));
    QSignalSpy undo(&edit, &ScreenEdit::canUndoChanged);
    QSignalSpy redo(&edit, &ScreenEdit::canRedoChanged);
    QSignalSpy marks(&edit, &ScreenEdit::marksChanged);
    // The steps act on one edit, so each row builds on those above it and their order cannot
    // change.
    const struct {
        const char *step;
        void (*act)(ScreenEdit &);
        qsizetype marks;
        bool canUndo;
        bool canRedo;
    } steps[] = {
        {"first mark", [](ScreenEdit &e) { e.append(mark(10)); }, 1, true, false},
        {"second mark", [](ScreenEdit &e) { e.append(mark(20)); }, 2, true, false},
        {"undo", [](ScreenEdit &e) { e.undo(); }, 1, true, true},
        {"undo the last", [](ScreenEdit &e) { e.undo(); }, 0, false, true},
        {"undo with nothing left", [](ScreenEdit &e) { e.undo(); }, 0, false, true},
        {"redo", [](ScreenEdit &e) { e.redo(); }, 1, true, true},
        {"a new mark drops the redo", [](ScreenEdit &e) { e.append(mark(30)); }, 2, true, false},
    };
    int stores = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act(edit);
        ++stores;
        EXPECT_EQ(edit.history().annotations.size(), step.marks);
        EXPECT_EQ(edit.canUndo(), step.canUndo);
        EXPECT_EQ(edit.canRedo(), step.canRedo);
        // Each store tells, also when nothing changed, with the value after it.
        ASSERT_EQ(undo.count(), stores);
        ASSERT_EQ(redo.count(), stores);
        EXPECT_EQ(marks.count(), stores);
        EXPECT_EQ(last(undo), step.canUndo);
        EXPECT_EQ(last(redo), step.canRedo);
    }
    // Both marks were undone and only mark(10) redone; adding mark(30) then dropped mark(20) for
    // good.
    EXPECT_EQ(edit.history().annotations, (QList<Annotation>{mark(10), mark(30)}));
}

TEST(ScreenEdit, SelectionTellsWhetherItIsTheCapturesAndItsPixels) {
    // A 1440 x 900 point view over a 2880 x 1800 pixel image.
    const struct {
        const char *name;
        std::optional<QRectF> selection;
        bool selectingArea;
        bool hasSelection;
        QString dimensions;
    } rows[] = {
        {"none: the whole image", std::nullopt, false, false, QStringLiteral("2880 × 1800 px")},
        {"none while a drag starts", std::nullopt, true, false, QStringLiteral("2880 × 1800 px")},
        {"being dragged out", QRectF(10, 10, 100, 50), true, false, QStringLiteral("200 × 100 px")},
        {"dragged out", QRectF(10, 10, 100, 50), false, true, QStringLiteral("200 × 100 px")},
        {"reaching past the view", QRectF(1400, 0, 100, 900), false, true,
         QStringLiteral("80 × 1800 px")},
    };
    ScreenEdit edit(QSize(2880, 1800));
    // Two pixels to a point in each direction, so 100 × 50 points count as 200 × 100 px. The area
    // from 1400 to 1500 is cut at the view's edge, 1440, which leaves 40 points or 80 px. Set
    // before the spies exist, so that they count the rows alone.
    edit.setViewSize(QSizeF(1440, 900));
    QSignalSpy has(&edit, &ScreenEdit::hasSelectionChanged);
    QSignalSpy dimensions(&edit, &ScreenEdit::dimensionsChanged);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        edit.setSelection(row.selection, row.selectingArea);
        EXPECT_EQ(edit.selection(), row.selection);
        EXPECT_EQ(edit.selectingArea(), row.selectingArea);
        // An area counts as the capture's selection only once the drag is over; until then its
        // dimensions are shown but this stays false.
        EXPECT_EQ(edit.hasSelection(), row.hasSelection);
        EXPECT_EQ(edit.dimensions(), row.dimensions);
        EXPECT_EQ(last(has), row.hasSelection);
        EXPECT_EQ(dimensions.last().first().toString(), row.dimensions);
    }
    EXPECT_EQ(has.count(), std::size(rows));
    EXPECT_EQ(dimensions.count(), std::size(rows));

    // The same area on a view of the image's own size counts half the pixels.
    edit.setViewSize(QSizeF(2880, 1800));
    // The selection of the last row is still in place. At one pixel to a point its height falls
    // from 1800 to 900, while its width rises from 80 to 100 because the wider view no longer cuts
    // it.
    EXPECT_EQ(dimensions.last().first().toString(), QStringLiteral("100 × 900 px"));
}

TEST(ScreenEdit, EveryStoreNotifiesEvenWhenEqual) {
    ScreenEdit edit(QSize(640, 480));
    QSignalSpy any(&edit, &ScreenEdit::changed);
    QSignalSpy selection(&edit, &ScreenEdit::selectionChanged);
    QSignalSpy has(&edit, &ScreenEdit::hasSelectionChanged);
    QSignalSpy pending(&edit, &ScreenEdit::pendingChanged);
    QSignalSpy undo(&edit, &ScreenEdit::canUndoChanged);
    edit.setSelection(std::nullopt, false);
    edit.setSelection(std::nullopt, false);
    edit.setPending(std::nullopt);
    edit.setViewSize(edit.viewSize());
    // There is nothing to redo, yet the call counts as a store of the history and tells canUndo
    // again.
    edit.redo();
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(has.count(), 2);
    EXPECT_EQ(pending.count(), 1);
    EXPECT_EQ(undo.count(), 1);
    // Two selections, one pending mark, one view size and one redo.
    EXPECT_EQ(any.count(), 5);
}

TEST(ScreenEdit, PendingMarkIsKeptApartFromTheHistory) {
    ScreenEdit edit(QSize(640, 480));
    QSignalSpy marks(&edit, &ScreenEdit::marksChanged);
    // A pending mark must not make undo available or announce new marks, and clearing it leaves no
    // trace in the history.
    edit.setPending(mark(5));
    ASSERT_TRUE(edit.pending().has_value());
    EXPECT_EQ(*edit.pending(), mark(5));
    EXPECT_FALSE(edit.canUndo());
    EXPECT_EQ(marks.count(), 0);
    edit.setPending(std::nullopt);
    EXPECT_FALSE(edit.pending().has_value());
    EXPECT_TRUE(edit.history().annotations.isEmpty());
}

} // namespace
