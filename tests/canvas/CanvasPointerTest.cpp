/*
 * Follows pointer input through the canvas: a drag becomes either an area or a mark, depending on
 * whether an area exists and which tool the editor holds. Two parameterised suites run tables of
 * drags, one for the resulting area and one for the points each tool records; the single tests
 * cover clicks, badge numbers, cancelling and full screen in the middle of a drag. A press without
 * an area switches the editor to the select tool, so tests that draw first select an area and then
 * set their tool. Results are read from the canvas's selection, pending mark and history.
 */
#include "CanvasFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <optional>
#include <ostream>

namespace {

using Place = QPoint (*)(QSize canvas);
using Area = std::optional<QRectF> (*)(QSize canvas);

// One drag and the area it should leave. The places are functions of the canvas size because that
// is known only once the window exists; the lambdas below capture nothing, so they convert to
// plain function pointers.
struct SelectionCase {
    const char *name;
    Place from;
    Place to;
    Qt::KeyboardModifiers modifiers;
    Area expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectionCase; failures then show the case's name instead of its raw bytes.
void PrintTo(const SelectionCase &c, std::ostream *out) {
    *out << c.name;
}

class SelectionDrag : public CanvasFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionDrag, LeavesTheNormalisedAreaInsideTheScreen) {
    const SelectionCase &c = GetParam();
    const QSize size = canvas->size();
    drag(c.from(size), c.to(size), c.modifiers);

