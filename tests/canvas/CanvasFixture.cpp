/*
 * Puts a real overlay window with a generated image on screen and plays mouse input into it. The
 * editor's finish and cancel signals are recorded as they arrive, so a test can act first and
 * compare afterwards. Mouse events go to the native window, which leaves Qt to find the widget
 * under the pointer.
 */
#include "CanvasFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

CanvasFixture::CanvasFixture()
    : settings(folder.filePath(QStringLiteral("settings.ini"))), editor(settings) {
    QObject::connect(&editor, &EditorState::finishRequested,
                     [this](ExportDestination destination) { finished.append(destination); });
    QObject::connect(&editor, &EditorState::cancelRequested, [this] { ++cancels; });
    window = openWindow(QGuiApplication::primaryScreen());
    canvas = window->canvas();
}

CanvasFixture::~CanvasFixture() = default;

// In an image 1000 pixels wide, the pixel at x 600, y 300 gets red 88, green 44 and blue 200.
QImage CanvasFixture::frozenImage(QSize pixels) {
    QImage image(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            row[x] = qRgb(x % 256, y % 256, x < pixels.width() / 2 ? 90 : 200);
    }
    return image;
}

std::unique_ptr<OverlayWindow> CanvasFixture::openWindow(QScreen *screen) {
    auto overlay = std::make_unique<OverlayWindow>(screen);
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    // Must exist before the canvas, which is built on it; holding it by pointer keeps its address
    // when the vector grows for another window.
    edits.push_back(std::make_unique<ScreenEdit>(pixels));
    overlay->setCanvas(new CanvasView(frozenImage(pixels), editor, *edits.back()));
    overlay->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    overlay->takeKeyboard();
    overlay->canvas()->setFocus();
    overlay->canvas()->refresh();
    return overlay;
}

QWindow *CanvasFixture::handle() const {
    return window->windowHandle();
}

void CanvasFixture::press(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(handle(), Qt::LeftButton, modifiers, at);
}

void CanvasFixture::moveTo(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, modifiers, at);
}

void CanvasFixture::release(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseRelease(handle(), Qt::LeftButton, modifiers, at);
}

void CanvasFixture::drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
    press(from, modifiers);
    moveTo((from + to) / 2, modifiers);
    moveTo(to, modifiers);
    release(to, modifiers);
}

// Leaves the select tool active, so a test that draws next must set its own tool after this call.
void CanvasFixture::selectArea(QPoint from, QPoint to) {
    editor.setTool(DrawingTool::select);
    drag(from, to);
}
