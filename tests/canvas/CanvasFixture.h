#pragma once

#include "CanvasView.h"
#include "CaptureSettings.h"
#include "EditorState.h"
#include "OverlayWindow.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class QScreen;
class QWindow;

// One screen of a capture on the real display: an overlay window over the
// first screen holding a canvas, with the editor's commands recorded and
// the settings in a temporary folder.
class CanvasFixture : public ::testing::Test {
protected:
    CanvasFixture();
    ~CanvasFixture() override;

    // Every pixel tells where it is: red is x and green is y (modulo 256),
    // blue is 90 on the left half and 200 on the right.
    static QImage frozenImage(QSize pixels);
    // A second window and canvas over `screen`, sharing the editor state.
    std::unique_ptr<OverlayWindow> openWindow(QScreen *screen);

    QWindow *handle() const;
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {});
    void moveTo(QPoint at, Qt::KeyboardModifiers modifiers = {});
    void release(QPoint at, Qt::KeyboardModifiers modifiers = {});
    // Press, move halfway, move to the end and release, with the same modifiers throughout.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {});
    void selectArea(QPoint from, QPoint to);

    // What is edited on the first window's screen.
    ScreenEdit &edit() const { return canvas->edit(); }

    QTemporaryDir folder;
    CaptureSettings settings;
    EditorState editor;
    // One per window, outliving the windows.
    std::vector<std::unique_ptr<ScreenEdit>> edits;
    std::unique_ptr<OverlayWindow> window;
    CanvasView *canvas = nullptr;
    QList<ExportDestination> finished;
    int cancels = 0;
};