    // Both sides are optionals, so a refused area must be empty, not a rectangle of zero size.
    EXPECT_EQ(canvas->selection(), c.expected(size));
    EXPECT_EQ(canvas->hasSelection(), c.expected(size).has_value());
    // The screen's edit state is published separately from the canvas, and the two must agree.
    EXPECT_EQ(edit().hasSelection(), c.expected(size).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, SelectionDrag,
    ::testing::Values(SelectionCase{"downRight",
                                    [](QSize) { return QPoint(100, 100); },
                                    [](QSize) { return QPoint(250, 180); },
                                    {},
                                    [](QSize) {
                                        // The size is the plain difference of the corners: 250 -
                                        // 100 = 150 and 180 - 100 = 80, without an extra point for
                                        // the last pixel.
                                        return std::optional(QRectF(100, 100, 150, 80));
                                    }},
                      SelectionCase{"upLeft",
                                    [](QSize) { return QPoint(250, 180); },
                                    [](QSize) { return QPoint(100, 100); },
                                    {},
                                    [](QSize) {
                                        // The same corners dragged backwards give the same
                                        // rectangle, never a negative width or height.
                                        return std::optional(QRectF(100, 100, 150, 80));
                                    }},
                      SelectionCase{"shiftSquare", [](QSize) { return QPoint(100, 100); },
                                    [](QSize) { return QPoint(160, 130); }, Qt::ShiftModifier,
                                    [](QSize) {
                                        // Shift takes the longer side for both: the drag is 60 by
                                        // 30, so the square is 60.
                                        return std::optional(QRectF(100, 100, 60, 60));
                                    }},
                      SelectionCase{"shiftSquareUpLeft", [](QSize) { return QPoint(300, 300); },
                                    [](QSize) { return QPoint(290, 200); }, Qt::ShiftModifier,
                                    [](QSize) {
                                        // The drag is 10 left and 100 up. The square takes the 100
                                        // and keeps the direction, so it grows from (300, 300) to
                                        // (200, 200).
                                        return std::optional(QRectF(200, 200, 100, 100));
                                    }},
                      // 10 points of room to the right: the square stops at the screen's edge.
                      SelectionCase{
                          "shiftAtRightEdge", [](QSize s) { return QPoint(s.width() - 10, 100); },
                          [](QSize s) { return QPoint(s.width() + 40, 150); }, Qt::ShiftModifier,
                          [](QSize s) {
                              return std::optional(QRectF(s.width() - 10, 100, 10, 10));
                          }},
                      SelectionCase{"shiftAtLeftEdge", [](QSize) { return QPoint(30, 200); },
                                    [](QSize) { return QPoint(-50, 100); }, Qt::ShiftModifier,
                                    [](QSize) {
                                        // The drag asks for a side of 100 but has 30 points of
                                        // room on the left. Both sides shrink to 30, so the top is
                                        // 200 - 30 = 170; clipping the width alone would break the
                                        // square.
                                        return std::optional(QRectF(0, 170, 30, 30));
                                    }},
                      SelectionCase{"pastBottomEdge",
                                    [](QSize s) { return QPoint(100, s.height() - 50); },
                                    [](QSize s) { return QPoint(200, s.height() + 100); },
                                    {},
                                    [](QSize s) {
                                        // Without Shift each side is clipped by itself: the width
                                        // stays 100 and the height is cut from 150 to 50.
                                        return std::optional(QRectF(100, s.height() - 50, 100, 50));
                                    }},
                      SelectionCase{"pastTopLeftCorner",
                                    [](QSize) { return QPoint(40, 30); },
                                    [](QSize) { return QPoint(-20, -20); },
                                    {},
                                    [](QSize) {
                                        return std::optional(QRectF(0, 0, 40, 30));
                                    }},
                      SelectionCase{"twoPointsWide",
                                    [](QSize) { return QPoint(100, 100); },
                                    [](QSize) { return QPoint(102, 150); },
                                    {},
                                    [](QSize) {
                                        // A width of 2 is refused although the height is 50, so
                                        // one short side is enough to drop the area.
                                        return std::optional<QRectF>();
                                    }},
                      SelectionCase{"threeByThree",
                                    [](QSize) { return QPoint(100, 100); },
                                    [](QSize) { return QPoint(103, 103); },
                                    {},
                                    [](QSize) {
                                        // Three points each way is accepted; with the case above,
                                        // this fixes the smallest side.
                                        return std::optional(QRectF(100, 100, 3, 3));
                                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasFixture, PressWithoutAreaStartsOneWhateverTheTool) {
    editor.setTool(DrawingTool::rectangle);
    press(QPoint(50, 60));
    // The press itself changes the tool, before any motion, so the drag that follows cannot draw a
    // rectangle.
    EXPECT_EQ(editor.tool(), DrawingTool::select);
    moveTo(QPoint(150, 160));
    EXPECT_FALSE(canvas->hasSelection()); // still being dragged
    release(QPoint(150, 160));
    EXPECT_EQ(canvas->selection(), QRectF(50, 60, 100, 100));
    // The drag was spent on the area and must not leave a mark as well.
    EXPECT_TRUE(canvas->history().annotations.isEmpty());
}

TEST_F(CanvasFixture, ClickWithSelectToolDropsTheAreaButKeepsTheMarks) {
    selectArea(QPoint(100, 100), QPoint(400, 300));
    editor.setTool(DrawingTool::rectangle);
    drag(QPoint(150, 150), QPoint(200, 200));
    editor.setTool(DrawingTool::select);
    // Press and release at one point make an area of no size, which replaces the old one with
    // none.
    press(QPoint(250, 250));
    release(QPoint(250, 250));
    EXPECT_FALSE(canvas->selection().has_value());
    EXPECT_EQ(canvas->history().annotations.size(), 1);
}

// What each drawing tool records for one drag from (300, 300) over (340, 330) to (400, 380).
struct ToolCase {
    DrawingTool tool;
    Qt::KeyboardModifiers modifiers;
    QList<QPointF> points;
};

// The modifier is printed too, because rectangle and ellipse each appear twice in the table.
void PrintTo(const ToolCase &c, std::ostream *out) {
    *out << rawValue(c.tool).toStdString() << (c.modifiers ? " with Shift" : "");
}

class ToolDrag : public CanvasFixture, public ::testing::WithParamInterface<ToolCase> {};

// The same three-point drag runs for each tool. It must stay pending until the release, then
// become a single mark that carries the colour and width set beforehand.
TEST_P(ToolDrag, RecordsOneMarkWithTheEditorsSettings) {
    const ToolCase &c = GetParam();
    // The area comes before the tool: without one, the press below would start an area and reset
    // the tool to select.
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(c.tool);
    editor.setColor(QColor(10, 200, 30));
    editor.setWidth(6);
    press(QPoint(300, 300), c.modifiers);
    moveTo(QPoint(340, 330), c.modifiers);
    ASSERT_TRUE(canvas->pending().has_value());
    moveTo(QPoint(400, 380), c.modifiers);
    release(QPoint(400, 380), c.modifiers);

    EXPECT_FALSE(canvas->pending().has_value());
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first(),
              Annotation(c.tool, c.points, QColor(10, 200, 30), 6));
    // Drawing inside the area must not move or resize it.
    EXPECT_EQ(canvas->selection(), QRectF(100, 100, 600, 500));
}

// Shapes keep where the drag began and where it ended; the middle position is overwritten by the
// next move.
const QList<QPointF> twoPoints = {QPointF(300, 300), QPointF(400, 380)};
// Freehand tools keep each position once. The release at (400, 380) repeats the last move and adds
// no fourth point.
const QList<QPointF> everyPoint = {QPointF(300, 300), QPointF(340, 330), QPointF(400, 380)};
// The drag is 100 by 80; Shift stretches the shorter side to 100, so the end moves from (400, 380)
// to (400, 400).
const QList<QPointF> squareEnd = {QPointF(300, 300), QPointF(400, 400)};

// Shift squares the rectangle and the ellipse. Arrow, line, pen and redact are run with Shift held
// to show that it leaves their points alone.
INSTANTIATE_TEST_SUITE_P(
    Canvas, ToolDrag,
    ::testing::Values(ToolCase{DrawingTool::rectangle, {}, twoPoints},
                      ToolCase{DrawingTool::rectangle, Qt::ShiftModifier, squareEnd},
                      ToolCase{DrawingTool::ellipse, {}, twoPoints},
                      ToolCase{DrawingTool::ellipse, Qt::ShiftModifier, squareEnd},
                      ToolCase{DrawingTool::arrow, Qt::ShiftModifier, twoPoints},
                      ToolCase{DrawingTool::line, Qt::ShiftModifier, twoPoints},
                      ToolCase{DrawingTool::pen, Qt::ShiftModifier, everyPoint},
                      ToolCase{DrawingTool::marker, {}, everyPoint},
                      ToolCase{DrawingTool::redact, Qt::ShiftModifier, twoPoints}),
    [](const auto &info) {
        // Test names must be unique within the suite, so the suffix keeps the Shift cases apart
        // from the plain ones.
        return rawValue(info.param.tool).toStdString() + (info.param.modifiers ? "WithShift" : "");
    });

TEST_F(CanvasFixture, PendingShapeHasTwoPointsAndPenOneMorePerDragEvent) {
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(DrawingTool::rectangle);
    press(QPoint(200, 200));
    for (int step = 1; step <= 4; ++step) {
        moveTo(QPoint(200 + 10 * step, 210));
        // Each move replaces the end point, so the count stays at two however long the drag is.
        EXPECT_EQ(canvas->pending()->points.size(), 2);
    }
    release(QPoint(240, 210));

    editor.setTool(DrawingTool::pen);
    press(QPoint(200, 200));
    for (int step = 1; step <= 4; ++step) {
        moveTo(QPoint(200 + 10 * step, 210));
        // The press gives the first point and each move adds one: after the fourth step there are
        // five.
        EXPECT_EQ(canvas->pending()->points.size(), 1 + step);
    }
    release(QPoint(240, 210));
}

TEST_F(CanvasFixture, ClickWithoutMotionKeepsThePressPointAlone) {
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(DrawingTool::rectangle);
    press(QPoint(222, 333));
    release(QPoint(222, 333));
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    // A click is kept as a mark with one point, so code that reads annotations cannot count on a
    // second one, even for a rectangle.
    EXPECT_EQ(canvas->history().annotations.first().points, QList<QPointF>{QPointF(222, 333)});
}

// The number follows from the badges still in the history: after the undo two remain, so the next
// is 3 again. With the rectangle the history holds four marks but three badges, so the next is 4,
// not 5.
TEST_F(CanvasFixture, BadgesCountOnAndReuseTheNumberFreedByUndo) {
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(DrawingTool::number);
    // The click leaves a finished mark at once; its number is stored as the mark's text.
    auto click = [&](QPoint at) {
        press(at);
        release(at);
        return canvas->history().annotations.last().text;
    };
    EXPECT_EQ(click(QPoint(200, 200)), QStringLiteral("1"));
    EXPECT_EQ(click(QPoint(250, 200)), QStringLiteral("2"));
    EXPECT_EQ(click(QPoint(300, 200)), QStringLiteral("3"));
    canvas->undo();
    EXPECT_EQ(click(QPoint(350, 200)), QStringLiteral("3"));
    // Other marks do not count.
    editor.setTool(DrawingTool::rectangle);
    drag(QPoint(400, 400), QPoint(450, 450));
    editor.setTool(DrawingTool::number);
    EXPECT_EQ(click(QPoint(400, 200)), QStringLiteral("4"));
    const Annotation badge = canvas->history().annotations.last();
    EXPECT_EQ(badge.tool, DrawingTool::number);
    EXPECT_EQ(badge.points, QList<QPointF>{QPointF(400, 200)});
}

TEST_F(CanvasFixture, EachScreenNumbersItsOwnBadges) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The test needs two screens from the platform it runs on and stops here without them, before
    // screens[1] is read.
    ASSERT_GE(screens.size(), 2);
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(DrawingTool::number);
    press(QPoint(200, 200));
    release(QPoint(200, 200));
    press(QPoint(300, 200));
    release(QPoint(300, 200));

    auto other = openWindow(screens[1]);
    // The fixture's press and release act on its own window, so events for the second one are sent
    // to its handle directly.
    QWindow *otherHandle = other->windowHandle();
    QTest::mousePress(otherHandle, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, otherHandle, Qt::NoButton, {}, QPoint(500, 500));
    QTest::mouseRelease(otherHandle, Qt::LeftButton, {}, QPoint(500, 500));
    // The second window has no area at first, so its drag turned the editor to select; the number
    // tool has to be set again.
    editor.setTool(DrawingTool::number);
    QTest::mouseClick(otherHandle, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_EQ(other->canvas()->history().annotations.size(), 1);
    EXPECT_EQ(other->canvas()->history().annotations.first().text, QStringLiteral("1"));
    // The first screen keeps its two badges, and they had no influence on the 1 given above.
    EXPECT_EQ(canvas->history().annotations.size(), 2);
}

TEST_F(CanvasFixture, PressCallsActivateAndRightPressCancels) {
    int activations = 0;
    QObject::connect(canvas, &CanvasView::activated, [&] { ++activations; });
    press(QPoint(100, 100));
    release(QPoint(100, 100));
    // The count is one after a whole click, so the release does not signal a second time.
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(cancels, 0);
    QTest::mouseClick(handle(), Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_EQ(cancels, 1);
    // A right press cancels without also counting as an activation.
    EXPECT_EQ(activations, 1);
}

TEST_F(CanvasFixture, FullScreenDuringAShapeDragFreezesTheShape) {
    selectArea(QPoint(100, 100), QPoint(700, 600));
    editor.setTool(DrawingTool::rectangle);
    press(QPoint(200, 200));
    moveTo(QPoint(260, 240));
    // Taking the full screen ends the drag in progress: the rectangle is kept as it stands, from
    // (200, 200) to (260, 240).
    canvas->selectFullScreen();
    EXPECT_EQ(canvas->selection(), QRectF(QPointF(0, 0), QSizeF(canvas->size())));
    // The button is still down, but these events belong to no drag any more; they must neither
    // stretch the kept mark nor add another.
    moveTo(QPoint(500, 500));
    release(QPoint(500, 500));
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first().points,
              (QList<QPointF>{QPointF(200, 200), QPointF(260, 240)}));
}

} // namespace
