/*
 * Turns the JSON of a marks file into Annotation values, or into one message saying where the text
 * went wrong. parse() checks the document as a whole, then gives each array element to a fresh
 * MarkReader, which checks the fields in turn and stops at the first bad one. Reach and width
 * limits are tested on points times scale, while the values stored stay in points. The result is
 * all or nothing: one bad mark empties the list.
 */
#include "MarksFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cctype>
#include <cmath>

namespace MarksFile {

namespace {

// Line and column of a byte offset, as editors count them.
QString position(const QByteArray &json, int offset) {
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        if (json[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("linha %1, coluna %2").arg(line).arg(column);
}

bool isFinite(const QJsonValue &value) {
    return value.isDouble() && std::isfinite(value.toDouble());
}

// The limit itself is allowed. At scale 2 the furthest coordinate is 500000 points, which is
// 1000000 pixels.
bool withinReach(double points, double scale) {
    return std::abs(points * scale) <= kCoordinateLimit;
}

QString pixels(double limit) {
    return QStringLiteral("%1 pixels da imagem (pontos × escala)").arg(limit, 0, 'f', 0);
}

// Reads one mark. `where` is the mark's place in the array, such as "[2]", and starts each
// message; `error` is set only when read() returns nothing.
struct MarkReader {
    QString where;
    double scale = 1;
    QString error;

    std::optional<Annotation> read(const QJsonValue &value) {
        if (!value.isObject())
            return fail(where, QStringLiteral("esperado um objeto"));
        const QJsonObject object = value.toObject();
        Annotation mark;

        const QJsonValue tool = object.value(QLatin1String("tool"));
        // toString() gives an empty string for a value of another type, so isString() is tested as
        // well. The select tool is refused even when its name parses, as it is no mark to draw.
        const std::optional<DrawingTool> parsedTool = drawingToolFromRawValue(tool.toString());
        if (!tool.isString() || !parsedTool || *parsedTool == DrawingTool::select)
            return fail(where + QStringLiteral(".tool"),
                        QStringLiteral("ferramenta desconhecida %1").arg(quoted(tool)));
        mark.tool = *parsedTool;

        const QJsonValue points = object.value(QLatin1String("points"));
        if (!points.isArray())
            return fail(where + QStringLiteral(".points"),
                        QStringLiteral("esperada uma lista de pontos [x, y]"));
        const QJsonArray list = points.toArray();
        // An empty list passes and leaves the mark without points.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonArray pair = list[i].toArray();
            if (!list[i].isArray() || pair.size() != 2 || !isFinite(pair[0]) || !isFinite(pair[1]))
                return fail(where + QStringLiteral(".points[%1]").arg(i),
                            QStringLiteral("esperado um par de números [x, y]"));
            // Checked after both values are known to be finite numbers. With scale 2, an x of
            // 600000 is 1200000 pixels and is refused, though it passes at scale 1.
            if (!withinReach(pair[0].toDouble(), scale) || !withinReach(pair[1].toDouble(), scale))
                return fail(where + QStringLiteral(".points[%1]").arg(i),
                            QStringLiteral("fora do alcance: no máximo ±") +
                                pixels(kCoordinateLimit));
            mark.points.append(QPointF(pair[0].toDouble(), pair[1].toDouble()));
        }

        const QJsonValue color = object.value(QLatin1String("color"));
        const std::optional<QColor> parsedColor = parseColor(color.toString());
        if (!color.isString() || !parsedColor)
            return fail(
                where + QStringLiteral(".color"),
                QStringLiteral("cor inválida %1 (use #RRGGBB ou #RRGGBBAA)").arg(quoted(color)));
        mark.color = *parsedColor;

        const QJsonValue width = object.value(QLatin1String("width"));
        if (!isFinite(width) || width.toDouble() <= 0)
            return fail(where + QStringLiteral(".width"),
                        QStringLiteral("esperada uma espessura positiva em pontos"));
        // Zero and negative widths are already gone here, so only the upper end is left: at scale
        // 2, 5000 points pass and 5001 do not.
        if (width.toDouble() * scale > kWidthLimit)
            return fail(where + QStringLiteral(".width"),
                        QStringLiteral("espessura grande demais: no máximo ") +
                            pixels(kWidthLimit));
        mark.width = width.toDouble();

        const QJsonValue text = object.value(QLatin1String("text"));
        // A missing text is fine and becomes an empty one; an explicit null is not undefined and
        // is refused.
        if (!text.isUndefined() && !text.isString())
            return fail(where + QStringLiteral(".text"), QStringLiteral("esperado um texto"));
        if (text.toString().size() > kTextLimit)
            return fail(where + QStringLiteral(".text"),
                        QStringLiteral("texto longo demais: %1 caracteres, no máximo %2")
                            .arg(text.toString().size())
                            .arg(kTextLimit));
        mark.text = text.toString();
        return mark;
    }

    // Returning nullopt lets read() record the message and leave in a single return statement.
    std::nullopt_t fail(const QString &place, const QString &what) {
        error = place + QStringLiteral(": ") + what;
        return std::nullopt;
    }

    static QString quoted(const QJsonValue &value) {
        if (value.isUndefined())
            return QStringLiteral("(ausente)");
        if (value.isString())
            return QLatin1Char('"') + value.toString() + QLatin1Char('"');
        // A QJsonDocument holds only an array or an object, so the value is wrapped in an array
        // and the brackets are cut off again: 3 is written as [3] and comes back as 3.
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    }
};

} // namespace

std::optional<QColor> parseColor(const QString &text) {
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // isxdigit is only defined for values an unsigned char can hold, so anything past ASCII
        // must be turned away before it gets there.
        const char16_t unit = text[i].unicode();
        if (unit > 0x7f || !std::isxdigit(static_cast<unsigned char>(unit)))
            return std::nullopt;
    }
    // Alpha starts opaque because the short form has no fourth pair. "#FF0000" fills three
    // channels; "#FF000080" fills four, with alpha 128.
    int channels[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < (text.size() - 1) / 2; ++i)
        channels[i] = text.mid(1 + 2 * i, 2).toInt(nullptr, 16);
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

Parsed parse(const QByteArray &json, double scale) {
    Parsed parsed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.error = QStringLiteral("JSON inválido em %1: %2")
                           .arg(position(json, error.offset), error.errorString());
        return parsed;
    }
    // An empty array is a good file with no marks.
    if (!document.isArray()) {
        parsed.error = QStringLiteral("esperada uma lista de marcas [ … ]");
        return parsed;
    }
    const QJsonArray marks = document.array();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        // The index counts from 0, so an error in the third mark's first point begins with
        // "[2].points[0]".
        MarkReader reader{QStringLiteral("[%1]").arg(i), scale, {}};
        std::optional<Annotation> mark = reader.read(marks[i]);
        if (!mark) {
            parsed.error = reader.error;
            // Marks read before the bad one are dropped, so a caller never gets part of a file.
            parsed.annotations.clear();
            return parsed;
        }
        parsed.annotations.append(*mark);
    }
    return parsed;
}

} // namespace MarksFile
