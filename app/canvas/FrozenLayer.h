#pragma once

#include "Annotation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

// The frozen screen with the committed marks burnt in, at the image's own
// pixels, once plain and once under the dimming that covers everything
// outside a selection. Painting a 5K screen and a few hundred marks on every
// pointer event is far too slow, and so is blending the dimming over tall
// strips, so both are drawn here once and the canvas only copies pixels.
// Marks are drawn with the transform the screen applies (view points to
// device pixels), so a copy is pixel for pixel what painting directly gives.
class FrozenLayer {
public:
    explicit FrozenLayer(QImage screenshot);

    // Black at alpha 0.48, blended over everything outside the selection.
    static QColor dimming() { return QColor::fromRgbF(0, 0, 0, 0.48f); }

    // Brings the layer up to `marks` on a canvas of `viewSize` points. Marks
    // appended since the last call are drawn on top; anything else redraws
    // only the area that the removed and added marks cover.
    void sync(const QList<Annotation> &marks, QSizeF viewSize);

    const QImage &image() const { return m_image; }
    // The same pixels dimmed; made on first use.
    const QImage &dimmedImage();
    // Image pixels per view point, per axis.
    QPointF scale() const { return m_scale; }

private:
    QRect pixelsOf(const QRectF &area) const;
    void redraw(const QRect &pixels);
    void drawMarks(qsizetype from, const QRectF &clip);
    void dim(const QRect &pixels);

    QImage m_screenshot;
    QImage m_image;
    QImage m_dimmed;
    QList<Annotation> m_marks;
    QSizeF m_viewSize;
    QPointF m_scale;
};
