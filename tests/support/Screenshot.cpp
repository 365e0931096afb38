#include "Screenshot.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Every choice below comes from this generator (the "minimal standard" one, written out) so that
// a size gives the same pixels on every platform; the standard distributions vary by library.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    std::uint32_t next() {
        m_state = static_cast<std::uint32_t>((std::uint64_t(m_state) * 48271u) % 2147483647u);
        return m_state;
    }
    int below(int n) { return n > 0 ? int(next() % std::uint32_t(n)) : 0; }

private:
    std::uint32_t m_state;
};

std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    return h ^ (h >> 15);
}

const QStringList &words() {
    static const QStringList list = {
        "capture", "window", "the",     "of",     "and",    "selection", "export",  "image",
        "a",       "to",     "pixel",   "render", "screen", "is",        "file",    "with",
        "in",      "label",  "toolbar", "for",    "color",  "marker",    "arrow",   "display",
        "on",      "scale",  "buffer",  "shadow", "frame",  "settings",  "preview", "clipboard",
        "that",    "save",   "opacity", "text",   "layer",  "canvas",    "zoom",    "it",
    };
    return list;
}

QString sentence(Dice &dice, int wordCount) {
    QStringList out;
    for (int i = 0; i < wordCount; ++i)
        out << words()[dice.below(int(words().size()))];
    QString s = out.join(' ');
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

QFont uiFont(double pixelSize, bool bold = false, bool mono = false) {
    QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A photograph's look: smooth shapes of colour under sensor grain, which is what keeps
// real photos from compressing like the rest of a screen.
QImage photo(QSize size, std::uint32_t seed) {
    QImage image(size, QImage::Format_RGB32);
    // Smoothly interpolated lattice noise, one lattice per octave and channel.
    auto octave = [&](int x, int y, int cell, std::uint32_t salt) {
        const int gx = x / cell, gy = y / cell;
        const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        auto at = [&](int cx, int cy) {
            return double(hash(std::uint32_t(cx) * 7 + salt, std::uint32_t(cy) ^ seed) & 0xff);
        };
        const double top = at(gx, gy) * (1 - sx) + at(gx + 1, gy) * sx;
        const double bottom = at(gx, gy + 1) * (1 - sx) + at(gx + 1, gy + 1) * sx;
        return top * (1 - sy) + bottom * sy;
    };
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double sky = 1.0 - double(y) / std::max(1, size.height());
        for (int x = 0; x < size.width(); ++x) {
            const double light =
                0.55 * octave(x, y, 160, 1) + 0.3 * octave(x, y, 40, 2) + 0.15 * octave(x, y, 9, 3);
            const double warmth = octave(x, y, 220, 4) / 255.0;
            const double tone[3] = {light * (0.7 + 0.5 * warmth) + 30 * sky, light * 0.9 + 40 * sky,
                                    light * (1.2 - 0.5 * warmth) + 70 * sky};
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                const int grain = int(hash(std::uint32_t(x), std::uint32_t(y) * 3 + c) % 13) - 6;
                rgb[c] = std::clamp(int(tone[c]) + grain, 0, 255);
            }
            row[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

void drawIcon(QPainter &p, QRectF r, Dice &dice) {
    static const QColor tints[] = {QColor(0x2f, 0x80, 0xed), QColor(0xeb, 0x57, 0x57),
                                   QColor(0x27, 0xae, 0x60), QColor(0xf2, 0x99, 0x4a),
                                   QColor(0x9b, 0x51, 0xe0), QColor(0x56, 0xcc, 0xf2)};
    const QColor tint = tints[dice.below(6)];
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, tint.lighter(130));
    g.setColorAt(1, tint.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.22, r.height() * 0.22);
    p.setBrush(QColor(255, 255, 255, 230));
    const QRectF inner =
        r.adjusted(r.width() * 0.28, r.height() * 0.28, -r.width() * 0.28, -r.height() * 0.28);
    switch (dice.below(3)) {
    case 0:
        p.drawEllipse(inner);
        break;
    case 1: {
        QPainterPath path;
        path.moveTo(inner.left(), inner.bottom());
        path.lineTo(inner.center().x(), inner.top());
        path.lineTo(inner.right(), inner.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    default:
        p.drawRect(inner.adjusted(0, inner.height() * 0.2, 0, -inner.height() * 0.2));
    }
}

void drawShadow(QPainter &p, QRectF r, double spread) {
    p.setPen(Qt::NoPen);
    const int steps = 8;
    for (int i = steps; i > 0; --i) {
        const double grow = spread * i / steps;
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(r.adjusted(-grow, -grow + spread * 0.3, grow, grow + spread * 0.3),
                          10 + grow, 10 + grow);
    }
}

// Draws a window frame with title bar and returns the content area.
QRectF drawWindow(QPainter &p, QRectF r, const QString &title, QColor body, double bar) {
    drawShadow(p, r, 18);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(body);
    p.drawRoundedRect(r, 10, 10);
    const QRectF titleBar(r.left(), r.top(), r.width(), bar);
    QLinearGradient g(titleBar.topLeft(), titleBar.bottomLeft());
    g.setColorAt(0, QColor(0xf6, 0xf6, 0xf6));
    g.setColorAt(1, QColor(0xe4, 0xe4, 0xe4));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    QPainterPath top;
    top.addRoundedRect(titleBar.adjusted(0.5, 0.5, -0.5, 0), 10, 10);
    top.addRect(titleBar.adjusted(0.5, bar / 2, -0.5, 0));
    p.drawPath(top.simplified());
    const QColor lights[] = {QColor(0xff, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e),
                             QColor(0x28, 0xc8, 0x40)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lights[i]);
        p.drawEllipse(QPointF(r.left() + bar * (0.6 + 0.75 * i), r.top() + bar / 2), bar * 0.24,
                      bar * 0.24);
    }
    p.setPen(QColor(0x4a, 0x4a, 0x4a));
    p.setFont(uiFont(bar * 0.46, true));
    p.drawText(titleBar, Qt::AlignCenter, title);
    return r.adjusted(1, bar, -1, -1);
}

void drawEditor(QPainter &p, QRectF area, Dice &dice) {
    const double gutter = 48;
    const double lineHeight = 17;
    p.fillRect(QRectF(area.left(), area.top(), gutter, area.height()), QColor(0x25, 0x26, 0x2b));
    const QFont mono = uiFont(12.5, false, true);
    p.setFont(mono);
    const QColor syntax[] = {QColor(0xc6, 0x78, 0xdd), QColor(0x61, 0xaf, 0xef),
                             QColor(0x98, 0xc3, 0x79), QColor(0xe5, 0xc0, 0x7b),
                             QColor(0xab, 0xb2, 0xbf), QColor(0x7f, 0x84, 0x8e)};
    static const QStringList tokens = {"const",  "auto", "return", "if",   "for",
                                       "QImage", "int",  "image",  "rows", "width",
                                       "=",      "+",    "(",      ")",    "{",
                                       "}",      "->",   "size_t", "data", "// keeps the row",
                                       "0x7f",   "255"};
    int line = 1;
    for (double y = area.top() + 6; y + lineHeight < area.bottom(); y += lineHeight, ++line) {
        p.setPen(QColor(0x63, 0x6d, 0x83));
        p.drawText(QRectF(area.left(), y, gutter - 10, lineHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
        if (dice.below(7) == 0)
            continue;
        double x = area.left() + gutter + 12 + 28 * dice.below(4);
        const int count = 2 + dice.below(9);
        for (int i = 0; i < count && x < area.right() - 60; ++i) {
            const QString token = tokens[dice.below(int(tokens.size()))];
            p.setPen(syntax[dice.below(6)]);
            p.drawText(QPointF(x, y + lineHeight * 0.78), token);
            x += 8 * (token.size() + 1);
        }
    }
}

void drawDocument(QPainter &p, QRectF area, Dice &dice, const QImage &picture, double scale) {
    double y = area.top() + 28;
    const double left = area.left() + 36;
    const double right = area.right() - 36;
    bool pictureDrawn = false;
    while (y < area.bottom() - 30) {
        if (dice.below(6) == 0) {
            p.setPen(QColor(0x1d, 0x1d, 0x1f));
            p.setFont(uiFont(20, true));
            p.drawText(QPointF(left, y + 20), sentence(dice, 3 + dice.below(4)));
            y += 36;
            continue;
        }
        if (!pictureDrawn && y > area.top() + area.height() * 0.3) {
            const QRectF target(left, y, std::min(right - left, 560.0), 330);
            // Drawn in device pixels: photos on a screen are not resampled.
            p.save();
            p.resetTransform();
            p.drawImage(QPointF(target.left() * scale, target.top() * scale), picture);
            p.restore();
            y += picture.height() / scale + 18;
            pictureDrawn = true;
            continue;
        }
        p.setFont(uiFont(14));
        const int lines = 2 + dice.below(5);
        for (int i = 0; i < lines && y < area.bottom() - 30; ++i) {
            p.setPen(dice.below(9) == 0 ? QColor(0x06, 0x69, 0xd9) : QColor(0x33, 0x33, 0x36));
            p.drawText(QPointF(left, y + 16), sentence(dice, 8 + dice.below(8)));
            y += 22;
        }
        y += 14;
    }
}

void drawSidebarList(QPainter &p, QRectF area, Dice &dice, bool translucent) {
    const double sidebar = std::min(220.0, area.width() * 0.35);
    p.fillRect(QRectF(area.left(), area.top(), sidebar, area.height()),
               translucent ? QColor(0xec, 0xec, 0xf0, 200) : QColor(0xec, 0xec, 0xf0));
    p.setFont(uiFont(13));
    for (double y = area.top() + 12; y + 26 < area.bottom(); y += 28) {
        drawIcon(p, QRectF(area.left() + 14, y + 3, 20, 20), dice);
        p.setPen(QColor(0x2b, 0x2b, 0x2e));
        p.drawText(QPointF(area.left() + 44, y + 18), sentence(dice, 1 + dice.below(2)));
    }
    int row = 0;
    for (double y = area.top(); y + 30 < area.bottom(); y += 30, ++row) {
        const QRectF line(area.left() + sidebar, y, area.width() - sidebar, 30);
        p.fillRect(line, row % 2 ? QColor(0xf4, 0xf5, 0xf7) : Qt::white);
        if (row == 3)
            p.fillRect(line, QColor(0x0a, 0x84, 0xff, translucent ? 90 : 255));
        drawIcon(p, QRectF(line.left() + 12, y + 5, 20, 20), dice);
        p.setPen(row == 3 && !translucent ? Qt::white : QColor(0x22, 0x22, 0x22));
        p.drawText(QPointF(line.left() + 42, y + 20), sentence(dice, 2 + dice.below(4)));
        p.setPen(QColor(0x8a, 0x8a, 0x8e));
        p.drawText(QPointF(line.right() - 150, y + 20),
                   QStringLiteral("%1 KB").arg(1 + dice.below(9000)));
    }
}

void drawTerminal(QPainter &p, QRectF area, Dice &dice) {
    p.setFont(uiFont(12, false, true));
    for (double y = area.top() + 16; y < area.bottom() - 4; y += 16) {
        p.setPen(dice.below(5) == 0 ? QColor(0x5f, 0xd7, 0x87) : QColor(0xd0, 0xd0, 0xd0));
        p.drawText(QPointF(area.left() + 8, y),
                   (dice.below(4) == 0 ? "$ " : "") + sentence(dice, 1 + dice.below(9)).toLower());
    }
}

} // namespace

QImage makeScreenshot(QSize pixels, bool withAlpha) {
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(Qt::transparent);

    // Laid out on a 2560-point wide desktop; bigger grabs are HiDPI screens.
    const double scale = std::max(1.0, pixels.width() / 2560.0);
    const double w = pixels.width() / scale;
    const double h = pixels.height() / scale;
    Dice dice(0x5eed + std::uint32_t(pixels.width()) * 31u + std::uint32_t(pixels.height()));

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);

    // Wallpaper; on a translucent capture it fades out towards the top right corner.
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(0x1e, 0x3c, 0x72));
    sky.setColorAt(0.55, QColor(0x6a, 0x3d, 0x9a));
    sky.setColorAt(1, QColor(0xe0, 0x7a, 0x5f));
    p.fillRect(QRectF(0, 0, w, h), sky);
    QRadialGradient glow(QPointF(w * 0.7, h * 0.35), std::max(w, h) * 0.4);
    glow.setColorAt(0, QColor(255, 220, 180, 110));
    glow.setColorAt(1, QColor(255, 220, 180, 0));
    p.fillRect(QRectF(0, 0, w, h), glow);
    if (withAlpha) {
        QLinearGradient fade(w * 0.5, h * 0.5, w, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(0.8, QColor(0, 0, 0, 255));
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillRect(QRectF(0, 0, w, h), fade);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // Menu bar.
    const double menu = 28;
    p.fillRect(QRectF(0, 0, w, menu), QColor(0xf5, 0xf5, 0xf7, withAlpha ? 170 : 235));
    p.setFont(uiFont(14, true));
    p.setPen(QColor(0x1d, 0x1d, 0x1f));
    double mx = 18;
    for (const char *item : {"Stillmark", "File", "Edit", "View", "Window", "Help"}) {
        p.drawText(QPointF(mx, 19), item);
        mx += 14 * std::strlen(item) * 0.62 + 26;
        p.setFont(uiFont(14));
    }
    p.drawText(QRectF(0, 0, w - 18, menu), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Tue 14:%1").arg(10 + dice.below(50)));

    const QImage picture = photo(QSize(int(560 * scale), int(330 * scale)), 77);

    const QRectF editor(w * 0.03, h * 0.07, w * 0.46, h * 0.72);
    drawEditor(p, drawWindow(p, editor, "PngEncoder.cpp", QColor(0x28, 0x2c, 0x34), 30), dice);

    const QRectF browser(w * 0.42, h * 0.12, w * 0.40, h * 0.78);
    drawDocument(p, drawWindow(p, browser, "Stillmark — Documentation", Qt::white, 30), dice,
                 picture, scale);

    const QRectF files(w * 0.62, h * 0.05, w * 0.35, h * 0.36);
    drawSidebarList(p, drawWindow(p, files, "Screenshots", Qt::white, 30), dice, withAlpha);

    const QRectF terminal(w * 0.06, h * 0.62, w * 0.30, h * 0.28);
    drawTerminal(
        p, drawWindow(p, terminal, "zsh", QColor(0x1a, 0x1a, 0x1a, withAlpha ? 215 : 255), 26),
        dice);

    // Dock.
    const int icons = 14;
    const double iconSize = 52;
    const double dockWidth = icons * (iconSize + 10) + 20;
    const QRectF dock((w - dockWidth) / 2, h - iconSize - 26, dockWidth, iconSize + 18);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(QColor(0xee, 0xee, 0xf2, withAlpha ? 120 : 200));
    p.drawRoundedRect(dock, 18, 18);
    for (int i = 0; i < icons; ++i)
        drawIcon(p,
                 QRectF(dock.left() + 15 + i * (iconSize + 10), dock.top() + 9, iconSize, iconSize),
                 dice);
    p.end();
    return image;
}
