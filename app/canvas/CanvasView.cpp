/*
 * Sets the canvas up, supplies its texts and turns changes of the edit into partial repaints. The
 * edit's changed signal runs refresh(), which calls scheduleRepaint() to compare the edit with
 * m_shown and hand the differing region to update(). paintEvent() then draws from the edit itself,
 * so m_shown only decides where to paint.
 */
#include "CanvasView.h"

#include "EditorState.h"
#include "FrozenLayer.h"
#include "KeyText.h"
#include "RepaintRegions.h"

#include <QLineEdit>

CanvasView::CanvasView(const QImage &screenshot, EditorState &editor, ScreenEdit &edit,
                       QWidget *parent)
    : QWidget(parent), m_screenshot(screenshot), m_editor(editor), m_edit(edit),
      m_layer(std::make_unique<FrozenLayer>(screenshot)) {
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves with no button held would not arrive and mouseMoveEvent() could not
    // update the pointer's shape.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    registerAccessibility();
    setAccessibleName(selectingLabel());
    connect(&m_edit, &ScreenEdit::changed, this, &CanvasView::refresh);
}

// Defined here because the header only forward-declares FrozenLayer, which unique_ptr needs
// complete to delete.
CanvasView::~CanvasView() = default;

const QString &CanvasView::selectingLabel() {
    static const QString text = KeyText::forPlatform(
        QStringLiteral("Selecionar área. Arraste na tela. Esc ou botão direito "
                       "cancela. ⌘A seleciona a tela inteira."));
    return text;
}

const QString &CanvasView::selectedLabel() {
    static const QString text = QStringLiteral("Captura selecionada. Use as ferramentas para "
                                               "anotar. Enter finaliza; Esc ou botão direito "
                                               "cancela.");
    return text;
}

const QString &CanvasView::hintText() {
    static const QString text =
        KeyText::forPlatform(QStringLiteral("Arraste para selecionar  ·  Esc ou botão direito para "
                                            "cancelar  ·  ⌘A tela inteira"));
    return text;
}

void CanvasView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_edit.setViewSize(QSizeF(size()));
}

void CanvasView::scheduleRepaint() {
    const QRect bounds = rect();
    QRegion region;
    // A default QSize is -1 by -1, so the first call also repaints the whole view.
    if (size() != m_shown.size) {
        region = QRegion(bounds);
    } else {
        region += RepaintRegions::selectionChange(m_shown.selection, m_edit.selection(), bounds);
        if (m_shown.hint != hintVisible())
            region += hintRect().toAlignedRect().adjusted(-2, -2, 2, 2);
        region += RepaintRegions::markChange(m_shown.pending, m_edit.pending());
        region += RepaintRegions::marksChange(m_shown.marks, m_edit.history().annotations);
    }
    // Stored at request time, before any paint: a second change before the paint adds only its own
    // difference, and Qt merges the updates.
    m_shown = Shown{size(), m_edit.selection(), hintVisible(), m_edit.pending(),
                    m_edit.history().annotations};

    region &= bounds;
    if (region.isEmpty())
        return;
    m_requested += region;
    update(region);
}
