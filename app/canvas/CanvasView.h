#pragma once

#include "ExportFailure.h"
#include "ScreenEdit.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>

class EditorState;
class FrozenLayer;
class QKeyEvent;
class QLineEdit;

// One screen's canvas during a capture: shows the frozen image with what is
// edited on that screen (its ScreenEdit: the capture area, the marks and
// their history), turns the pointer and the keys into changes of it, and
// repaints what each change touched. It owns neither that edit nor the
// editor state that every canvas of the capture shares.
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
    CanvasView(const QImage &screenshot, EditorState &editor, ScreenEdit &edit,
               QWidget *parent = nullptr);
    ~CanvasView() override;

    static const QString &selectingLabel();
    static const QString &selectedLabel();
    static const QString &hintText();
    static inline const QString textPlaceholder = QStringLiteral("Digite aqui…");
    static inline const QString textFieldName = QStringLiteral("Texto da anotação");

    const QImage &screenshot() const { return m_screenshot; }
    ScreenEdit &edit() const { return m_edit; }
    // Shorthands for what the edit holds.
    std::optional<QRectF> selection() const { return m_edit.selection(); }
    const EditHistory &history() const { return m_edit.history(); }
    const std::optional<Annotation> &pending() const { return m_edit.pending(); }
    bool hasSelection() const { return m_edit.hasSelection(); }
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

    // Follows the edit: the label for assistive technologies and a repaint of what changed.
    void refresh();
    // Picks the pointer's shape for where the pointer is now.
    void showCursor();

    // The capture's keys; true when the key was consumed.
    bool handleKey(QKeyEvent *event);

signals:
    // At every primary-button press, before it acts.
    void activated();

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

    bool hintVisible() const { return !m_edit.selection() || m_edit.selectingArea(); }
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
    ScreenEdit &m_edit;
    std::optional<QPointF> m_dragStart;
    QPointer<QLineEdit> m_textField;
    QPointF m_textOrigin;
    QColor m_textColor = Qt::white;
    double m_textWidth = 3;

    std::unique_ptr<FrozenLayer> m_layer;
    Shown m_shown;
    QRegion m_requested;
};
