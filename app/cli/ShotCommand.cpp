/*
 * Takes a screenshot from the command line, with no window for choosing the area, and writes it as
 * PNG. parse() turns the arguments into Options without looking at the screens; run() checks them
 * against the real screens, loads the marks and only then starts the grab. The grab begins from a
 * timer inside the event loop, and its callback composes the picture, draws the marks, encodes and
 * writes. That callback ends the loop through QCoreApplication::exit(), whose status run()
 * returns. run() therefore needs a QGuiApplication that is not yet in its event loop.
 */
#include "ShotCommand.h"

#include "CaptureExport.h"
#include "RenderCommand.h"
#include "ScreenGrabber.h"
#include "ShotLayout.h"
#include "Terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include <unistd.h>

namespace ShotCommand {

namespace {

// A delay past an hour is a typing slip, not a plan.
constexpr double kLongestDelay = 3600;

const QString kWho = QStringLiteral("stillmark capture");

void say(FILE *err, const QString &line) {
    Terminal::say(err, kWho + QStringLiteral(": ") + line);
}

// Whole numbers only: "10, 20, 300, 400" is accepted and "1.5,0,10,10" is not. X and Y may be
// negative, since a screen can lie left of or above the origin.
std::optional<QRect> parseRegion(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// The smallest rectangle around the screens, gaps included. A screen of 1920 by 1080 at 0,0 and
// one of 1280 by 1024 at 1920,0 give 3200 by 1080, with a strip of 56 rows that neither shows. The
// empty start value does not affect the union.
QRect desktop(const QList<QScreen *> &screens) {
    QRect whole;
    for (const QScreen *screen : screens)
        whole |= screen->geometry();
    return whole;
}

} // namespace

// --delay and --annotations are not enough by themselves, as they say neither what to capture nor
// where to put it.
bool isWanted(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--full") || argument == QLatin1String("--screen") ||
            argument == QLatin1String("--region") || argument == QLatin1String("--output"))
            return true;
    }
    return false;
}

QString usage() {
    return QStringLiteral("uso: stillmark capture --full | --screen N | --region X,Y,L,A "
                          "[--delay S] [--annotations MARCAS.json] --output ARQUIVO|-");
}

Parsed parse(const QStringList &arguments) {
    Parsed parsed;
    Options &options = parsed.options;
    // Counts each appearance of an area option, so "--full --screen 1" and a repeated "--full"
    // both reach 2 and are refused after the loop.
    int areas = 0;
    // Stores the message and returns a copy of the result. Options read before the error stay in
    // it, so a caller must look at `error` first.
    const auto fail = [&parsed](const QString &message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Only these are followed by a value. The check below guarantees one, which keeps each ++i
        // further down inside the list.
        const bool takesValue =
            argument == QLatin1String("--screen") || argument == QLatin1String("--region") ||
            argument == QLatin1String("--delay") || argument == QLatin1String("--annotations") ||
            argument == QLatin1String("--output");
        // Only two dashes count as an option, so "--output -" and "--region -1920,0,800,600" keep
        // their values.
        if (takesValue &&
            (i + 1 >= arguments.size() || (arguments[i + 1].startsWith(QLatin1String("--")))))
            return fail(QStringLiteral("falta o valor de ") + argument);
        if (argument == QLatin1String("--full")) {
            options.area = Options::Area::full;
            ++areas;
        } else if (argument == QLatin1String("--screen")) {
            bool ok = false;
            options.screen = arguments[++i].toInt(&ok);
            // Screens are numbered from 1. The upper end is checked in run(), where the number of
            // screens is known.
            if (!ok || options.screen < 1)
                return fail(QStringLiteral("--screen %1: esperado o número da tela, de 1 em diante")
                                .arg(arguments[i]));
            options.area = Options::Area::screen;
            ++areas;
        } else if (argument == QLatin1String("--region")) {
            const std::optional<QRect> region = parseRegion(arguments[++i]);
            if (!region)
                return fail(QStringLiteral("--region %1: esperado X,Y,L,A em pontos inteiros, com "
                                           "largura e altura positivas")
                                .arg(arguments[i]));
            options.region = *region;
            options.area = Options::Area::region;
            ++areas;
        } else if (argument == QLatin1String("--delay")) {
            bool ok = false;
            options.delay = arguments[++i].toDouble(&ok);
            // The finite test is what stops "nan", which would pass both comparisons because each
            // is false for it. The limits 0 and 3600 themselves are allowed.
            if (!ok || !std::isfinite(options.delay) || options.delay < 0 ||
                options.delay > kLongestDelay)
                return fail(QStringLiteral("--delay %1: esperado um número de segundos de 0 a %2")
                                .arg(arguments[i])
                                .arg(kLongestDelay));
        } else if (argument == QLatin1String("--annotations")) {
            options.marks = arguments[++i];
        } else if (argument == QLatin1String("--output")) {
            options.output = arguments[++i];
        } else {
            return fail(argument + QStringLiteral(": argumento inesperado"));
        }
    }
    if (areas != 1)
        return fail(QStringLiteral("escolha uma área: --full, --screen N ou --region X,Y,L,A"));
    if (options.output.isEmpty())
        return fail(QStringLiteral("falta --output ARQUIVO (ou - para a saída padrão)"));
    return parsed;
}

