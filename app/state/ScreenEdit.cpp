/*
 * Every store writes its fields before a signal goes out, so slots see a consistent state. The
 * narrow signals come first and changed() closes each group. The committed marks live in the
 * history; append, undo and redo all end in historyStored(), which announces what may follow from
 * them.
 */
#include "ScreenEdit.h"

#include "CaptureGeometry.h"

// Until setViewSize is called, the view counts as being as large as the image, one point to a
// pixel.
ScreenEdit::ScreenEdit(QSize pixels, QObject *parent)
    : QObject(parent), m_pixels(pixels), m_viewSize(pixels) {}

void ScreenEdit::setSelection(const std::optional<QRectF> &selection, bool selectingArea) {
    m_selection = selection;
    m_selectingArea = selectingArea;
    emit selectionChanged();
    emit hasSelectionChanged(hasSelection());
    emit dimensionsChanged(dimensions());
    emit changed();
}

void ScreenEdit::setViewSize(QSizeF size) {
    m_viewSize = size;
    emit dimensionsChanged(dimensions());
    emit changed();
}

QString ScreenEdit::dimensions() const {
    const QRectF crop = CaptureGeometry::pixelCrop(m_selection, m_viewSize, QSizeF(m_pixels));
    // The casts cut off a fraction rather than round it.
    return QStringLiteral("%1 × %2 px").arg(qint64(crop.width())).arg(qint64(crop.height()));
}

void ScreenEdit::setPending(const std::optional<Annotation> &mark) {
    m_pending = mark;
    emit pendingChanged();
    emit changed();
}

void ScreenEdit::append(const Annotation &mark) {
    m_history.append(mark);
    historyStored();
}

void ScreenEdit::undo() {
    m_history.undo();
    historyStored();
}

void ScreenEdit::redo() {
    m_history.redo();
    historyStored();
}

void ScreenEdit::historyStored() {
    emit marksChanged();
    emit canUndoChanged(canUndo());
    emit canRedoChanged(canRedo());
    emit changed();
}
