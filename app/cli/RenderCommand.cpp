/*
 * Draws marks from a JSON file on an image and delivers the result as PNG, without a screen. run()
 * parses the arguments, reads the image and then the marks, has CaptureExport render and encode
 * them, and hands the bytes to Terminal::writePng. The private helpers throw BadInput, which run()
 * turns into one line on `err` and the status for bad input; writing happens after that block and
 * has its own status. loadMarks() and readImage() report failure in their results instead, so they
 * can be called from outside. start() prepares Qt for the whole process before run().
 */
#include "RenderCommand.h"

#include "CaptureExport.h"
#include "InputFile.h"
#include "MarksFile.h"
#include "StderrCapture.h"
#include "Terminal.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace RenderCommand {

namespace {

// Both limits count the bytes of the input as read, not the decoded pixels. help() prints these
// same constants, so a change here reaches the text too.
constexpr qint64 kImageLimit = qint64(512) * 1024 * 1024;
constexpr qint64 kMarksLimit = qint64(64) * 1024 * 1024;
// How long a named pipe may stay without a writer: a script that starts the
// writer after the command is in time; a pipe that nobody feeds is an error.
constexpr std::chrono::seconds kWriterWait{10};

// What parseArguments() found. The image, the marks and the output must be filled unless `help` is
// set; an unset selection leaves the whole image as the area.
struct Options {
    QString image;
    QString marks;
    QString output;
    double scale = 1;
    std::optional<QRectF> selection;
    bool help = false;
};

// Thrown only inside this file to leave argument parsing with a message.
struct BadInput {
    QString message;
};

const QString kWho = QStringLiteral("stillmark render");

void say(FILE *err, const QString &line) {
    Terminal::say(err, kWho + QStringLiteral(": ") + line);
}

std::optional<double> number(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QRectF parseSelection(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    QList<double> values;
    for (const QString &part : parts) {
        if (const std::optional<double> value = number(part))
            values.append(*value);
    }
    // Both counts are needed: "1,,2,3,4" has four numbers but five parts. They also come first so
    // that values[2] and values[3] are read only when they exist. X and Y may be negative.
    if (parts.size() != 4 || values.size() != 4 || values[2] <= 0 || values[3] <= 0)
        throw BadInput{QStringLiteral("--selection %1: esperado X,Y,L,A em pontos, com largura e "
                                      "altura positivas")
                           .arg(text)};
    return QRectF(values[0], values[1], values[2], values[3]);
}

// Lists the options that take a value. --help is absent because it takes none and is handled
// before this is asked.
bool isKnownOption(const QString &argument) {
    for (const char *known : {"--annotations", "--output", "--scale", "--selection"}) {
        if (argument == QLatin1String(known))
            return true;
    }
    return false;
}

// Goes through the arguments once, each option taking the one after it as its value. A repeated
// option keeps its last value; a second image is an error.
Options parseArguments(const QStringList &arguments) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Wherever it is asked for, the help is the answer.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        // Only two dashes make an option, so "-" can be the output or the marks, and "-5,0,10,10"
        // can be a selection.
        const bool isOption = argument.startsWith(QLatin1String("--"));
        // Every option takes a value; another option in its place means there is none (a
        // file whose name starts with "--" can still be given as ./--name).
        if (isOption && isKnownOption(argument) &&
            (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))) {
            // For "--scale --help" the next turn of the loop finds the --help and returns, so the
            // missing value is not reported.
            if (i + 1 < arguments.size() && arguments[i + 1] == QLatin1String("--help"))
                continue;
            throw BadInput{QStringLiteral("falta o valor de ") + argument};
        }
        // The check above made sure that a value follows, so ++i stays inside the list here and in
        // the branches below. It also keeps the value from being taken for the image.
        if (argument == QLatin1String("--annotations")) {
            options.marks = arguments[++i];
        } else if (argument == QLatin1String("--output")) {
            options.output = arguments[++i];
        } else if (argument == QLatin1String("--scale")) {
            const std::optional<double> scale = number(arguments[++i]);
            if (!scale || *scale <= 0)
                throw BadInput{
                    QStringLiteral("--scale %1: esperado um número positivo").arg(arguments[i])};
            options.scale = *scale;
        } else if (argument == QLatin1String("--selection")) {
            options.selection = parseSelection(arguments[++i]);
        } else if (isOption) {
            throw BadInput{argument + QStringLiteral(": opção desconhecida")};
        } else if (options.image.isEmpty()) {
            options.image = argument;
        } else {
            throw BadInput{argument + QStringLiteral(": argumento a mais")};
        }
    }
    // Reached only when no help was asked for. The usage itself serves as the message, whichever
    // of the three is missing.
    if (options.image.isEmpty() || options.marks.isEmpty() || options.output.isEmpty())
        throw BadInput{usage()};
    return options;
}

