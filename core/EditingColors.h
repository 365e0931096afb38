#pragma once

#include <QColor>

#include <array>

// The colours a mark can take, in sRGB as the dark appearance shows them.
namespace EditingColors {

inline const QColor coral = QColor::fromRgbF(1.0f, 0.28f, 0.34f, 1.0f);
inline const QColor yellow = QColor(255, 214, 10);
inline const QColor mint = QColor(102, 212, 207);
inline const QColor cyan = QColor(90, 200, 245);
inline const QColor purple = QColor(191, 90, 242);

struct NamedColor {
    const char *name;
    QColor color;
};

// The swatches of the toolbar, in order; the first is the editor's starting colour.
inline const std::array<NamedColor, 7> all = {{
    {"Coral", coral},
    {"Amarelo", yellow},
    {"Verde", mint},
    {"Azul", cyan},
    {"Roxo", purple},
    {"Branco", QColor(255, 255, 255)},
    {"Preto", QColor(0, 0, 0)},
}};

} // namespace EditingColors
