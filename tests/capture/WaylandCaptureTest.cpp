// A whole capture in the sway session of scripts/test-wayland.sh: the
// screens from the desktop portal, the pointer and the keys from virtual
// devices, and the PNG read back from the clipboard by another client.
#include "CaptureFixture.h"
#include "EditorState.h"
#include "SwayTree.h"
#include "WaylandInput.h"
#include "WlClip.h"

#include <QProcess>

#include <cstdlib>

namespace {

// Each output's background in the session.
const QColor kBackground[] = {QColor(0xc8, 0x1e, 0x28), QColor(0x14, 0x3c, 0xd2)};

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

class WaylandCaptureTest : public CaptureFixture {
public:
    WaylandCaptureTest() : CaptureFixture(ScreenGrabber::create()) {}

    void open() {
        // The compositor draws the pointer into the portal's picture: away
        // from every point read below.
        ASSERT_TRUE(WaylandInput::moveTo(QPointF(700, 500)));
        controller->capture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isOpen(); }, 15000));
        ASSERT_TRUE(dialogs.alerts.isEmpty()) << dialogs.alerts.join('\n').toStdString();
        ASSERT_EQ(controller->windows().size(), 2);
        waitUntilEveryWindowIsExposed();
        QStringList titles;
        for (const OverlayWindow *window : controller->windows())
            titles << window->windowTitle();
        const QString notFullScreen = SwayTree::waitUntilFullScreen(titles, screens);
        ASSERT_TRUE(notFullScreen.isEmpty())
            << notFullScreen.toStdString() << " is not full screen on its output";
    }

    // The compositor gives the keyboard to the overlay it chooses; here the
    // one of screen `index`, whichever canvas is active.
    void focusOverlay(int index) {
        const QString title = controller->windows()[index]->windowTitle();
        ASSERT_EQ(QProcess::execute(QStringLiteral("swaymsg"),
                                    {QStringLiteral("[title=\"%1\"] focus").arg(title)}),
                  0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return SwayTree::windows().value(title).focused; }));
    }

    // A press, moves and a release in screen `index`'s own points; the
    // pointer is brought there first, in two moves, as the compositor may
    // take the first motion of a new pointer to place it.
    void drag(int index, QPointF from, QPointF to) {
        const QPointF origin = screens[index]->geometry().topLeft();
        const auto number = [](double value) {
            return QString::number(value);
        };
        ASSERT_TRUE(
            WaylandInput::run({QStringLiteral("move"), number(origin.x() + from.x() - 5),
                               number(origin.y() + from.y()), QStringLiteral("move"),
                               number(origin.x() + from.x()), number(origin.y() + from.y())}));
        ASSERT_TRUE(WaylandInput::drag(origin + from, origin + to));
    }
};

TEST_F(WaylandCaptureTest, KeysReachTheActiveCanvasAndTheImageTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(open());
    for (int i = 0; i < 2; ++i) {
        const QImage &frozen = canvas(i)->screenshot();
        EXPECT_EQ(frozen.size(), screens[i]->geometry().size() * screens[i]->devicePixelRatio());
        EXPECT_TRUE(
            near(frozen.pixelColor(frozen.width() / 2, frozen.height() / 2), kBackground[i]))
            << "screen " << i;
    }

    // An area on the double-density screen while the other overlay has the keys.
    ASSERT_NO_FATAL_FAILURE(drag(0, {100, 100}, {500, 400}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas(0)->hasSelection(); }));
    ASSERT_EQ(controller->activeCanvas(), canvas(0));
    ASSERT_NO_FATAL_FAILURE(focusOverlay(1));

    EditorState *editor = controller->editor();
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("r")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tool() == DrawingTool::rectangle; }));
    ASSERT_NO_FATAL_FAILURE(drag(0, {150, 150}, {300, 300}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas(0)->history().annotations.size() == 1; }));
    const QColor ink = editor->color();

    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("-k"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }))
        << "alerts: " << dialogs.alerts.join(u'\n').toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    EXPECT_FALSE(controller->isOpen());

    const QStringList offered = WlClip::types();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.first(), QStringLiteral("image/png"));
    EXPECT_TRUE(offered.contains(QStringLiteral("image/tiff")));

    const QImage copied = QImage::fromData(WlClip::read("image/png"), "PNG");
    ASSERT_EQ(copied.size(), QSize(800, 600)) << "the area at the screen's own pixels";
    const auto at = [&](QPointF point) {
        return copied.pixelColor(int((point.x() - 100) * 2), int((point.y() - 100) * 2));
    };
    EXPECT_TRUE(near(at({150, 225}), ink)) << "rectangle's left edge";
    EXPECT_TRUE(near(at({225, 150}), ink)) << "rectangle's top edge";
    EXPECT_TRUE(near(at({225, 225}), kBackground[0])) << "inside the rectangle";
    EXPECT_TRUE(near(at({110, 390}), kBackground[0])) << "untouched corner";

    const QImage tiff = QImage::fromData(WlClip::read("image/tiff"), "TIFF");
    EXPECT_EQ(tiff.size(), copied.size()) << "made when asked";
}

} // namespace
