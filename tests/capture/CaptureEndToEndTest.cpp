// A whole capture on the real display: the screens read from the X server,
// a selection and two marks on the second monitor, Enter, and the PNG read
// back from the clipboard by another process.
#include "CaptureFixture.h"
#include "EditorState.h"
#include "XClip.h"

#include <QProcess>

#include <cstdlib>

namespace {

// Runs one capture from the grab to the clipboard on the real screens and checks chosen pixels of
// the result. The root window is first painted in one flat colour, so a pixel that differs from it
// must come from a mark, a window or the pointer. The selection has its corner at (100, 100) of
// the second canvas, and the final checks map view positions back through that corner and the
// device pixel ratio.
const QColor kRoot(0x3c, 0x6e, 0x91);

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// The screens as the application takes them.
class CaptureEndToEndTest : public CaptureFixture {
public:
    CaptureEndToEndTest() : CaptureFixture(ScreenGrabber::create()) {}
};

TEST_F(CaptureEndToEndTest, MarksOnTheSecondMonitorReachTheClipboardAtFullPixels) {
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), kRoot.name()}), 0);

    // This also leaves the pointer beside the middle pixel that the loop below compares with
    // kRoot, so a pointer drawn into the grab would show there.
    ASSERT_NO_FATAL_FAILURE(putPointerOn(1));
    controller->capture();
    QTRY_VERIFY_WITH_TIMEOUT(controller->isOpen(), 10000);
    ASSERT_TRUE(dialogs.alerts.isEmpty()) << dialogs.alerts.join('\n').toStdString();
    ASSERT_EQ(controller->windows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage &frozen = canvas(i)->screenshot();
        EXPECT_EQ(frozen.size(), screens[i]->geometry().size() * screens[i]->devicePixelRatio());
        EXPECT_EQ(frozen.pixelColor(frozen.width() / 2, frozen.height() / 2), kRoot)
            << "screen " << i << " holds the pointer or one of our windows";
    }
    CanvasView *second = canvas(1);
    ASSERT_EQ(controller->activeCanvas(), second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second->window()));

    drag(second, {100, 100}, {500, 400});
    EditorState *editor = controller->editor();
    editor->select(DrawingTool::rectangle);
    drag(second, {150, 150}, {300, 300});
    editor->select(DrawingTool::number);
    QTest::mouseClick(second, Qt::LeftButton, {}, {400, 200});
    ASSERT_EQ(second->history().annotations.size(), 2);
    const QColor ink = editor->color();
    // The radius has a floor of 15: a width of 3 gives 12 and so 15, a width of 5 gives 20. The
    // check at 0.7 of it stays inside the badge but off its centre.
    const double badgeRadius = std::max(4 * editor->width(), 15.0);

    pressEnter();
    ASSERT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    EXPECT_FALSE(controller->isOpen());

    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    const double ratio = screens[1]->devicePixelRatio();
    ASSERT_EQ(copied.size(), QSize(400, 300) * ratio);
    // View (150, 225) is pixel (50, 125) at ratio 1 and (100, 250) at ratio 2.
    const auto at = [&](QPointF view) {
        return copied.pixelColor(int((view.x() - 100) * ratio), int((view.y() - 100) * ratio));
    };
    EXPECT_TRUE(near(at({150, 225}), ink)) << "rectangle's left edge";
    EXPECT_TRUE(near(at({225, 150}), ink)) << "rectangle's top edge";
    EXPECT_EQ(at({225, 225}), kRoot) << "inside the rectangle";
    EXPECT_TRUE(near(at({400 - 0.7 * badgeRadius, 200}), ink)) << "badge";
    EXPECT_EQ(at({110, 390}), kRoot) << "untouched corner";
}

} // namespace
