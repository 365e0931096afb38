// The primary button makes the capture area or draws a mark; a click places
// a numbered badge or opens a text entry. The secondary button abandons the
// capture.
//
// A drag may end on another monitor, and Qt gives a window the position of
// a pointer over another screen in that screen's scale, not in the window's:
// with screens of different densities the window-local position is off by
// their ratio. Qt keeps each screen's top left at its device-pixel place and
// scales only its size, so the global position is turned back into device
// pixels with the scale of the screen under the pointer, and from there into
// points of this canvas's own screen.

#include "CanvasView.h"

#include "CaptureGeometry.h"
#include "EditorState.h"
#include "MarkGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

QScreen *screenUnder(QPointF global) {
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        if (QRectF(screen->geometry()).contains(global))
            return screen;
    return nullptr;
}

} // namespace

// The pointer in this canvas's points, wherever it is on the display.
QPointF CanvasView::pointerPoint(const QMouseEvent *event) const {
    const QPointF global = event->globalPosition();
    const QScreen *under = screenUnder(global);
    const QScreen *own = screen();
    if (!under || !own || under == own)
        return event->position();
    const QPointF underOrigin = under->geometry().topLeft();
    const QPointF devicePixels = underOrigin + (global - underOrigin) * under->devicePixelRatio();
    const QPointF ownOrigin = own->geometry().topLeft();
    const QPointF onOwnScale = ownOrigin + (devicePixels - ownOrigin) / own->devicePixelRatio();
    // Whole points, as Qt hands the widget a pointer inside its window.
    return QPointF((onOwnScale - mapToGlobal(QPointF(0, 0))).toPoint());
}

// A drag that leaves the screen pins to its edge.
QPointF CanvasView::clampedPoint(QPointF position) const {
    return QPointF(std::max(std::min(position.x(), double(width())), 0.0),
                   std::max(std::min(position.y(), double(height())), 0.0));
}

// The largest square from `start` towards `point`, up to the pointer's larger
// offset, that stays inside the view.
QPointF CanvasView::squared(QPointF start, QPointF point) const {
    const double side = std::max(std::abs(point.x() - start.x()), std::abs(point.y() - start.y()));
    const bool right = point.x() >= start.x();
    const bool down = point.y() >= start.y();
    const double roomX = right ? width() - start.x() : start.x();
    const double roomY = down ? height() - start.y() : start.y();
    const double length = std::min({side, roomX, roomY});
    return QPointF(right ? start.x() + length : start.x() - length,
                   down ? start.y() + length : start.y() - length);
}

void CanvasView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        // May close the capture and with it this canvas: nothing after this.
        m_editor.cancel();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(clampedPoint(pointerPoint(event)));
}

void CanvasView::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        drag(clampedPoint(pointerPoint(event)), event->modifiers());
    else
        showCursor();
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    release();
}

void CanvasView::press(QPointF point) {
    commitText();
    emit activated();
    setFocus(Qt::MouseFocusReason);
    showCursor();

    // Without an area every press starts one, whatever tool was chosen. A
    // plain store: the tool-change signals are not for this.
    if (!m_edit.selection() || m_edit.selectingArea())
        m_editor.setTool(DrawingTool::select);
    m_dragStart = point;

    // What a press does follows from the mark the tool makes (none for select).
    const DrawingTool tool = m_editor.tool();
    switch (MarkGeometry::points(tool)) {
    case MarkGeometry::Points::anchor: {
        // A click puts the mark down: typed text after its entry, or a badge
        // that counts the marks of its kind.
        if (MarkGeometry::label(tool) == MarkGeometry::Label::typed) {
            openTextEntry(point);
            return;
        }
        const QList<Annotation> &marks = m_edit.history().annotations;
        const auto placed =
            std::count_if(marks.cbegin(), marks.cend(),
                          [tool](const Annotation &mark) { return mark.tool == tool; });
        m_edit.append(Annotation(tool, {point}, m_editor.color(), m_editor.width(),
                                 QString::number(placed + 1)));
        return;
    }
    case MarkGeometry::Points::none:
        m_edit.setSelection(std::nullopt, true);
        return;
    default:
        m_edit.setPending(Annotation(tool, {point}, m_editor.color(), m_editor.width()));
        return;
    }
}

void CanvasView::drag(QPointF point, Qt::KeyboardModifiers modifiers) {
    if (!m_dragStart)
        return;
    const QPointF start = *m_dragStart;
    const DrawingTool tool = m_editor.tool();
    if ((modifiers & Qt::ShiftModifier) && keepsSquare(tool))
        point = squared(start, point);

    std::optional<Annotation> mark = m_edit.pending();
    if (tool != DrawingTool::select && mark) {
        if (MarkGeometry::points(tool) == MarkGeometry::Points::trail)
            mark->points.append(point);
        else
            mark->points = {start, point};
        m_edit.setPending(mark);
    }
    if (tool == DrawingTool::select)
        m_edit.setSelection(CaptureGeometry::rect(start, point), true);
}

void CanvasView::release() {
    m_dragStart.reset();
    if (const std::optional<Annotation> mark = m_edit.pending()) {
        m_edit.setPending(std::nullopt);
        m_edit.append(*mark);
    }
    std::optional<QRectF> selection = m_edit.selection();
    if (selection && (selection->width() < 3 || selection->height() < 3))
        selection.reset();
    m_edit.setSelection(selection, false);
}
