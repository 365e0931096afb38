// The primary button makes the capture area or draws a mark; a click places
// a numbered badge or opens a text entry. The secondary button abandons the
// capture.

#include "CanvasView.h"

#include "CaptureGeometry.h"
#include "EditorState.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

bool keepsSquare(DrawingTool tool) {
    return tool == DrawingTool::select || tool == DrawingTool::rectangle ||
           tool == DrawingTool::ellipse;
}

bool growsByPoint(DrawingTool tool) {
    return tool == DrawingTool::pen || tool == DrawingTool::marker;
}

} // namespace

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
        EditorState::call(m_editor.cancel);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(clampedPoint(event->position()));
}

void CanvasView::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        drag(clampedPoint(event->position()), event->modifiers());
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
    EditorState::call(activate);
    setFocus(Qt::MouseFocusReason);
    showCursor();

    // Without an area every press starts one, whatever tool was chosen. A
    // plain store: the tool-change callbacks are not for this.
    if (!m_selection || m_selectingArea)
        m_editor.setTool(DrawingTool::select);
    m_dragStart = point;

    const DrawingTool tool = m_editor.tool();
    switch (tool) {
    case DrawingTool::text:
        openTextEntry(point);
        return;
    case DrawingTool::number: {
        const auto badges =
            std::count_if(m_history.annotations.cbegin(), m_history.annotations.cend(),
                          [](const Annotation &mark) { return mark.tool == DrawingTool::number; });
        m_history.append(Annotation(DrawingTool::number, {point}, m_editor.color(),
                                    m_editor.width(), QString::number(badges + 1)));
        refresh();
        return;
    }
    case DrawingTool::select:
        m_selection.reset();
        m_selectingArea = true;
        refresh();
        return;
    default:
        m_pending = Annotation(tool, {point}, m_editor.color(), m_editor.width());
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

    if (tool != DrawingTool::select && m_pending) {
        if (growsByPoint(tool))
            m_pending->points.append(point);
        else
            m_pending->points = {start, point};
    }
    if (tool == DrawingTool::select) {
        m_selection = CaptureGeometry::rect(start, point);
        updateDimensions();
    }
    scheduleRepaint();
}

void CanvasView::release() {
    if (m_pending)
        m_history.append(*m_pending);
    m_pending.reset();
    m_dragStart.reset();
    m_selectingArea = false;
    if (m_selection && (m_selection->width() < 3 || m_selection->height() < 3))
        m_selection.reset();
    refresh();
}
