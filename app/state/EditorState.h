#pragma once

#include "DrawingTool.h"
#include "ExportDestination.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class CaptureSettings;

// The shared editing state of one open capture. Every canvas of the capture
// and the toolbar hold the same instance: the toolbar changes the drawing
// settings and fires the callbacks, the active canvas publishes its status.
// Every store notifies, also when the value does not change; a subscriber
// that needs the current value reads it when it connects.
class EditorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(DrawingTool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(ExportDestination destination READ destination WRITE setDestination NOTIFY
                   destinationChanged)
    Q_PROPERTY(bool canUndo READ canUndo WRITE setCanUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo WRITE setCanRedo NOTIFY canRedoChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection WRITE setHasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(QString dimensions READ dimensions WRITE setDimensions NOTIFY dimensionsChanged)

public:
    // Reads the stored destination (anything unknown becomes clipboard) and
    // stores it back, so the setting always holds a valid raw value afterwards.
    explicit EditorState(CaptureSettings &settings, QObject *parent = nullptr);

    static inline const QString fullScreenDimensions = QStringLiteral("Tela inteira");

    DrawingTool tool() const { return m_tool; }
    void setTool(DrawingTool tool);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double width() const { return m_width; }
    void setWidth(double width);
    ExportDestination destination() const { return m_destination; }
    // Also writes the setting, on every store.
    void setDestination(ExportDestination destination);
    bool canUndo() const { return m_canUndo; }
    void setCanUndo(bool value);
    bool canRedo() const { return m_canRedo; }
    void setCanRedo(bool value);
    bool hasSelection() const { return m_hasSelection; }
    void setHasSelection(bool value);
    QString dimensions() const { return m_dimensions; }
    void setDimensions(const QString &dimensions);

    // Changes the tool between the two tool-change callbacks, even when it is already current.
    void select(DrawingTool tool);

    // Filled in by the controller; an empty one makes its action do nothing.
    std::function<void()> toolWillChange;
    std::function<void()> toolDidChange;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> fullScreen;
    std::function<void(ExportDestination)> finish;
    std::function<void()> cancel;

    // Runs a callback when it is set.
    template <class Callback, class... Args>
    static void call(const Callback &callback, Args... args) {
        if (callback)
            callback(args...);
    }

signals:
    void toolChanged(DrawingTool tool);
    void colorChanged(const QColor &color);
    void widthChanged(double width);
    void destinationChanged(ExportDestination destination);
    void canUndoChanged(bool value);
    void canRedoChanged(bool value);
    void hasSelectionChanged(bool value);
    void dimensionsChanged(const QString &dimensions);
    // Any of the eight fields was stored.
    void changed();

private:
    CaptureSettings &m_settings;
    DrawingTool m_tool = DrawingTool::select;
    QColor m_color;
    double m_width = 3;
    ExportDestination m_destination = ExportDestination::clipboard;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_hasSelection = false;
    QString m_dimensions = fullScreenDimensions;
};
