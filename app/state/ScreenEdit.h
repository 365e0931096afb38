#pragma once

#include "Annotation.h"
#include "EditHistory.h"

#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// What is being edited on one screen of a capture: the capture area (the
// selection), the mark being dragged out, and the committed marks with
// their history. The canvas of that screen draws it and changes it; the
// toolbar reads the active screen's status from it (whether an area is
// selected, its size in pixels, undo and redo). Each screen has its own, so
// a capture's screens keep their areas and marks apart.
//
// Like the editor state, every store notifies, also when nothing changes,
// and with it the values derived from what it stored; a subscriber that
// needs the current value reads it when it connects.
class ScreenEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(QString dimensions READ dimensions NOTIFY dimensionsChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    // `pixels`: the size of the screen's frozen image, which the dimensions count.
    explicit ScreenEdit(QSize pixels, QObject *parent = nullptr);

    // The area in view points; none before one is dragged out or after a tiny one.
    std::optional<QRectF> selection() const { return m_selection; }
    // The area is being dragged out and is not the capture's yet.
    bool selectingArea() const { return m_selectingArea; }
    // A selection is present and not being dragged.
    bool hasSelection() const { return m_selection && !m_selectingArea; }
    void setSelection(const std::optional<QRectF> &selection, bool selectingArea);

    // The view the selection is measured in, in points.
    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(QSizeF size);
    // The pixel size of the area, or of the whole image without one.
    QString dimensions() const;

    // The mark being dragged out, if any.
    const std::optional<Annotation> &pending() const { return m_pending; }
    void setPending(const std::optional<Annotation> &mark);

    const EditHistory &history() const { return m_history; }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void append(const Annotation &mark);
    void undo();
    void redo();

signals:
    void selectionChanged();
    void hasSelectionChanged(bool value);
    void dimensionsChanged(const QString &dimensions);
    void pendingChanged();
    void marksChanged();
    void canUndoChanged(bool value);
    void canRedoChanged(bool value);
    // Anything was stored.
    void changed();

private:
    void historyStored();

    QSize m_pixels;
    QSizeF m_viewSize;
    std::optional<QRectF> m_selection;
    bool m_selectingArea = false;
    std::optional<Annotation> m_pending;
    EditHistory m_history;
};
