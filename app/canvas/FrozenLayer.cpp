#include "FrozenLayer.h"

#include "CaptureExport.h"
#include "CaptureGeometry.h"
#include "HugePageImage.h"
#include "MarkGeometry.h"
#include "RepaintRegions.h"

#include <QPainter>

namespace {

// The first mark parts the layer from the screenshot: a screen of fresh
// memory, in huge pages rather than in the copy a painter would make.
void ownPixels(QImage &layer, const QImage &screenshot) {
    if (layer.constBits() == screenshot.constBits())
        layer = HugePageImage::copy(screenshot);
}

} // namespace

FrozenLayer::FrozenLayer(QImage screenshot) : m_screenshot(std::move(screenshot)) {
    // Opaque screens stay opaque: copying RGB32 onto the window is a plain copy.
    const QImage::Format format =
        m_screenshot.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (m_screenshot.format() != format)
        m_screenshot.convertTo(format);
    m_screenshot.setDevicePixelRatio(1);
}

void FrozenLayer::sync(const QList<Annotation> &marks, QSizeF viewSize) {
    if (m_image.isNull() || viewSize != m_viewSize) {
        m_viewSize = viewSize;
        m_scale = QPointF(viewSize.width() > 0 ? m_screenshot.width() / viewSize.width() : 1,
                          viewSize.height() > 0 ? m_screenshot.height() / viewSize.height() : 1);
        // Shares the screenshot's pixels until the first mark is drawn.
        m_image = m_screenshot;
        m_marks = marks;
        m_drawnWhole = true;
        drawMarks(0, QRectF());
        return;
    }
    const qsizetype same = RepaintRegions::sharedPrefix(m_marks, marks);
    if (same == m_marks.size() && same == marks.size()) {
        m_marks = marks; // shares the list, so the next look is quick
        return;
    }
    QRectF area;
    for (qsizetype i = same; i < m_marks.size(); ++i)
        area |= MarkGeometry::bounds(m_marks[i]);
    for (qsizetype i = same; i < marks.size(); ++i)
        area |= MarkGeometry::bounds(marks[i]);
    const bool appended = same == m_marks.size();
    m_marks = marks;
    const QRect pixels = pixelsOf(area);
    if (pixels.isEmpty())
        return;
    if (appended)
        drawMarks(same, QRectF());
    else
        redraw(pixels);
}

ExportResult<QImage> FrozenLayer::exported(const QList<Annotation> &marks, QSizeF viewSize,
                                           std::optional<QRectF> selection) {
    const QRectF crop = CaptureGeometry::pixelCrop(selection, viewSize, m_screenshot.size());
    if (!m_screenshot.isNull() && crop == QRectF(m_screenshot.rect())) {
        sync(marks, viewSize);
        if (m_drawnWhole)
            return m_image;
    }
    return CaptureExport::render(m_screenshot, viewSize, marks, selection);
}

QRect FrozenLayer::pixelsOf(const QRectF &area) const {
    return QRectF(area.x() * m_scale.x(), area.y() * m_scale.y(), area.width() * m_scale.x(),
                  area.height() * m_scale.y())
        .toAlignedRect()
        .intersected(m_image.rect());
}

void FrozenLayer::redraw(const QRect &pixels) {
    m_drawnWhole = false;
    ownPixels(m_image, m_screenshot);
    {
        QPainter painter(&m_image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(pixels.topLeft(), m_screenshot, pixels);
    }
    drawMarks(0, QRectF(pixels.x() / m_scale.x(), pixels.y() / m_scale.y(),
                        pixels.width() / m_scale.x(), pixels.height() / m_scale.y()));
}

void FrozenLayer::drawMarks(qsizetype from, const QRectF &clip) {
    if (from >= m_marks.size())
        return;
    ownPixels(m_image, m_screenshot);
    QPainter painter(&m_image);
    painter.scale(m_scale.x(), m_scale.y());
    if (!clip.isNull())
        painter.setClipRect(clip);
    for (qsizetype i = from; i < m_marks.size(); ++i) {
        if (!clip.isNull() && !MarkGeometry::bounds(m_marks[i]).intersects(clip))
            continue;
        painter.save();
        m_marks[i].draw(painter);
        painter.restore();
    }
}
