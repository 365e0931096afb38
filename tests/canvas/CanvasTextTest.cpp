/*
 * Follows a text annotation from the click that opens a line edit on the canvas to the mark it
 * leaves in the history. Each test starts with an area selected and opens the field through the
 * text tool. The entry then ends by Return or Enter, by Escape, by a press elsewhere or by
 * commitText(), and the tests check which of these add a mark and where the focus goes.
 */
#include "CanvasFixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>

#include <ostream>

namespace {

class TextEntry : public CanvasFixture {
protected:
    // Without an area the first press would start one instead of opening a field.
    TextEntry() { selectArea(QPoint(100, 100), QPoint(900, 700)); }

    // Gives the field the click opened, or null if there is none; the canvas owns it, so callers
    // must not delete it.
    QLineEdit *open(QPoint at) {
        editor.setTool(DrawingTool::text);
        press(at);
        release(at);
        return canvas->textField();
    }
};

TEST_F(TextEntry, OpensAFocusedFieldWithThePlaceholder) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->parentWidget(), canvas);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Digite aqui…"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Texto da anotação"));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->pos(), QPoint(300, 200));
    // Opening a field adds nothing to the history; a mark appears when the text is committed.
    EXPECT_TRUE(canvas->history().annotations.isEmpty());
}

struct FieldCase {
    double width;
    int fromRightEdge; // 0: at x 300
    QSize size;
    int fontPixels;
};

void PrintTo(const FieldCase &c, std::ostream *out) {
    *out << "width " << c.width << ", " << c.fromRightEdge << " from the right edge";
}

class TextFieldSize : public TextEntry, public ::testing::WithParamInterface<FieldCase> {};

// The font is 6 pixels per unit of width but at least 18, and the field is 20 higher: width 6
// gives 36 and 56, while width 2 would give 12 and is raised to 18.
TEST_P(TextFieldSize, FollowsTheEditorWidth) {
    const FieldCase &c = GetParam();
    editor.setWidth(c.width);
    // A place near the right edge depends on the canvas width, so it is worked out here instead of
    // in the table.
    const int x = c.fromRightEdge ? canvas->width() - c.fromRightEdge : 300;
    QLineEdit *field = open(QPoint(x, 200));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->size(), c.size);
    // QFontInfo tells the size of the font actually in use, not merely the one asked for.
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), c.fontPixels);
    EXPECT_EQ(field->font().weight(), QFont::DemiBold);
}

// A field is 440 wide where there is room and otherwise ends at the screen's edge, as with 200,
// but it never gets narrower than 80.
INSTANTIATE_TEST_SUITE_P(Canvas, TextFieldSize,
                         ::testing::Values(FieldCase{3, 0, QSize(440, 38), 18},
                                           FieldCase{6, 0, QSize(440, 56), 36},
                                           FieldCase{2, 0, QSize(440, 38), 18},
                                           // 30 points from the edge: 80 wide, past the edge.
                                           FieldCase{3, 30, QSize(80, 38), 18},
                                           FieldCase{3, 200, QSize(200, 38), 18}));

TEST_F(TextEntry, ReturnCommitsTheTextAsTypedWithTheSettingsOfTheOpening) {
    editor.setColor(QColor(255, 214, 10));
    editor.setWidth(6);
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    // These changes come after the opening, so the mark must still have the yellow and the width
    // of 6.
    editor.setColor(QColor(0, 0, 0));
    editor.setWidth(2);
    QTest::keyClicks(field, QStringLiteral("  palavra "));
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first(),
              Annotation(DrawingTool::text, {QPointF(300, 200)}, QColor(255, 214, 10), 6,
                         QStringLiteral("  palavra ")));
    // Return belonged to the entry: the capture goes on.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(edit().canUndo());
    // With the focus back on the canvas, the next keys reach it again.
    EXPECT_EQ(QApplication::focusWidget(), canvas);
}

TEST_F(TextEntry, TypedLettersAreTextNotTools) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("rota"));
    EXPECT_EQ(field->text(), QStringLiteral("rota"));
    // A letter taken as a tool shortcut would have changed the tool and been missing from the
    // text.
    EXPECT_EQ(editor.tool(), DrawingTool::text);
}

TEST_F(TextEntry, BlankTextIsDropped) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("   \t "));
    // Enter ends the entry as Return does. White space alone leaves no mark, although spaces
    // around a word are kept.
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_TRUE(canvas->history().annotations.isEmpty());
}

TEST_F(TextEntry, EscapeInTheFieldDropsTheText) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("nada"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_TRUE(canvas->history().annotations.isEmpty());
    // Escape is used up by the field: it ends the entry without cancelling the capture.
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(QApplication::focusWidget(), canvas);
}

TEST_F(TextEntry, ThePressThatOpensTheNextEntryCommitsThisOne) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("um"));
    // One press does two things in order: it commits the open entry at its own place, (300, 200),
    // and then opens a new field at (300, 400).
    QLineEdit *next = open(QPoint(300, 400));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, field);
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    EXPECT_EQ(canvas->history().annotations.first().text, QStringLiteral("um"));
    EXPECT_EQ(canvas->history().annotations.first().points.first(), QPointF(300, 200));
}

TEST_F(TextEntry, CommitTwiceAddsOnce) {
    QLineEdit *field = open(QPoint(300, 200));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("uma vez"));
    canvas->commitText();
    // The first call has closed the entry, so the second finds nothing to commit and must not add
    // a copy.
    canvas->commitText();
    EXPECT_EQ(canvas->history().annotations.size(), 1);
}

} // namespace
