/*
 * Checks the toolbar's measurements, colours and text on the real window that the fixture shows.
 * The geometry tests read positions inside the panel. The painting tests grab a widget into a
 * Shot, read single pixels at logical positions and compare them exactly or through near().
 * Several sample a corner pixel first as the backdrop, so that the expected colour follows what is
 * really behind the widget. The last two cover digits of equal width, first in Typography itself
 * and then in the dimensions label.
 */
#include "ToolbarFixture.h"

#include "Palette.h"
#include "SwatchButton.h"
#include "SymbolButton.h"
#include "Symbols.h"
#include "ToolbarLabels.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

using ToolbarLook = ToolbarFixture;

// A widget's picture at device pixels, with a reader by logical position.
struct Shot {
    // Declared before dpr, because members are initialised in declaration order and dpr is read
    // from this picture.
    QImage image;
    qreal dpr;

    explicit Shot(QWidget *widget)
        : image(widget->grab().toImage().convertToFormat(QImage::Format_ARGB32)),
          dpr(image.devicePixelRatio()) {}
    // Scales a logical position to device pixels and rounds down: (12.5, 2.1) reads pixel (12, 2)
    // at density 1 and (25, 4) at density 2. The position must lie inside the picture.
    QColor at(qreal x, qreal y) const {
        return QColor::fromRgba(image.pixel(int(std::floor(x * dpr)), int(std::floor(y * dpr))));
    }
};

