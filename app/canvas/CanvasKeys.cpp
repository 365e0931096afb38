// The capture's keys and the commands the toolbar forwards (full screen,
// undo, redo). Ctrl stands for the Mac's Command key; other modifiers but
// Shift are not looked at.

#include "CanvasView.h"

#include "EditorState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The key's character without modifiers, in lower case; empty for keys
// without one. With Ctrl held, text() is a control character, so letters
// come from the key code.
QChar keyCharacter(const QKeyEvent *event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(u'a' + (key - Qt::Key_A));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QChar(key).toLower();
    const QString text = event->text();
    return text.size() == 1 && text[0].isPrint() ? text[0].toLower() : QChar();
}

} // namespace

bool CanvasView::handleKey(QKeyEvent *event) {
    const int key = event->key();
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const QChar character = keyCharacter(event);

    if (key == Qt::Key_Escape) {
        m_editor.cancel();
        return true;
    }
    if (command && character == u'a') {
        selectFullScreen();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (hasSelection())
            m_editor.finish(shift ? ExportDestination::ask : m_editor.destination());
        return true;
    }
    if (!hasSelection())
        return false;
    if (!command) {
        for (const DrawingTool tool : DrawingTools::allCases) {
            if (character == shortcut(tool).toLower()) {
                m_editor.select(tool);
                showCursor();
                return true;
            }
        }
        return false;
    }
    if (character == u'z') {
        if (shift)
            redo();
        else
            undo();
        return true;
    }
    if (character == u'c') {
        m_editor.finish(ExportDestination::clipboard);
        return true;
    }
    if (character == u's') {
        m_editor.finish(ExportDestination::file);
        return true;
    }
    return false;
}

void CanvasView::keyPressEvent(QKeyEvent *event) {
    // Keys the open text field let through are not the capture's.
    const bool typing = qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr;
    if (!typing && handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CanvasView::selectFullScreen() {
    // A drag under way stops following the pointer; its release still adds its mark.
    m_dragStart.reset();
    m_edit.setSelection(QRectF(rect()), false);
}

// The text being typed becomes a mark first, so undo takes back what was typed last.
void CanvasView::undo() {
    commitText();
    m_edit.undo();
}

void CanvasView::redo() {
    commitText();
    m_edit.redo();
}
