// A whole capture on the real display: the screens read from the X server,
// a selection and two marks on the second monitor, Enter, and the PNG read
// back from the clipboard by another process.
#include "CaptureController.h"
#include "EditorState.h"
#include "OverlayWindow.h"
#include "ScriptedDialogs.h"
#include "XClip.h"

#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QColor kRoot(0x3c, 0x6e, 0x91);

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

TEST(CaptureEndToEndTest, MarksOnTheSecondMonitorReachTheClipboardAtFullPixels) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "needs the two monitors of scripts/test-display.sh";
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), kRoot.name()}), 0);

    QTemporaryDir dir;
    CaptureSettings settings(dir.filePath(QStringLiteral("Stillmark.ini")));
    ScriptedDialogs dialogs;
    CaptureController controller(settings, dialogs);
    QStringList messages;
    controller.onComplete = [&messages](const QString &message) {
        messages << message;
    };

    const QPoint pointer = screens[1]->geometry().center();
    QCursor::setPos(pointer);
    QTRY_COMPARE(QCursor::pos(), pointer);
    controller.capture();
    QTRY_VERIFY_WITH_TIMEOUT(controller.isOpen(), 10000);
    ASSERT_TRUE(dialogs.alerts.isEmpty()) << dialogs.alerts.join('\n').toStdString();
    ASSERT_EQ(controller.windows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage &frozen = controller.windows()[i]->canvas()->screenshot();
        EXPECT_EQ(frozen.size(), screens[i]->geometry().size() * screens[i]->devicePixelRatio());
        EXPECT_EQ(frozen.pixelColor(frozen.width() / 2, frozen.height() / 2), kRoot)
            << "screen " << i << " holds the pointer or one of our windows";
    }
    CanvasView *canvas = controller.windows()[1]->canvas();
    ASSERT_EQ(controller.activeCanvas(), canvas);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas->window()));

    const auto drag = [canvas](QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    };
    drag({100, 100}, {500, 400});
    EditorState *editor = controller.editor();
    editor->select(DrawingTool::rectangle);
    drag({150, 150}, {300, 300});
    editor->select(DrawingTool::number);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, {400, 200});
    ASSERT_EQ(canvas->history().annotations.size(), 2);
    const QColor ink = editor->color();
    const double badgeRadius = std::max(4 * editor->width(), 15.0);

    QTest::keyClick(canvas->window()->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    EXPECT_FALSE(controller.isOpen());

    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    const double ratio = screens[1]->devicePixelRatio();
    ASSERT_EQ(copied.size(), QSize(400, 300) * ratio);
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
