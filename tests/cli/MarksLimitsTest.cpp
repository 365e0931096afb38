// A marks file accepted can neither exhaust memory nor place a mark beyond
// a painter's reach: each is refused with its one line instead.
#include "MarksFile.h"
#include "RenderInputs.h"
#include "RunStillmark.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pastes the arguments into the JSON as they stand, so points and width are raw JSON (1e308 can be
// written) and text must already be escaped. A null text leaves the key out, while an empty but
// non-null one would write an empty string.
QByteArray mark(const QByteArray &tool, const QByteArray &points, const QByteArray &width,
                const QByteArray &text = {}) {
    QByteArray json = R"([{"tool": ")" + tool + R"(", "points": )" + points +
                      R"(, "color": "#FF0000", "width": )" + width;
    if (!text.isNull())
        json += R"(, "text": ")" + text + '"';
    return json + "}]";
}

TEST(MarksLimits, RefusesWhatNoPainterCanDrawAfterScaling) {
    struct Row {
        const char *what;
        QByteArray json;
        double scale;
        const char *error; // the start of the refusal; accepted when null
    };
    // One character more than this, 32768, is the shortest text refused, so the two sides of the
    // limit are tried one step apart.
    const QByteArray longest(MarksFile::kTextLimit, 'x');
    // Rows that differ only in scale show that the limit applies to pixels: 600000 points pass at
    // scale 1 but become 1200000 at scale 2, and a width of 6000 becomes 12000.
    const Row rows[] = {
        {"the longest text the editor takes", mark("text", "[[1, 2]]", "2", longest), 1, nullptr},
        {"one character more", mark("text", "[[1, 2]]", "2", longest + 'x'), 1,
         "[0].text: texto longo demais: 32768 caracteres, no máximo 32767"},
        {"a badge's label as long", mark("number", "[[1, 2]]", "2", longest + 'x'), 1,
         "[0].text: texto longo demais"},
        {"a huge coordinate", mark("rectangle", "[[1e308, 0], [2, 2]]", "2"), 1,
         "[0].points[0]: fora do alcance"},
        {"a redaction over the whole range",
         mark("redact", "[[-1e308, -1e308], [1e308, 1e308]]", "2"), 1,
         "[0].points[0]: fora do alcance"},
        {"far but in reach", mark("line", "[[0, 0], [-600000, 600000]]", "2"), 1, nullptr},
        {"the same beyond reach at double density",
         mark("line", "[[0, 0], [-600000, 600000]]", "2"), 2, "[0].points[1]: fora do alcance"},
        {"a huge width", mark("pen", "[[1, 2]]", "1e308"), 1, "[0].width: espessura grande demais"},
        {"a wide line", mark("arrow", "[[1, 2], [3, 4]]", "6000"), 1, nullptr},
        {"too wide at double density", mark("arrow", "[[1, 2], [3, 4]]", "6000"), 2,
         "[0].width: espessura grande demais"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const MarksFile::Parsed parsed = MarksFile::parse(row.json, row.scale);
        if (!row.error) {
            EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
            EXPECT_EQ(parsed.annotations.size(), 1);
        } else {
            // Only the start is compared, so a row can leave out the figures that follow in the
            // message.
            EXPECT_TRUE(parsed.error.startsWith(QString::fromUtf8(row.error)))
                << parsed.error.toStdString();
            // A refusal hands back no marks at all, so a caller cannot draw half a list by
            // mistake.
            EXPECT_TRUE(parsed.annotations.isEmpty());
        }
    }
}

// Two megabytes of text once took gigabytes to lay out; now the command
// says why it will not, and writes nothing.
TEST(MarksLimits, RenderRefusesATextOfTwoMegabytes) {
    QTemporaryDir dir;
    const RenderInputs files(dir);
    // The doubled backslash puts a JSON escape in the file, which parses to one newline. A repeat
    // is thus 15 letters and spaces plus 1, and 16 × 131072 gives the 2097152 characters of the
    // message below.
    ASSERT_NO_FATAL_FAILURE(files.write(
        mark("text", "[[1, 2]]", "2", QByteArray("uma linha longa\\n").repeated(1 << 17))));
    const QString &image = files.image;
    const QString &marks = files.marks;
    const QString &output = files.output;

    const Outcome run =
        runStillmark({QStringLiteral("render"), image, QStringLiteral("--annotations"), marks,
                      QStringLiteral("--output"), output});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.toStdString(), "stillmark render: " + marks.toStdString() +
                                         ": [0].text: texto longo demais: 2097152 caracteres, "
                                         "no máximo 32767\n");
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace
