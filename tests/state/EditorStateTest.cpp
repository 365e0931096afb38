/*
 * Tests the two links between an EditorState and the rest of a capture: the commands it passes on
 * as signals, and the screen it points to without owning. Both must survive the other side going
 * away, so each test destroys its partner half-way and looks again.
 */
#include "EditorState.h"
#include "CaptureSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class EditorStateTest : public ::testing::Test {
protected:
    // Built from top to bottom, each from the one before, and destroyed in reverse, so the editor
    // goes before the settings it was given.
    QTemporaryDir dir;
    CaptureSettings settings{dir.filePath(QStringLiteral("Stillmark.ini"))};
    EditorState editor{settings};
};

// Whoever runs the capture answers the commands; a stand-in records what reaches it.
TEST_F(EditorStateTest, CommandsReachWhoeverRunsTheCapture) {
    QStringList heard;
    auto controller = std::make_unique<QObject>();
    // The returned lambda outlives this call, so it takes `what` by value; `heard` belongs to the
    // test and can be held by reference.
    const auto hear = [&](const char *what) {
        return [&heard, what] {
            heard << QString::fromLatin1(what);
        };
    };
    QObject::connect(&editor, &EditorState::undoRequested, controller.get(), hear("undo"));
    QObject::connect(&editor, &EditorState::redoRequested, controller.get(), hear("redo"));
    QObject::connect(&editor, &EditorState::fullScreenRequested, controller.get(),
                     hear("fullScreen"));
    QObject::connect(&editor, &EditorState::cancelRequested, controller.get(), hear("cancel"));
    QObject::connect(&editor, &EditorState::finishRequested, controller.get(),
                     [&](ExportDestination destination) {
                         heard << QStringLiteral("finish:") + rawValue(destination);
                     });
    QSignalSpy stores(&editor, &EditorState::changed);

    editor.undo();
    editor.redo();
    editor.fullScreen();
    editor.finish(ExportDestination::path);
    editor.finish(ExportDestination::ask);
    editor.cancel();
    EXPECT_EQ(heard,
              (QStringList{"undo", "redo", "fullScreen", "finish:path", "finish:ask", "cancel"}));
    // A command is no setting: nothing is stored, the destination included.
    EXPECT_EQ(stores.count(), 0);
    // Still the fallback of an empty file, although finish was called with path and with ask.
    EXPECT_EQ(editor.destination(), ExportDestination::clipboard);

    // Once whoever ran the capture is gone, the commands reach nobody.
    heard.clear();
    // The controller is the context object of each connection above, so Qt drops them when it is
    // destroyed.
    controller.reset();
    editor.undo();
    editor.finish(ExportDestination::file);
    editor.cancel();
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EditorStateTest, ActiveScreenIsFollowedAndForgottenWhenItGoes) {
    QSignalSpy switched(&editor, &EditorState::screenChanged);
    auto first = std::make_unique<ScreenEdit>(QSize(100, 100));
    ScreenEdit second(QSize(200, 200));
    editor.setScreen(first.get());
    editor.setScreen(&second);
    // Back to the first, so that the screen destroyed below is the active one.
    editor.setScreen(first.get());
    ASSERT_EQ(switched.count(), 3);
    EXPECT_EQ(switched.at(1).first().value<ScreenEdit *>(), &second);
    EXPECT_EQ(editor.screen(), first.get());
    first.reset();
    EXPECT_EQ(editor.screen(), nullptr);
}

} // namespace
