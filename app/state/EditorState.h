#pragma once

#include "DrawingTool.h"
#include "ExportDestination.h"
#include "ScreenEdit.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class CaptureSettings;

// The shared editing state of one open capture: the drawing settings that
// every screen uses (tool, colour, width, destination), which screen is
// active, and the commands of the toolbar and the keys. Every canvas of the
// capture and the toolbar hold the same instance; what is edited on each
// screen is that screen's ScreenEdit.
//
// Every store notifies, also when the value does not change; a subscriber
// that needs the current value reads it when it connects.
class EditorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(DrawingTool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(ExportDestination destination READ destination WRITE setDestination NOTIFY
                   destinationChanged)
    Q_PROPERTY(ScreenEdit *screen READ screen WRITE setScreen NOTIFY screenChanged)

public:
    // Reads the stored destination (anything unknown becomes clipboard) and
    // stores it back, so the setting always holds a valid raw value afterwards.
    explicit EditorState(CaptureSettings &settings, QObject *parent = nullptr);

    DrawingTool tool() const { return m_tool; }
    void setTool(DrawingTool tool);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double width() const { return m_width; }
    void setWidth(double width);
    ExportDestination destination() const { return m_destination; }
    // Also writes the setting, on every store.
    void setDestination(ExportDestination destination);
    // What is edited on the active screen, whose status the toolbar shows;
    // none before a capture has one.
    ScreenEdit *screen() const { return m_screen; }
    void setScreen(ScreenEdit *screen);

    // The toolbar's and the keys' commands. Each only asks: whoever runs the
    // capture answers the request on the active screen, and an unanswered
    // request does nothing.
    // Changes the tool between toolWillChange and toolDidChange, even when it is already current.
    void select(DrawingTool tool);
    void undo() { emit undoRequested(); }
    void redo() { emit redoRequested(); }
    void fullScreen() { emit fullScreenRequested(); }
    void finish(ExportDestination destination) { emit finishRequested(destination); }
    void cancel() { emit cancelRequested(); }

signals:
    void toolChanged(DrawingTool tool);
    void colorChanged(const QColor &color);
    void widthChanged(double width);
    void destinationChanged(ExportDestination destination);
    void screenChanged(ScreenEdit *screen);
    // Any of the four drawing settings was stored.
    void changed();

    void toolWillChange();
    void toolDidChange();
    void undoRequested();
    void redoRequested();
    void fullScreenRequested();
    void finishRequested(ExportDestination destination);
    void cancelRequested();

private:
    CaptureSettings &m_settings;
    DrawingTool m_tool = DrawingTool::select;
    QColor m_color;
    double m_width = 3;
    ExportDestination m_destination = ExportDestination::clipboard;
    QPointer<ScreenEdit> m_screen;
};
