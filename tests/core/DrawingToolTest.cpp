#include "DrawingTool.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct ToolRow {
    DrawingTool tool;
    const char *raw;
    const char *label;
    const char *symbol;
    char shortcut;
};

const ToolRow kRows[] = {
    {DrawingTool::select, "select", "Selecionar área", "viewfinder", 'S'},
    {DrawingTool::rectangle, "rectangle", "Retângulo", "rectangle", 'R'},
    {DrawingTool::ellipse, "ellipse", "Círculo", "circle", 'O'},
    {DrawingTool::arrow, "arrow", "Seta", "arrow.up.right", 'A'},
    {DrawingTool::line, "line", "Linha", "line.diagonal", 'L'},
    {DrawingTool::pen, "pen", "Desenho livre", "pencil.tip", 'P'},
    {DrawingTool::marker, "marker", "Marca-texto", "highlighter", 'H'},
    {DrawingTool::text, "text", "Texto", "textformat", 'T'},
    {DrawingTool::number, "number", "Numerar", "number.circle", 'N'},
    {DrawingTool::redact, "redact", "Ocultar área", "rectangle.fill", 'B'},
};

TEST(DrawingTool, EveryCaseInOrderWithItsFacts) {
    ASSERT_EQ(DrawingTools::allCases.size(), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const ToolRow &row = kRows[i];
        const DrawingTool tool = DrawingTools::allCases[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(tool, row.tool);
        EXPECT_EQ(rawValue(tool), QString::fromUtf8(row.raw));
        EXPECT_EQ(id(tool), QString::fromUtf8(row.raw));
        EXPECT_EQ(label(tool), QString::fromUtf8(row.label));
        EXPECT_EQ(symbol(tool), QString::fromUtf8(row.symbol));
        EXPECT_EQ(shortcut(tool), QChar::fromLatin1(row.shortcut));
        EXPECT_EQ(drawingToolFromRawValue(rawValue(tool)), tool);
    }
}

TEST(DrawingTool, ShortcutsAreDistinctUpperCaseLetters) {
    std::set<char16_t> seen;
    for (DrawingTool tool : DrawingTools::allCases) {
        const QChar key = shortcut(tool);
        EXPECT_TRUE(key >= QLatin1Char('A') && key <= QLatin1Char('Z')) << key.toLatin1();
        EXPECT_TRUE(seen.insert(key.unicode()).second) << "shared key " << key.toLatin1();
    }
}

TEST(DrawingTool, RawValueMatchingIsExact) {
    for (const char *raw :
         {"Select", "SELECT", " select", "select ", "", "fileAndClipboard", "circle", "redact\n"}) {
        EXPECT_FALSE(drawingToolFromRawValue(QString::fromUtf8(raw)).has_value()) << raw;
    }
}

} // namespace
