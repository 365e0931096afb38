// What the canvas tells the user beyond its pixels: a label for assistive
// technologies and the pointer's shape. Undo and redo, whether an area is
// selected and its size are the screen's edit's, for the toolbar to read.

#include "CanvasView.h"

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
    const QString &label = hasSelection() ? selectedLabel() : selectingLabel();
    if (accessibleName() != label)
        setAccessibleName(label);
    scheduleRepaint();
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
