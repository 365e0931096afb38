/*
 * Builds the unchanging upper part of the home window out of small widgets. Each public function
 * returns a new layout without a parent and keeps no pointer to it, so the caller has to add it to
 * a layout that is installed on a widget; only then do the widgets inside get a parent that shows
 * and deletes them. HomeView's constructor does this from top to bottom, and the local helpers
 * supply the plain rows and columns.
 */
#include "HomeBlocks.h"

#include "HomeWidgets.h"

#include "DarkStyle.h"
#include "DrawingTool.h"
#include "HomeLook.h"
#include "KeyText.h"
#include "Palette.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The margins are zeroed because a layout installed straight on a widget, as in the header's tile,
// would otherwise take the style's default ones.
QHBoxLayout *row(int spacing) {
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *column(int spacing) {
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

namespace HomeBlocks {

using namespace Home;

QLayout *header() {
    QColor tint = Palette::mint;
    tint.setAlphaF(0.1f);
    auto *tile = new Plate(tint, 14);
    tile->setFixedSize(50, 50);
    auto *tileLayout = row(0);
    tileLayout->addWidget(
        new SymbolView(QStringLiteral("viewfinder"), HomeLook::symbolBox(27), Palette::mint), 0,
        Qt::AlignCenter);
    tile->setLayout(tileLayout);

    QFont motto = Typography::mono(9, QFont::DemiBold);
    motto.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    auto *names = column(3);
    names->addWidget(
        HomeLook::label(QStringLiteral("Stillmark"), Typography::font(21, QFont::Bold), Qt::white));
    names->addWidget(
        HomeLook::label(QStringLiteral("CAPTURE. ANOTE. COLE."), motto, HomeLook::secondary));

    auto *layout = row(11);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addLayout(names);
    // Takes up the free width, which pushes the label after it to the right edge.
    layout->addStretch(1);
    layout->addWidget(HomeLook::label(QStringLiteral("LOCAL · SEM CONTA"),
                                      Typography::mono(9, QFont::Medium), Palette::mint),
                      0, Qt::AlignVCenter);
    return layout;
}

QLayout *headline() {
    QFont title = Typography::font(47, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -2);
    auto *layout = column(11);
    layout->addWidget(
        new TextBlock(QStringLiteral("Sua tela.\nSeu rabisco."), title, Qt::white, -4));
    layout->addWidget(new TextBlock(QStringLiteral("Congele o momento, destaque o que importa\ne "
                                                   "leve a captura para onde quiser."),
                                    Typography::font(14), DarkStyle::white(0.55), 4));
    return layout;
}

QLayout *shortcut() {
    auto *layout = row(7);
    for (const QString &cap : HomeLook::hotKeyCaps())
        layout->addWidget(new KeyCap(cap), 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(HomeLook::label(QStringLiteral("em qualquer app"), Typography::font(12),
                                      HomeLook::secondary),
                      0, Qt::AlignVCenter);
    layout->addStretch(1);
    return layout;
}

QLayout *tools() {
    auto *layout = row(20);
    // Replaces the zero margins from row(). With the 25 pixels HomeView puts between blocks, the
    // tools stand 25 + 8 = 33 pixels from their neighbours.
    layout->setContentsMargins(0, 8, 0, 8);
    // This list decides which tools appear and in what order; a new DrawingTool is not shown until
    // it is named here.
    for (const DrawingTool tool : {DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
                                   DrawingTool::pen, DrawingTool::text, DrawingTool::redact}) {
        auto *toolColumn = column(8);
        toolColumn->addWidget(new SymbolView(symbol(tool), HomeLook::symbolBox(17), Palette::mint),
                              0, Qt::AlignHCenter);
        toolColumn->addWidget(
            HomeLook::label(label(tool), Typography::font(9), HomeLook::secondary), 0,
            Qt::AlignHCenter);
        layout->addLayout(toolColumn);
    }
    layout->addStretch(1);
    return layout;
}

} // namespace HomeBlocks
