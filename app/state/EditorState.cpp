/*
 * Stores each value first and then announces it, so a directly called slot reads the new one. The
 * drawing settings emit their own signal and then changed(). A new screen raises only
 * screenChanged, so a view that follows the active screen connects to that too.
 */
#include "EditorState.h"

#include "CaptureSettings.h"
#include "EditingColors.h"

EditorState::EditorState(CaptureSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_color(EditingColors::all.front().color) {
    setDestination(settings.destination().value_or(ExportDestination::clipboard));
}

void EditorState::setTool(DrawingTool tool) {
    m_tool = tool;
    emit toolChanged(tool);
    emit changed();
}

void EditorState::setColor(const QColor &color) {
    m_color = color;
    emit colorChanged(color);
    emit changed();
}

void EditorState::setWidth(double width) {
    m_width = width;
    emit widthChanged(width);
    emit changed();
}

void EditorState::setDestination(ExportDestination destination) {
    m_destination = destination;
    emit destinationChanged(destination);
    emit changed();
    // Comes last, so slots called directly by the signals above run before the setting is written.
    m_settings.setDestination(destination);
}

void EditorState::setScreen(ScreenEdit *screen) {
    m_screen = screen;
    emit screenChanged(screen);
}

void EditorState::select(DrawingTool tool) {
    emit toolWillChange();
    setTool(tool);
    emit toolDidChange();
}
