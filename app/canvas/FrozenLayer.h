#pragma once

#include "Annotation.h"
#include "ExportFailure.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The frozen screen with the committed marks burnt in, at the image's own
// pixels. Painting a 5K screen and a few hundred marks on every pointer
// event is far too slow, so they are drawn here once and the canvas only
// copies pixels. Until the first mark it shares the screenshot's memory.
// Marks are drawn with the transform the screen applies (view points to
// device pixels), so a copy is pixel for pixel what painting directly gives.
//
// While every mark has been drawn whole, in order, the image is also pixel
// for pixel what CaptureExport::render makes of the whole screen, and a
// finish of the whole screen takes it as it is. An undo redraws only the
// area of what went, under a clip, and there antialiased edges (of text, for
// one) can come out a shade apart from a whole render; from then on the
// export renders again.
class FrozenLayer {
public:
    explicit FrozenLayer(QImage screenshot);

    // Black at alpha 0.48, blended over everything outside the selection.
    static QColor dimming() { return QColor::fromRgbF(0, 0, 0, 0.48f); }

    // Brings the layer up to `marks` on a canvas of `viewSize` points. Marks
    // appended since the last call are drawn on top; anything else redraws
    // only the area that the removed and added marks cover.
    void sync(const QList<Annotation> &marks, QSizeF viewSize);

    // What CaptureExport::render makes of `selection` with `marks`, after a
    // sync: for the whole screen while it holds exactly that, the image
    // itself, shared rather than copied.
    ExportResult<QImage> exported(const QList<Annotation> &marks, QSizeF viewSize,
                                  std::optional<QRectF> selection);

    const QImage &image() const { return m_image; }
    // Image pixels per view point, per axis.
    QPointF scale() const { return m_scale; }

private:
    QRect pixelsOf(const QRectF &area) const;
    void redraw(const QRect &pixels);
    void drawMarks(qsizetype from, const QRectF &clip);

    QImage m_screenshot;
    QImage m_image;
    QList<Annotation> m_marks;
    QSizeF m_viewSize;
    QPointF m_scale;
    // Every mark drawn whole, nothing redrawn under a clip.
    bool m_drawnWhole = true;
};
