// Painting, bottom layer first: the frozen image with the committed marks,
// the mark being dragged out, the dimming outside the selection with its
// outline and corner marks, and the hint while no area is selected. Only the
// region Qt hands over is touched, one plain rectangle at a time: under a
// clip of many rectangles Qt copies and fills span by span, which is slow.

#include "CanvasView.h"

#include "FrozenLayer.h"
#include "MarkGeometry.h"
#include "PixelRects.h"
#include "RepaintRegions.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kOutlineWidth = 1.5;
constexpr double kCornerSize = 6;
constexpr double kCornerRadius = 1;
constexpr double kHintFontSize = 12;
constexpr double kHintAlpha = 0.85;
constexpr double kHintRadius = 10;
constexpr double kHintMarginX = 14;
constexpr double kHintMarginY = 10;
constexpr double kHintRise = 75;

QFont hintFont() {
    return Typography::font(kHintFontSize, QFont::Medium);
}

void copy(QPainter &painter, const QImage &image, QPointF scale, const QRectF &area) {
    if (area.isEmpty())
        return;
    painter.setClipRect(area);
    painter.drawImage(area, image,
                      QRectF(area.x() * scale.x(), area.y() * scale.y(), area.width() * scale.x(),
                             area.height() * scale.y()));
}

} // namespace

QRectF CanvasView::hintRect() const {
    const QFontMetricsF metrics(hintFont());
    const double textWidth = metrics.horizontalAdvance(hintText());
    return QRectF((width() - textWidth) * 0.5 - kHintMarginX, height() - kHintRise,
                  textWidth + 2 * kHintMarginX, metrics.height() + 2 * kHintMarginY);
}

void CanvasView::paintEvent(QPaintEvent *event) {
    m_requested = QRegion();
    m_layer->sync(m_edit.history().annotations, QSizeF(size()));

    const QRegion &region = event->region();
    QPainter painter(this);
    const QPointF scale = m_layer->scale();
    const QImage &plain = m_layer->image();
    const std::optional<QRectF> selection = m_edit.selection();
    const std::optional<Annotation> &pending = m_edit.pending();
    const bool dimmed = RepaintRegions::isDimmed(selection);
    const PixelRects::Coverage shade =
        dimmed ? PixelRects::coverage(*selection, painter.deviceTransform())
               : PixelRects::Coverage();
    const QRect pendingBox = pending ? MarkGeometry::bounds(*pending).toAlignedRect() : QRect();

    // Pixels wholly outside the selection are copied and dimmed with a plain
    // blend at once, those wholly inside only copied. Pixels that the
    // selection's edge cuts, and dimmed pixels under the mark being dragged
    // out (painted above the image but below the dimming), are dimmed last,
    // with the antialiased edge. A dimmed copy of the whole screen would save
    // the blend but cost a screen's worth of memory and its page faults.
    QList<QRectF> live;
    for (const QRect &area : region) {
        if (!dimmed) {
            copy(painter, plain, scale, QRectF(area));
            continue;
        }
        copy(painter, plain, scale, QRectF(area).intersected(shade.whole));
        for (const QRectF &edge : PixelRects::subtract(QRectF(area), shade.whole)) {
            for (const QRectF &outside : PixelRects::subtract(edge, shade.touched)) {
                const QRectF under = outside.intersected(QRectF(pendingBox));
                for (const QRectF &rest : PixelRects::subtract(outside, under)) {
                    copy(painter, plain, scale, rest);
                    if (!rest.isEmpty())
                        painter.fillRect(rest, FrozenLayer::dimming());
                }
                if (!under.isEmpty())
                    live.append(under);
            }
            const QRectF cut = edge.intersected(shade.touched);
            if (!cut.isEmpty())
                live.append(cut);
        }
    }
    for (const QRectF &area : live)
        copy(painter, plain, scale, area);

    if (pending)
        paintPending(painter, region.intersected(pendingBox));

    for (const QRectF &area : live)
        paintDimming(painter, area);
    const bool hint = hintVisible();
    const QRect hintArea = hint ? hintRect().toAlignedRect().adjusted(-1, -1, 1, 1) : QRect();
    for (const QRect &area : region) {
        painter.setClipRect(area);
        if (dimmed)
            paintOutline(painter, area);
        if (hint && hintArea.intersects(area))
            paintHint(painter);
    }
}

// The bounds minus the selection, filled even-odd. Whole it would be
// rasterised over the full screen; cut down to the surroundings of `area`
// it has the same coverage inside it.
void CanvasView::paintDimming(QPainter &painter, const QRectF &area) const {
    painter.setClipRect(area);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(area.adjusted(-1, -1, 1, 1).intersected(QRectF(rect())));
    const QRectF inside = m_edit.selection()->intersected(area.adjusted(-3, -3, 3, 3));
    if (!inside.isEmpty())
        dimming.addRect(inside);
    painter.fillPath(dimming, FrozenLayer::dimming());
    painter.restore();
}

// The outline is the ring between the selection grown and shrunk by half
// the line width, which is what stroking the rectangle covers; like the
// dimming it is cut down to the surroundings of `area`.
void CanvasView::paintOutline(QPainter &painter, const QRect &area) const {
    const QRectF selection = *m_edit.selection();
    const QRectF near = QRectF(area).adjusted(-kCornerSize, -kCornerSize, kCornerSize, kCornerSize);
    const double half = kOutlineWidth / 2;
    const QRectF outer = selection.adjusted(-half, -half, half, half);
    const QRectF inner = selection.adjusted(half, half, -half, -half);
    if (!near.intersects(outer) || inner.contains(near))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF around = QRectF(area).adjusted(-2, -2, 2, 2);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(outer.intersected(around));
    if (inner.isValid() && !inner.intersected(around).isEmpty())
        ring.addRect(inner.intersected(around));
    painter.fillPath(ring, Qt::white);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double corner = kCornerSize / 2;
    for (const QPointF point : {selection.topLeft(), selection.topRight(), selection.bottomLeft(),
                                selection.bottomRight()}) {
        const QRectF mark(point.x() - corner, point.y() - corner, kCornerSize, kCornerSize);
        if (mark.intersects(near))
            painter.drawRoundedRect(mark, kCornerRadius, kCornerRadius);
    }
    painter.restore();
}

// One stroke under the whole clip: Qt rasterises the entire outline on every
// call whatever the clip, so painting the mark once per rectangle of the
// region would cost many times more.
void CanvasView::paintPending(QPainter &painter, const QRegion &exposed) const {
    if (exposed.isEmpty())
        return;
    painter.setClipRegion(exposed);
    painter.save();
    m_edit.pending()->draw(painter);
    painter.restore();
}

void CanvasView::paintHint(QPainter &painter) const {
    const QRectF background = hintRect();
    const QFont font = hintFont();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kHintAlpha));
    painter.drawRoundedRect(background, kHintRadius, kHintRadius);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(background.x() + kHintMarginX,
                             background.y() + kHintMarginY + QFontMetricsF(font).ascent()),
                     hintText());
    painter.restore();
}
