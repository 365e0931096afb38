#pragma once

#include "Annotation.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <optional>

// Which parts of a canvas change when its state changes, in view points.
// A frozen 5K screen cannot be repainted whole on every pointer event, so the
// canvas asks only for the strips that differ. Every answer errs on the large
// side: antialiasing, caps, joins and corner marks are all inside it.
namespace RepaintRegions {

// The pixels the mark may paint, as rectangles hugging its strokes, so that
// a long diagonal line or a big ellipse does not cost the whole of its
// MarkGeometry::bounds.
QRegion mark(const Annotation &mark);

// What differs on screen when the mark being dragged out goes from `before`
// to `after`. A pen or marker stroke that only grew costs its new segments.
QRegion markChange(const std::optional<Annotation> &before, const std::optional<Annotation> &after);

// How many marks at the start of the two lists are the same.
qsizetype sharedPrefix(const QList<Annotation> &before, const QList<Annotation> &after);

// What differs on screen when the committed marks go from `before` to `after`.
QRegion marksChange(const QList<Annotation> &before, const QList<Annotation> &after);

// What differs in the dimming, outline and corner marks when the selection
// goes from `before` to `after` (none: no selection) on a canvas of `bounds`.
QRegion selectionChange(const std::optional<QRectF> &before, const std::optional<QRectF> &after,
                        const QRect &bounds);

// Whether a selection is big enough to be dimmed around and outlined.
bool isDimmed(const std::optional<QRectF> &selection);

} // namespace RepaintRegions
