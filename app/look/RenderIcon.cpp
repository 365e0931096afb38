// A build step, not part of the program: draws an SVG icon into PNGs laid
// out as an icon theme wants them.
//   render_icon ICON.svg THEME_DIR SIZE...
// writes THEME_DIR/SIZExSIZE/apps/ICON.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for bad arguments and 1 for an unreadable SVG or a failed write. Sizes are handled in
// turn, so PNGs written before a bad size or failed write stay on disk.
int main(int argc, char **argv) {
    if (argc < 4) {
        std::fputs("uso: render_icon ICONE.svg PASTA TAMANHO...\n", stderr);
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s: SVG ilegível\n", argv[1]);
        return 1;
    }
    // Drops just the last suffix: "a.b.svg" becomes "a.b.png".
    const QString name = QFileInfo(svg).completeBaseName() + QStringLiteral(".png");
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "render_icon: %s: tamanho inválido\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawing blends onto them, so they must be
        // cleared first.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is stretched to the full square, whatever its own proportions.
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Painting must be finished before the image is saved.
        painter.end();
        // Both %1 markers take the same number, so 48 gives "48x48/apps".
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        // mkpath also succeeds when the folder already exists, so the tool can be run again over
        // its own output.
        if (!theme.mkpath(folder) ||
            !image.save(theme.filePath(folder + QLatin1Char('/') + name))) {
            std::fprintf(stderr, "render_icon: não foi possível gravar %s\n",
                         qPrintable(theme.filePath(folder + QLatin1Char('/') + name)));
            return 1;
        }
    }
    return 0;
}
