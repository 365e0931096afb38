#pragma once

#include "CaptureSettings.h"
#include "EditorState.h"
#include "ToolbarView.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A toolbar on a real window, over an editor state whose settings live in a
// temporary folder. The host stands in for the canvas the toolbar sits on.
class ToolbarFixture : public ::testing::Test {
protected:
    static inline const QColor hostColor = QColor(200, 60, 40);

    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Stillmark.ini"));
    CaptureSettings settings{ini};
    EditorState editor{settings};
    // What is edited on the screen under the toolbar; not the active one until a test says so.
    ScreenEdit screen{QSize(1280, 720)};
    QWidget host;
    ToolbarView *toolbar = nullptr;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, hostColor);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        host.resize(720, 200);
        toolbar = new ToolbarView(editor, &host);
        toolbar->move(25, 25);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Makes `screen` the active one with a mark to undo and one to redo.
    void allowUndoAndRedo() {
        editor.setScreen(&screen);
        const Annotation mark(DrawingTool::rectangle, {QPointF(10, 10), QPointF(90, 60)}, Qt::red,
                              3);
        screen.append(mark);
        screen.append(mark);
        screen.undo();
    }

    template <class Part> Part *part(const QString &name) const {
        Part *found = toolbar->findChild<Part *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    static void click(QWidget *widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
};
