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
    m_settings.setDestination(destination);
}

void EditorState::setCanUndo(bool value) {
    m_canUndo = value;
    emit canUndoChanged(value);
    emit changed();
}

void EditorState::setCanRedo(bool value) {
    m_canRedo = value;
    emit canRedoChanged(value);
    emit changed();
}

void EditorState::setHasSelection(bool value) {
    m_hasSelection = value;
    emit hasSelectionChanged(value);
    emit changed();
}

void EditorState::setDimensions(const QString &dimensions) {
    m_dimensions = dimensions;
    emit dimensionsChanged(dimensions);
    emit changed();
}

void EditorState::select(DrawingTool tool) {
    call(toolWillChange);
    setTool(tool);
    call(toolDidChange);
}
