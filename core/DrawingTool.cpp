/*
 * Answers questions about a drawing tool from a constant table: the accessors index it by the
 * enumerator's value, while the reverse lookup scans it for a matching raw value.
 */
#include "DrawingTool.h"

namespace {

struct ToolFacts {
    DrawingTool tool;
    const char *rawValue;
    const char *label;
    const char *symbol;
    char shortcut;
    bool keepsSquare;
};

// One table of every tool's facts; every lookup reads it.
constexpr std::array<ToolFacts, 10> kTools = {{
    {DrawingTool::select, "select", "Selecionar área", "viewfinder", 'S', true},
    {DrawingTool::rectangle, "rectangle", "Retângulo", "rectangle", 'R', true},
    {DrawingTool::ellipse, "ellipse", "Círculo", "circle", 'O', true},
    {DrawingTool::arrow, "arrow", "Seta", "arrow.up.right", 'A', false},
    {DrawingTool::line, "line", "Linha", "line.diagonal", 'L', false},
    {DrawingTool::pen, "pen", "Desenho livre", "pencil.tip", 'P', false},
    {DrawingTool::marker, "marker", "Marca-texto", "highlighter", 'H', false},
    {DrawingTool::text, "text", "Texto", "textformat", 'T', false},
    {DrawingTool::number, "number", "Numerar", "number.circle", 'N', false},
    {DrawingTool::redact, "redact", "Ocultar área", "rectangle.fill", 'B', false},
}};

// Rows are found by position, not by their `tool` field, so kTools must keep the enum's
// declaration order: `arrow` has value 3 and reads the fourth row. The index is not checked, so a
// new enumerator needs its own row and a larger array size.
const ToolFacts &facts(DrawingTool tool) {
    return kTools[static_cast<size_t>(tool)];
}

} // namespace

QString rawValue(DrawingTool tool) {
    return QString::fromLatin1(facts(tool).rawValue);
}
QString label(DrawingTool tool) {
    // Labels hold accented letters, such as the two-byte "í" in "Círculo", which fromLatin1 would
    // turn into two characters.
    return QString::fromUtf8(facts(tool).label);
}
QString symbol(DrawingTool tool) {
    return QString::fromLatin1(facts(tool).symbol);
}
QChar shortcut(DrawingTool tool) {
    return QChar::fromLatin1(facts(tool).shortcut);
}
bool keepsSquare(DrawingTool tool) {
    return facts(tool).keepsSquare;
}

std::optional<DrawingTool> drawingToolFromRawValue(QStringView raw) {
    for (const ToolFacts &entry : kTools) {
        if (raw == QLatin1StringView(entry.rawValue))
            return entry.tool;
    }
    return std::nullopt;
}
