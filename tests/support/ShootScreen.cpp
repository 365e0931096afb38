// shoot_screen OUT.png [X Y W H]: the primary screen (or a part of it) as
// another client sees it, for the README's pictures.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    if (arguments.size() != 1 && arguments.size() != 5) {
        std::fputs("uso: shoot_screen SAIDA.png [X Y L A]\n", stderr);
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    int area[4] = {0, 0, -1, -1};
    for (int i = 0; i < 4 && arguments.size() == 5; ++i)
        area[i] = arguments[i + 1].toInt();
    const QPixmap shot = screen->grabWindow(0, area[0], area[1], area[2], area[3]);
    return shot.save(arguments[0], "PNG") ? 0 : 1;
}
