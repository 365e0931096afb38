#pragma once

#include "Annotation.h"
#include "EditHistory.h"
#include "ExportFailure.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class EditorState;
class FrozenLayer;
class QKeyEvent;
class QLineEdit;

// One screen's canvas during a capture: shows the frozen image, keeps the
// capture area (the selection) and the marks of that screen, and publishes
// its status to the editor state that every canvas of the capture shares.
//
// Coordinates are view points (Qt's logical pixels) with the origin at the
// top left; the frozen image is at the screen's device pixels and is scaled
// onto the view, so on a double-density screen one image pixel is one device
// pixel. The class is split by concern: construction and state here, then
// CanvasPointer.cpp, CanvasKeys.cpp, CanvasText.cpp, CanvasPainting.cpp,
// CanvasStatus.cpp and CanvasExport.cpp.
class CanvasView : public QWidget {
    Q_OBJECT

public:
    CanvasView(const QImage &screenshot, EditorState &editor, QWidget *parent = nullptr);
    ~CanvasView() override;

    static const QString &selectingLabel();
    static const QString &selectedLabel();
    static const QString &hintText();
    static inline const QString textPlaceholder = QStringLiteral("Digite aqui…");
    static inline const QString textFieldName = QStringLiteral("Texto da anotação");

    // Set by the controller; called at every primary-button press.
    std::function<void()> activate;

    const QImage &screenshot() const { return m_screenshot; }
    std::optional<QRectF> selection() const { return m_selection; }
    const EditHistory &history() const { return m_history; }
    // The mark being dragged out, if any.
    const std::optional<Annotation> &pending() const { return m_pending; }
    // A selection is present and not being dragged.
    bool hasSelection() const { return m_selection && !m_selectingArea; }
    // The open text entry, if any.
    QLineEdit *textField() const;
    // The part of the view asked to be repainted since the last paint.
    QRegion requestedRepaint() const { return m_requested; }

    // Closes the open text entry; non-blank text becomes a mark.
    void commitText();
    // The selection with the committed marks burnt in at the frozen image's
    // pixels, as CaptureExport::render makes it. For the whole screen it is
    // the canvas's own image, shared rather than copied.
    ExportResult<QImage> finishedImage();
    void undo();
    void redo();
    void selectFullScreen();

    // Publishes the whole status to the editor state and repaints what changed.
    void refresh();
    // Publishes the pixel size of the area alone.
    void updateDimensions();
    // Picks the pointer's shape for where the pointer is now.
    void showCursor();

    // The capture's keys; true when the key was consumed.
    bool handleKey(QKeyEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the screen was last asked to show, to repaint only the difference.
    struct Shown {
        QSize size;
        std::optional<QRectF> selection;
        bool hint = false;
        std::optional<Annotation> pending;
        QList<Annotation> marks;
    };

    QPointF pointerPoint(const QMouseEvent *event) const;
    QPointF clampedPoint(QPointF position) const;
    QPointF squared(QPointF start, QPointF point) const;
    void press(QPointF point);
    void drag(QPointF point, Qt::KeyboardModifiers modifiers);
    void release();

    void openTextEntry(QPointF origin);
    void dropTextEntry();
    void closeTextField(QLineEdit *field);

    bool hintVisible() const { return !m_selection || m_selectingArea; }
    QRectF hintRect() const;
    void paintDimming(QPainter &painter, const QRectF &area) const;
    void paintOutline(QPainter &painter, const QRect &area) const;
    void paintPending(QPainter &painter, const QRegion &exposed) const;
    void paintHint(QPainter &painter) const;
    // Asks for a repaint of what differs from what was last asked for.
    void scheduleRepaint();
    // Makes assistive technologies see canvases as groups.
    static void registerAccessibility();

    QImage m_screenshot;
    EditorState &m_editor;
    EditHistory m_history;
    std::optional<QRectF> m_selection;
    std::optional<Annotation> m_pending;
    std::optional<QPointF> m_dragStart;
    bool m_selectingArea = false;
    QPointer<QLineEdit> m_textField;
    QPointF m_textOrigin;
    QColor m_textColor = Qt::white;
    double m_textWidth = 3;

    std::unique_ptr<FrozenLayer> m_layer;
    Shown m_shown;
    QRegion m_requested;
};
