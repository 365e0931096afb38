/*
 * Supplies the dark widget colours and the outline for rounded panels. The palette sets enabled
 * and disabled groups separately; the outline is computed from the rectangle and radius alone,
 * with no shared state.
 */
#include "DarkStyle.h"

#include "Palette.h"

namespace DarkStyle {

QPalette palette() {
    const QColor panel = QColor::fromRgbF(0.065f, 0.08f, 0.1f);
    const QColor raised = QColor::fromRgbF(0.15f, 0.17f, 0.2f);
    QPalette palette;
    // Active and inactive windows get equal colours, so losing the focus does not change the look.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, panel);
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Base, raised);
        palette.setColor(group, QPalette::AlternateBase, panel);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::Button, raised);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
        palette.setColor(group, QPalette::Highlight, Palette::mint);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
        palette.setColor(group, QPalette::ToolTipBase, raised);
        palette.setColor(group, QPalette::ToolTipText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, white(0.5));
        palette.setColor(group, QPalette::Light, white(0.2));
        palette.setColor(group, QPalette::Midlight, white(0.12));
        palette.setColor(group, QPalette::Mid, white(0.1));
        palette.setColor(group, QPalette::Dark, QColor::fromRgbF(0.03f, 0.04f, 0.05f));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled fields and buttons take the panel's colour, so they lose their raised look, and
    // their text fades to 30% white below.
    palette.setColor(QPalette::Disabled, QPalette::Window, panel);
    palette.setColor(QPalette::Disabled, QPalette::Base, panel);
    palette.setColor(QPalette::Disabled, QPalette::Button, panel);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, white(0.3));
    return palette;
}

// Each corner is one cubic from 1.5 radii along one edge to 1.5 radii along
// the other; its control points sit so that the middle of the curve lies a
// little outside where a circular arc of the same radius would pass.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    // The corner may use at most half the shorter side, or curves from opposite ends would cross.
    // In a 100 by 20 rectangle, radius 12 asks for 18 and gets 10, so the short sides have no
    // straight part left.
    const qreal reach = qMin(radius * 1.5, qMin(rect.width(), rect.height()) / 2);
    // A zero or negative radius, or an empty rectangle, ends up here as a plain rectangle.
    if (reach <= 0) {
        path.addRect(rect);
        return path;
    }
    // Derived from the limited reach, not from the radius, so a squeezed corner keeps its shape:
    // radius 10 gives reach 15 and handle 3.27, while a reach cut to 10 gives 2.18.
    const qreal handle = reach * (0.327 / 1.5);
    const qreal l = rect.left(), r = rect.right(), t = rect.top(), b = rect.bottom();
    // Goes clockwise from the top edge, just past the top left corner, which is drawn last.
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - handle, t, r, t + handle, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - handle, r - handle, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + handle, b, l, b - handle, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + handle, l + handle, t, l + reach, t);
    path.closeSubpath();
    return path;
}

} // namespace DarkStyle
