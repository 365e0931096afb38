// What the canvas tells the rest of the program and the user: undo and redo
// availability, whether an area is selected and its size in pixels (to the
// editor state), a label for assistive technologies, and the pointer's shape.

#include "CanvasView.h"

#include "CaptureGeometry.h"
#include "EditorState.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QEnterEvent>

namespace {

QAccessibleInterface *canvasAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("CanvasView") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

void CanvasView::registerAccessibility() {
    static const bool registered = [] {
        QAccessible::installFactory(canvasAccessible);
        return true;
    }();
    Q_UNUSED(registered);
}

void CanvasView::refresh() {
    // Every value is stored, changed or not; observers filter repeats.
    m_editor.setCanUndo(m_history.canUndo());
    m_editor.setCanRedo(m_history.canRedo());
    m_editor.setHasSelection(hasSelection());
    setAccessibleName(hasSelection() ? selectedLabel() : selectingLabel());
    updateDimensions();
    scheduleRepaint();
}

void CanvasView::updateDimensions() {
    const QRectF crop =
        CaptureGeometry::pixelCrop(m_selection, QSizeF(size()), QSizeF(m_screenshot.size()));
    m_editor.setDimensions(
        QStringLiteral("%1 × %2 px").arg(qint64(crop.width())).arg(qint64(crop.height())));
}

void CanvasView::showCursor() {
    const QPoint position = mapFromGlobal(QCursor::pos(screen()));
    // Children (the toolbar, the text field) keep the arrow.
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isHidden() && child->geometry().contains(position)) {
            setCursor(Qt::ArrowCursor);
            return;
        }
    }
    setCursor(m_editor.tool() == DrawingTool::text && hasSelection() ? Qt::IBeamCursor
                                                                     : Qt::CrossCursor);
}

void CanvasView::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    showCursor();
}
