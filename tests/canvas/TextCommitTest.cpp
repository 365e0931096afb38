// What the screen shows of a text entry before and after Return: the mark
// must cover the letters that were typed, not sit beside or above them.

#include "CanvasFixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <ostream>

namespace {

// Blue that the frozen test image never holds (its blue is 90 or 200).
const QColor kInk(0, 0, 255);

struct CommitCase {
    double width;
    QString text;
};

void PrintTo(const CommitCase &c, std::ostream *out) {
    *out << "width " << c.width;
}

class TextCommit : public CanvasFixture, public ::testing::WithParamInterface<CommitCase> {
protected:
    TextCommit() { selectArea(QPoint(40, 40), QPoint(760, 500)); }

    // What the screen shows of `area` (view points), at device pixels.
    QImage onScreen(const QRect &area) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        const QPoint topLeft = canvas->mapTo(window.get(), area.topLeft());
        return window->screen()
            ->grabWindow(window->winId(), topLeft.x(), topLeft.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The pixels mostly covered by ink.
    static QRect inked(const QImage &image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() >= 200 && c.red() <= 60 && c.green() <= 60)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }
};

TEST_P(TextCommit, TheMarkCoversTheTypedLetters) {
    const CommitCase &c = GetParam();
    editor.setColor(kInk);
    editor.setWidth(c.width);
    editor.setTool(DrawingTool::text);
    const QPoint origin(300, 200);
    press(origin);
    release(origin);
    QLineEdit *field = canvas->textField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, c.text);
    // Without focus the field draws no caret, which is ink-coloured too.
    field->clearFocus();

    const QRect area = field->geometry().adjusted(-20, -20, 20, 20);
    const QRect typed = inked(onScreen(area));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(canvas->history().annotations.size(), 1);
    const QRect marked = inked(onScreen(area));

    const double ratio = canvas->devicePixelRatioF();
    ASSERT_GT(typed.height(), 0.5 * field->font().pixelSize() * ratio) << "letters on screen";
    ASSERT_GT(marked.height(), 0.5 * field->font().pixelSize() * ratio) << "the mark on screen";
    EXPECT_NEAR(marked.left(), typed.left(), 1);
    EXPECT_NEAR(marked.right(), typed.right(), 1);
    EXPECT_NEAR(marked.top(), typed.top(), 1);
    EXPECT_NEAR(marked.bottom(), typed.bottom(), 1);
}

INSTANTIATE_TEST_SUITE_P(Canvas, TextCommit,
                         ::testing::Values(CommitCase{3, QStringLiteral("Mapa do Rio")},
                                           CommitCase{5, QStringLiteral("Tijuca, 42")},
                                           CommitCase{8, QStringLiteral("Egide pq")}));

} // namespace