QByteArray readInput(const QString &path, qint64 limit) {
    InputFile::Read input = InputFile::read(path, limit, kWriterWait);
    if (!input.error.isEmpty())
        throw BadInput{path + QStringLiteral(": ") + input.error};
    // A member of a local is not moved by a plain return, so the move is spelled out.
    return std::move(input.bytes);
}

QImage readImageFile(const QString &path) {
    // `buffer` reads straight from `bytes` and `reader` from `buffer`, so they must be declared in
    // this order and outlive the decoding.
    QByteArray bytes = readInput(path, kImageLimit);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    QString library;
    {
        // Holds what decoding libraries print to stderr, so that it can become part of the
        // one-line message. The text must be taken before the block ends, and the block ends
        // before the error is reported.
        const StderrCapture quiet;
        image = readImage(reader);
        library = quiet.text();
    }
    if (image.isNull()) {
        QString why = reader.errorString();
        if (!library.isEmpty())
            why += QStringLiteral(": ") + library;
        throw BadInput{path + QStringLiteral(": não foi possível ler a imagem (") + why +
                       QLatin1Char(')')};
    }
    return image;
}

// Turns loadMarks()'s error into a throw; the message already names the path.
QList<Annotation> readMarks(const QString &path, double scale) {
    const MarksFile::Parsed parsed = loadMarks(path, scale);
    if (!parsed.error.isEmpty())
        throw BadInput{parsed.error};
    return parsed.annotations;
}

} // namespace

MarksFile::Parsed loadMarks(const QString &path, double scale) {
    // Only the path that is opened changes; errors still name "-", as the user typed it.
    const QString source = path == QLatin1String("-") ? QStringLiteral("/dev/stdin") : path;
    InputFile::Read input = InputFile::read(source, kMarksLimit, kWriterWait);
    if (!input.error.isEmpty())
        return {{}, path + QStringLiteral(": ") + input.error};
    MarksFile::Parsed parsed = MarksFile::parse(input.bytes, scale);
    if (!parsed.error.isEmpty())
        parsed.error = path + QStringLiteral(": ") + parsed.error;
    return parsed;
}

QImage readImage(QImageReader &reader) {
    // Pixels stay as stored, with no turning by the orientation in the file's metadata, so
    // coordinates in the marks refer to the stored rows and columns.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    // At ratio 1 the image carries no scale of its own, and --scale alone decides how many pixels
    // make a point.
    if (!image.isNull())
        image.setDevicePixelRatio(1);
    return image;
}

QString usage() {
    return QStringLiteral("uso: stillmark render IMAGEM.png --annotations MARCAS.json "
                          "[--scale S] [--selection X,Y,L,A] --output ARQUIVO|-");
}