// Compares channel by channel; a difference equal to the tolerance still counts as near. Alpha
// plays no part.
bool near(const QColor &a, const QColor &b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(ToolbarLook, PanelIsSixHundredSeventyWide) {
    EXPECT_EQ(toolbar->width(), 670);
    EXPECT_EQ(toolbar->sizeHint().width(), 670);
}

TEST_F(ToolbarLook, PartsHaveTheirSizes) {
    const struct {
        const char *part;
        QSize size; // a zero height: only the width is fixed
    } rows[] = {
        {"tool.select", {34, 34}},  {"tool.redact", {34, 34}}, {"undo", {30, 34}},
        {"redo", {30, 34}},         {"cancel", {30, 34}},      {"swatch.Coral", {25, 27}},
        {"swatch.Preto", {25, 27}}, {"width", {60, 0}},        {"destination", {187, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.part);
        const QWidget *widget = part<QWidget>(QString::fromUtf8(row.part));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->width(), row.size.width());
        if (row.size.height() > 0) {
            EXPECT_EQ(widget->height(), row.size.height());
        }
    }
    EXPECT_EQ(part<QWidget>(QStringLiteral("finish"))->height(), 31);
}

// Inset 14 all round, 10 between rows; rows two and three span the width.
TEST_F(ToolbarLook, RowsAreInsetAndSpaced) {
    const QWidget *firstTool = part<QWidget>(QStringLiteral("tool.select"));
    const QWidget *finish = part<QWidget>(QStringLiteral("finish"));
    const QWidget *coral = part<QWidget>(QStringLiteral("swatch.Coral"));
    const QWidget *hint = part<QWidget>(QStringLiteral("hint"));
    const QWidget *dimensions = part<QWidget>(QStringLiteral("dimensions"));
    EXPECT_EQ(firstTool->y(), 14);
    // The second row starts at 58. Its 31 high button ends at 89, which puts the hint at 99.
    EXPECT_EQ(finish->y(), 14 + 34 + 10);
    EXPECT_EQ(coral->geometry().center().y(), finish->geometry().center().y());
    EXPECT_EQ(coral->x(), 14);
    // QRect::right() is x + width - 1, so adding 1 gives the edge just past the button, here 656.
    // bottom() needs the same correction below.
    EXPECT_EQ(finish->geometry().right() + 1, 670 - 14);
    EXPECT_EQ(hint->x(), 14);
    EXPECT_EQ(hint->y(), finish->geometry().bottom() + 1 + 10);
    EXPECT_EQ(dimensions->geometry().right() + 1, 670 - 14);
    EXPECT_EQ(toolbar->height(), hint->geometry().bottom() + 1 + 14);
    // The first row is narrower than the panel and sits in its middle.
    const QWidget *cancel = part<QWidget>(QStringLiteral("cancel"));
    // The row begins 38 + 8 + 1 + 8 = 55 before the first tool. The space left of it is compared
    // with the space after the cancel button; a difference of 1 is allowed because an odd
    // remainder cannot be halved in whole pixels.
    const int left = firstTool->x() - (5 + 28 + 5) - 8 - 1 - 8;
    EXPECT_LE(std::abs(left - (670 - 1 - cancel->geometry().right())), 1);
}

// The panel is painted by the toolbar itself, rounded, so the canvas shows in its corners.
TEST_F(ToolbarLook, RoundedPanelOverTheCanvas) {
    // The host is grabbed rather than the toolbar, so that what lies behind the panel is in the
    // picture. Panel positions are therefore offset by the toolbar's own.
    const Shot shot(&host);
    const QPointF origin = toolbar->pos();
    EXPECT_EQ(shot.at(origin.x() + 1, origin.y() + 1), hostColor);
    EXPECT_EQ(shot.at(origin.x() + 669, origin.y() + toolbar->height() - 2), hostColor);

    // Column 7 lies within the 14 wide inset, clear of the rows. The expected colour is 98 % panel
    // over 2 % host, about (20, 21, 26) in 8-bit channels.
    const QColor interior = shot.at(origin.x() + 7, origin.y() + 70);
    const QColor expected = QColor::fromRgbF(0.065f * 0.98f + hostColor.redF() * 0.02f,
                                             0.08f * 0.98f + hostColor.greenF() * 0.02f,
                                             0.1f * 0.98f + hostColor.blueF() * 0.02f);
    EXPECT_TRUE(near(interior, expected)) << qPrintable(interior.name());
    const QColor edge = shot.at(origin.x() + 335, origin.y());
    EXPECT_GT(edge.lightness(), interior.lightness() + 10) << qPrintable(edge.name());
}

// Over a colour, white at `opacity`.
QColor whiteOver(const QColor &under, qreal opacity) {
    // Blends each channel separately: 0.1 under white at 0.15 gives 0.1 * 0.85 + 0.15 = 0.235, and
    // opacity 1 gives pure white whatever lies below.
    return QColor::fromRgbF(float(under.redF() * (1 - opacity) + opacity),
                            float(under.greenF() * (1 - opacity) + opacity),
                            float(under.blueF() * (1 - opacity) + opacity));
}

TEST_F(ToolbarLook, OnlyTheMarkedSwatchHasTheFullRing) {
    editor.setColor(QColor(Qt::black));
    for (SwatchButton *swatch : toolbar->findChildren<SwatchButton *>()) {
        SCOPED_TRACE(qPrintable(swatch->name()));
        const Shot shot(swatch);
        // The corner is about 18 from the centre and so outside the ring, which makes it the
        // backdrop that the ring is blended over.
        const QColor panel = shot.at(0.5, 0.5);
        // The top of the ring, 11.5 above the centre of the 25 x 27 box.
        const QColor ring = shot.at(12.5, 2.1);
        const qreal opacity = swatch->name() == QStringLiteral("Preto") ? 1.0 : 0.15;
        EXPECT_TRUE(near(ring, whiteOver(panel, opacity)))
            << qPrintable(ring.name() + u' ' + panel.name());
        // The dot itself is the colour.
        EXPECT_TRUE(near(shot.at(12.5, 13.5), swatch->color(), 1));
    }
}

TEST_F(ToolbarLook, HighlightedToolIsBlackOnMint) {
    editor.setTool(DrawingTool::rectangle);
    const Shot chosen(part<QWidget>(QStringLiteral("tool.rectangle")));
    EXPECT_EQ(chosen.at(2, 17).rgb(), Palette::mint.rgb());
    // The rectangle's left side, 3 units into the symbol box.
    const qreal box = ToolbarStyle::toolSymbolBox;
    // The symbol box is centred in the 34 wide button and its drawing is 24 units wide. A box of
    // 16, for example, would start at 9 and have this stroke at 9 + 2 = 11.
    EXPECT_EQ(chosen.at((34 - box) / 2 + 3 * box / 24, 17).rgb(), QColor(Qt::black).rgb());
    // The corner stays clear of the plate.
    EXPECT_NE(chosen.at(0.2, 0.2).rgb(), Palette::mint.rgb());
    const Shot other(part<QWidget>(QStringLiteral("tool.ellipse")));
    EXPECT_EQ(other.at(2, 17), other.at(0.5, 0.5));
}

TEST_F(ToolbarLook, FinishButtonIsMintWithRoundedCorners) {
    const Shot shot(part<QWidget>(QStringLiteral("finish")));
    // The picture's width is in device pixels, so it is divided by the density before at() scales
    // it again.
    EXPECT_EQ(shot.at(shot.image.width() / shot.dpr / 2, 2).rgb(), Palette::mint.rgb());
    // The wide tolerance demands a clear difference: a corner with just a trace of the backdrop in
    // it would still count as mint and fail.
    EXPECT_FALSE(near(shot.at(0.2, 0.2), Palette::mint, 40));
}

// A symbol on the toolbar is drawn at the screen's pixels: on a double-density
// screen it matches the symbol painted at twice the size, not an enlargement.
TEST_F(ToolbarLook, SymbolsArePaintedAtTheScreensDensity) {
    QWidget *button = part<QWidget>(QStringLiteral("tool.ellipse"));
    const Shot shot(button);
    EXPECT_EQ(shot.dpr, button->devicePixelRatioF());
    EXPECT_EQ(shot.image.size(), QSize(34, 34) * shot.dpr);

    // This image keeps a density of 1, so its painter works in device pixels and the offsets are
    // scaled by hand. The fresh tool is select, so ellipse has no plate and the plain backdrop is
    // the right ground.
    QImage expected(shot.image.size(), QImage::Format_ARGB32);
    expected.fill(shot.at(0.5, 0.5));
    QPainter painter(&expected);
    const qreal box = ToolbarStyle::toolSymbolBox;
    painter.drawPixmap(QPointF((34 - box) / 2 * shot.dpr, (34 - box) / 2 * shot.dpr),
                       Symbols::pixmap(QStringLiteral("circle"), DarkStyle::white(0.86),
                                       int(box * shot.dpr), 1.0));
    painter.end();
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!near(expected.pixelColor(x, y), shot.image.pixelColor(x, y), 2))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ToolbarLook, TextSizesAreLogicalPixels) {
    EXPECT_EQ(QFontInfo(Typography::font(16)).pixelSize(), 16);
    EXPECT_EQ(QFontInfo(Typography::font(21, QFont::Bold)).pixelSize(), 21);
    const qreal small = QFontMetricsF(Typography::font(10.5), toolbar).height();
    const qreal twice = QFontMetricsF(Typography::font(21), toolbar).height();
    EXPECT_NEAR(small * 2, twice, 1.5);
    const QFont hint = part<QLabel>(QStringLiteral("hint"))->font();
    EXPECT_NEAR(QFontMetricsF(hint, toolbar).height(), small, 0.01);
}

