// What only the tools have; what they share with the destinations is in
// CaseTablesTest.cpp.
#include "DrawingTool.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each tool is told apart by what the toolbar shows of it: its name (see
// CaseTablesTest.cpp) and its symbol.
TEST(DrawingTool, SymbolsAreDistinct) {
    std::set<QString> symbols;
    for (const DrawingTool tool : DrawingTools::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(tool)));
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

} // namespace