// Each check that can fail early comes before the delay and the grab, so a bad request ends at
// once. The lambdas below hold this function's locals by reference, which works because exec()
// keeps the function alive until the result is handled.
int run(const Options &options, FILE *out, FILE *err) {
    // PNG bytes would only garble a terminal; a pipe or a redirected file passes.
    if (options.output == QLatin1String("-") && isatty(fileno(out))) {
        say(err, QStringLiteral("a saída padrão é um terminal: redirecione-a ou use --output "
                                "ARQUIVO"));
        return kBadArguments;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QRect whole = desktop(screens);
    QRect area = whole;
    if (options.area == Options::Area::screen) {
        if (options.screen > screens.size()) {
            say(err, QStringLiteral("--screen %1: há %2 tela(s)")
                         .arg(options.screen)
                         .arg(screens.size()));
            return kBadArguments;
        }
        // parse() refused numbers below 1 and the check above those past the end, so the index is
        // in range.
        area = screens[options.screen - 1]->geometry();
    } else if (options.area == Options::Area::region) {
        // The region must lie wholly inside the rectangle around the screens; a partial overlap is
        // refused. The message gives that rectangle as X, Y, width and height.
        if (!whole.contains(options.region)) {
            say(err, QStringLiteral("--region: a área fica fora das telas (%1,%2,%3,%4)")
                         .arg(whole.x())
                         .arg(whole.y())
                         .arg(whole.width())
                         .arg(whole.height()));
            return kBadArguments;
        }
        area = options.region;
    }
    QList<Annotation> marks;
    if (!options.marks.isEmpty()) {
        // The densest screen draws the marks at the most pixels.
        double scale = 1;
        // This scale serves only to check the marks' limits. With screens at ratios 1 and 2 it is
        // 2, so a coordinate of 600000 points is refused even if the area lies on the first one.
        for (const QScreen *screen : screens)
            scale = std::max(scale, screen->devicePixelRatio());
        const MarksFile::Parsed parsed = RenderCommand::loadMarks(options.marks, scale);
        if (!parsed.error.isEmpty()) {
            say(err, parsed.error);
            return kBadArguments;
        }
        marks = parsed.annotations;
    }

    // Entries follow the order of `screens`, so one index fits both lists. The images stay empty
    // until finish() fills them in.
    QList<ShotLayout::Screen> layout;
    for (const QScreen *screen : screens)
        layout.append({screen->geometry(), {}});
    QList<QScreen *> wanted;
    // The indexes of the screens that the area meets; only those are grabbed. wanted[k] is the
    // screen at touched[k], which finish() relies on to put the images back.
    const QList<int> touched = ShotLayout::touched(layout, area);
    for (int i : touched)
        wanted.append(screens[i]);

    // Nothing of ours is on screen: there is nothing to hide.
    std::unique_ptr<ScreenGrabber> grabber = ScreenGrabber::create(
        ScreenGrabber::Transfer::preferred, ScreenGrabber::OwnWindows::leftUp);
    QElapsedTimer clock;
    // Being set is enough, even to an empty value.
    const bool timed = qEnvironmentVariableIsSet("STILLMARK_SHOT_TIMES");
    const auto lap = [&](const char *what) {
        // restart() returns the time since the last lap and starts again, so each line shows one
        // step and not the total.
        if (timed)
            std::fprintf(err, "%s %lld ms\n", what, clock.restart());
    };
    // Receives the grab's result. exit() only asks the event loop to stop and then returns here,
    // so each failure needs its own return; a path without exit() would leave the process running.
    const auto finish = [&](ScreenGrabber::Result result) {
        lap("grab");
        if (std::holds_alternative<ScreenGrabber::Refused>(result)) {
            say(err, QStringLiteral("sem permissão para capturar a tela"));
            QCoreApplication::exit(kFailed);
            return;
        }
        if (const QString *failure = std::get_if<QString>(&result)) {
            say(err, QStringLiteral("não foi possível capturar a tela: ") + *failure);
            QCoreApplication::exit(kFailed);
            return;
        }
        const auto &shots = std::get<QList<ScreenGrabber::Shot>>(result);
        // Shots come in the order of `wanted`. If the area meets screens 1 and 2 by index,
        // shots[0] goes to layout[1]. The double bound covers a list shorter than the one asked
        // for.
        for (qsizetype i = 0; i < shots.size() && i < touched.size(); ++i)
            layout[touched[i]].image = shots[i].image;
        QImage picture = ShotLayout::compose(layout, area);
        layout.clear(); // the screens' images are not needed past this point
        lap("compose");
        if (!marks.isEmpty()) {
            // The canvas is the area's size in points, while the picture may have more pixels than
            // that. Without marks this step is skipped and the composed picture is encoded as it
            // is.
            ExportResult<QImage> rendered =
                CaptureExport::render(picture, QSizeF(area.size()), marks);
            if (!rendered) {
                say(err, rendered.failure().description());
                QCoreApplication::exit(kFailed);
                return;
            }
            picture = rendered.value();
        }
        ExportResult<QByteArray> png = CaptureExport::png(picture);
        lap("png");
        if (!png) {
            say(err, png.failure().description());
            QCoreApplication::exit(kFailed);
            return;
        }
        const int status = Terminal::writePng(png.value(), options.output, kWho, kFailed, out, err);
        lap("write");
        QCoreApplication::exit(status);
    };
    // A delay of 1.5 becomes 1500 ms, and the longest, 3600000 ms, fits an int. Even with no delay
    // the grab starts inside the event loop, which matters because exit() has no effect before
    // exec() is running.
    QTimer::singleShot(int(std::lround(options.delay * 1000)), [&] {
        // Started after the delay, so the first lap measures the grab alone.
        clock.start();
        grabber->grab(wanted, finish);
    });
    return QCoreApplication::exec();
}

} // namespace ShotCommand