// Digits of unequal width in the font still take equal cells.
TEST(Typography, DigitsTakeEqualCells) {
    QFont proportional;
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(20);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(QStringLiteral("111")) !=
            metrics.horizontalAdvance(QStringLiteral("888"))) {
            proportional = font;
            break;
        }
    }
    if (proportional.family().isEmpty() || QFontMetricsF(proportional).height() == 0)
        GTEST_SKIP() << "no font with proportional digits installed";

    EXPECT_EQ(Typography::tabularWidth(proportional, QStringLiteral("111 × 111")),
              Typography::tabularWidth(proportional, QStringLiteral("888 × 888")));

    // What follows a digit starts at the same place whichever the digit.
    const auto draw = [&](const QString &text) {
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        Typography::drawTabular(painter, QPointF(2, 30), proportional, text);
        return image;
    };
    const qreal cell = Typography::tabularWidth(proportional, QStringLiteral("1"));
    // The first column past the digit's cell, plus one to keep clear of soft edges: a cell of 11.3
    // gives ceil(13.3) + 1 = 15. From there on both pictures should hold just the 0.
    const int after = int(std::ceil(2 + cell)) + 1;
    const QImage one = draw(QStringLiteral("10")).copy(after, 0, 120 - after, 40);
    const QImage eight = draw(QStringLiteral("80")).copy(after, 0, 120 - after, 40);
    EXPECT_EQ(one, eight);
}

TEST_F(ToolbarLook, DimensionsKeepTheirWidthAsDigitsChange) {
    auto *dimensions = part<TabularLabel>(QStringLiteral("dimensions"));
    ScreenEdit ones(QSize(1111, 1111));
    ScreenEdit eights(QSize(8888, 8888));
    editor.setScreen(&ones);
    // The texts are asserted first, since equal widths would prove nothing if the label had not
    // followed the change.
    ASSERT_EQ(dimensions->text(), QStringLiteral("1111 × 1111 px"));
    const int narrow = dimensions->sizeHint().width();
    editor.setScreen(&eights);
    ASSERT_EQ(dimensions->text(), QStringLiteral("8888 × 8888 px"));
    EXPECT_EQ(dimensions->sizeHint().width(), narrow);
    EXPECT_EQ(narrow, int(std::ceil(Typography::tabularWidth(dimensions->font(),
                                                             QStringLiteral("1111 × 1111 px")))));
}

} // namespace
