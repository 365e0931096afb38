// The image a finish delivers. The frozen layer already holds the whole
// screen with the committed marks burnt in, so a selection of the whole
// screen is usually handed over from it (see FrozenLayer::exported): on a 5K
// screen a render would cost a 56 MiB copy and every mark painted again, on
// the way between Enter and the clipboard.

#include "CanvasView.h"

#include "FrozenLayer.h"

ExportResult<QImage> CanvasView::finishedImage() {
    // Marks committed since the last paint (the text being typed at Enter) are drawn first.
    return m_layer->exported(m_edit.history().annotations, QSizeF(size()), m_edit.selection());
}
