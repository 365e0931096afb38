#include "DrawingTool.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The toolbar's buttons and the shortcut search go by the order of declaration.
TEST(DrawingTool, AllCasesFollowTheDeclarationOrder) {
    for (size_t i = 0; i < DrawingTools::allCases.size(); ++i)
        EXPECT_EQ(DrawingTools::allCases[i], static_cast<DrawingTool>(i)) << i;
}

// A raw value names its own tool only if each tool's facts are its own.
TEST(DrawingTool, RawValuesLeadBackToTheirTool) {
    for (const DrawingTool tool : DrawingTools::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(tool)));
        EXPECT_EQ(drawingToolFromRawValue(rawValue(tool)), tool);
        EXPECT_EQ(id(tool), rawValue(tool));
    }
}

// Each tool is told apart by what the toolbar shows of it: its name and its symbol.
TEST(DrawingTool, LabelsAndSymbolsAreDistinct) {
    std::set<QString> labels;
    std::set<QString> symbols;
    for (const DrawingTool tool : DrawingTools::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(tool)));
        EXPECT_FALSE(label(tool).isEmpty());
        EXPECT_TRUE(labels.insert(label(tool)).second);
        EXPECT_TRUE(symbols.insert(symbol(tool)).second);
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
