// The marks file of `stillmark render`, as bytes from anywhere. Beyond surviving them, the parser
// must keep its word: a file it accepts holds only marks that can be drawn, a refused one yields
// no marks, and the accepted marks written back out read in again as the same marks.
#include "MarksFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "MarksFileFuzz: %s\n", what);
        std::abort();
    }
}

bool drawable(const Annotation &mark) {
    if (mark.tool == DrawingTool::select || !mark.color.isValid() || !std::isfinite(mark.width) ||
        mark.width <= 0)
        return false;
    for (const QPointF &point : mark.points)
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
    return true;
}

QByteArray written(const QList<Annotation> &marks) {
    QJsonArray list;
    for (const Annotation &mark : marks) {
        QJsonArray points;
        for (const QPointF &point : mark.points)
            points.append(QJsonArray{point.x(), point.y()});
        // #AARRGGBB from Qt; the file wants #RRGGBBAA.
        const QString argb = mark.color.name(QColor::HexArgb);
        QJsonObject object{
            {QStringLiteral("tool"), rawValue(mark.tool)},
            {QStringLiteral("points"), points},
            {QStringLiteral("color"), QLatin1Char('#') + argb.mid(3) + argb.mid(1, 2)},
            {QStringLiteral("width"), mark.width}};
        if (!mark.text.isEmpty())
            object[QStringLiteral("text")] = mark.text;
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// UTF-8 cannot carry a lone surrogate, which a JSON escape can put in a text.
bool textsSurviveUtf8(const QList<Annotation> &marks) {
    for (const Annotation &mark : marks)
        if (!mark.text.isValidUtf16())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const MarksFile::Parsed parsed = MarksFile::parse(bytes);
    if (!parsed.error.isEmpty()) {
        check(parsed.annotations.isEmpty(), "a refused file still gave marks");
        return 0;
    }
    for (const Annotation &mark : parsed.annotations)
        check(drawable(mark), "an accepted mark cannot be drawn");
    if (textsSurviveUtf8(parsed.annotations)) {
        const MarksFile::Parsed again = MarksFile::parse(written(parsed.annotations));
        check(again.error.isEmpty(), "the accepted marks, written out, were refused");
        check(again.annotations == parsed.annotations, "the accepted marks read back differently");
    }

    // The colour reader on its own, with the whole input as the text.
    if (const std::optional<QColor> color = MarksFile::parseColor(QString::fromUtf8(bytes))) {
        check(color->isValid(), "an accepted colour is invalid");
        check(bytes.size() == 7 || bytes.size() == 9, "a colour of the wrong length was accepted");
    }
    return 0;
}
