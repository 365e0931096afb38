/*
 * Runs a table of labels through KeyText and compares the result with the text expected. Modifier
 * glyphs become names joined by plus signs, in one fixed order whatever order they came in.
 */
#include "KeyText.h"

#include <gtest/gtest.h>

namespace {

struct KeyRow {
    const char *text;
    const char *spelled;
};

// Both ⌘ and ⌃ become Ctrl. A modifier with no key right after it stays a glyph.
const KeyRow kRows[] = {
    {"⌘V", "Ctrl+V"},
    {"⇧⌘Z", "Ctrl+Shift+Z"},
    {"⌘⇧Z", "Ctrl+Shift+Z"},
    {"⌃⇧1", "Ctrl+Shift+1"},
    {"⌥⌘S", "Ctrl+Alt+S"},
    {"Desfazer (⌘Z)", "Desfazer (Ctrl+Z)"},
    {"Refazer (⇧⌘Z)", "Refazer (Ctrl+Shift+Z)"},
    {"⌘C ou ⌘S", "Ctrl+C ou Ctrl+S"},
    {"Cancelar (Esc)", "Cancelar (Esc)"},
    {"Retângulo (R)", "Retângulo (R)"},
    {"Concluir ↩", "Concluir ↩"},
    {"⌘ sozinho", "⌘ sozinho"},
    {"fim ⌘", "fim ⌘"},
    {"", ""},
};

TEST(KeyText, SpellsOutModifierGlyphs) {
    for (const KeyRow &row : kRows) {
        EXPECT_EQ(KeyText::spelledOut(QString::fromUtf8(row.text)), QString::fromUtf8(row.spelled))
            << row.text;
    }
}

TEST(KeyText, ThisPlatformPressesCtrl) {
    EXPECT_EQ(KeyText::forPlatform(QStringLiteral("Refazer (⇧⌘Z)")),
              QStringLiteral("Refazer (Ctrl+Shift+Z)"));
}

} // namespace