QString help() {
    // The arg() calls apply to this text only, not to the usage before it. Each fills the lowest
    // markers left, so their order must follow %1 to %6. The 'f' format with no decimals prints
    // 1000000 instead of 1e+06.
    return usage() + QStringLiteral(
                         "\n\n"
                         "Gera, sem tela, o PNG que a captura da imagem congelada IMAGEM.png\n"
                         "entregaria com as marcas de MARCAS.json.\n\n"
                         "  --annotations MARCAS.json  lista JSON de marcas: tool, points, color,\n"
                         "                             width e, opcional, text; - lê a entrada\n"
                         "                             padrão\n"
                         "  --scale S                  pixels da imagem em cada ponto da tela\n"
                         "                             (padrão 1; 2 numa tela de alta densidade)\n"
                         "  --selection X,Y,L,A        a área entregue, em pontos (padrão: a tela\n"
                         "                             inteira)\n"
                         "  --output ARQUIVO|-         onde gravar o PNG; - é a saída padrão\n"
                         "  --help                     mostra esta ajuda\n\n"
                         "As entradas podem ser pipes (/dev/stdin, um pipe nomeado). Limites:\n"
                         "%1 para a imagem e %2 para as marcas; um pipe nomeado que nenhum\n"
                         "programa abra para escrita em %3 s é um erro. Cada marca tem no máximo\n"
                         "%4 caracteres de texto, coordenadas até ±%5 e espessura até %6\n"
                         "pixels da imagem (pontos vezes S).\n\n"
                         "Status: 0 feito; 1 falha ao gravar; 2 entrada inválida.")
                         .arg(InputFile::sizeText(kImageLimit), InputFile::sizeText(kMarksLimit))
                         .arg(kWriterWait.count())
                         .arg(MarksFile::kTextLimit)
                         .arg(MarksFile::kCoordinateLimit, 0, 'f', 0)
                         .arg(MarksFile::kWidthLimit, 0, 'f', 0);
}

// Returns 0 for help, kBadInput for anything wrong before the PNG exists, and otherwise what
// writePng() returns.
int run(const QStringList &arguments, FILE *out, FILE *err) {
    QByteArray png;
    Options options;
    try {
        options = parseArguments(arguments);
        if (options.help) {
            Terminal::say(out, help());
            return 0;
        }
        const QImage image = readImageFile(options.image);
        const QList<Annotation> marks = readMarks(options.marks, options.scale);
        // The canvas is in points: an image of 2880 by 1800 pixels at scale 2 gives 1440 by 900.
        const QSizeF canvas(image.width() / options.scale, image.height() / options.scale);
        ExportResult<QImage> rendered =
            CaptureExport::render(image, canvas, marks, options.selection);
        if (!rendered) {
            // With a selection given, a failed render is reported against it; without one, against
            // the image.
            const QString where = options.selection ? QStringLiteral("--selection") : options.image;
            throw BadInput{where + QStringLiteral(": ") + rendered.failure().description()};
        }
        ExportResult<QByteArray> encoded = CaptureExport::png(rendered.value());
        if (!encoded)
            throw BadInput{options.image + QStringLiteral(": ") + encoded.failure().description()};
        png = encoded.value();
    } catch (const BadInput &bad) {
        say(err, bad.message);
        return kBadInput;
    }
    // Outside the try block, so a failed write ends with kWriteFailed and not with the status for
    // bad input.
    return Terminal::writePng(png, options.output, kWho, kWriteFailed, out, err);
}

int start(const QStringList &arguments, int argc, char **argv) {
    // Rendering needs fonts but never a screen: it must work over SSH and in CI.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its errors are its own one-line messages; Qt's notes about the
    // session (a missing runtime folder over SSH, say) are not for the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        // Replacing the handler silences Qt's other messages, but a fatal one must still end the
        // process.
        if (type == QtFatalMsg)
            std::abort();
    });
    // Built only now because the constructor picks the platform from the variable above and may
    // already log. It must live for as long as run() does.
    QGuiApplication app(argc, argv);
    return run(arguments);
}

} // namespace RenderCommand
