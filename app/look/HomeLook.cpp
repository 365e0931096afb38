#include "HomeLook.h"

#include "KeyText.h"

#include <cmath>

namespace HomeLook {

QLabel *label(const QString &text, const QFont &font, const QColor &color) {
    auto *result = new QLabel(text);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

int symbolBox(qreal points) {
    return int(std::lround(points * 4 / 3));
}

QStringList hotKeyCaps() {
    // Where the platform spells the glyphs out, its words are the caps; where
    // it keeps them (the Mac), each cap names its key beside the glyph.
    const QString glyphs = QStringLiteral("⌃⇧1");
    const QString here = KeyText::forPlatform(glyphs);
    if (here == glyphs)
        return {QStringLiteral("control ⌃"), QStringLiteral("shift ⇧"), QStringLiteral("1")};
    return here.split(QLatin1Char('+'));
}

} // namespace HomeLook
