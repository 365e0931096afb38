#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The tools offered while a capture is open. The order of declaration is the
// order of the toolbar's buttons and of the shortcut search.
enum class DrawingTool {
    select,
    rectangle,
    ellipse,
    arrow,
    line,
    pen,
    marker,
    text,
    number,
    redact
};

namespace DrawingTools {

inline constexpr std::array<DrawingTool, 10> allCases = {
    DrawingTool::select, DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
    DrawingTool::line,   DrawingTool::pen,       DrawingTool::marker,  DrawingTool::text,
    DrawingTool::number, DrawingTool::redact,
};

} // namespace DrawingTools

QString rawValue(DrawingTool tool);
inline QString id(DrawingTool tool) {
    return rawValue(tool);
}
QString label(DrawingTool tool);
QString symbol(DrawingTool tool);
QChar shortcut(DrawingTool tool);
// Whether Shift keeps a drag with the tool square.
bool keepsSquare(DrawingTool tool);

// Exact, case-sensitive match of a raw value; anything else is no tool.
std::optional<DrawingTool> drawingToolFromRawValue(QStringView raw);
