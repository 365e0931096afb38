/*
 * Writes command output through C streams, or hands a PNG to CaptureExport when the output is a
 * path; writePng reports a failure through say and returns the caller's own failure code.
 */
#include "Terminal.h"

#include "CaptureExport.h"

namespace Terminal {

void say(FILE *stream, const QString &text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int writePng(const QByteArray &png, const QString &output, const QString &who, int failed,
             FILE *out, FILE *err) {
    if (output == QLatin1String("-")) {
        // Buffered bytes can still fail to go out after fwrite accepts them, so success also needs
        // the flush.
        if (std::fwrite(png.constData(), 1, size_t(png.size()), out) != size_t(png.size()) ||
            std::fflush(out) != 0) {
            say(err, who + QStringLiteral(": não foi possível escrever na saída padrão"));
            return failed;
        }
        return 0;
    }
    // A status that tests true carries the failure.
    if (const ExportStatus failure = CaptureExport::saveBytes(png, output)) {
        say(err,
            who + QStringLiteral(": ") + output + QStringLiteral(": ") + failure->description());
        return failed;
    }
    return 0;
}

} // namespace Terminal
