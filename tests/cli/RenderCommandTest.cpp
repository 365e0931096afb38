#include "FullDisk.h"
#include "MarksFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class RenderCommandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString image = dir.filePath(QStringLiteral("screen.png"));
    QString marks = dir.filePath(QStringLiteral("marks.json"));
    QString output = dir.filePath(QStringLiteral("out.png"));

    void SetUp() override {
        QImage screen(200, 100, QImage::Format_RGB32);
        screen.fill(Qt::white);
        ASSERT_TRUE(screen.save(image));
        writeMarks(R"([{"tool": "redact", "points": [[10, 10], [30, 20]], "color": "#FF0000",
                        "width": 2},
                       {"tool": "number", "points": [[45, 25]], "color": "#0000FFCC",
                        "width": 2, "text": "1"}])");
    }

    void writeMarks(const char *json) const {
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // The command must not need a display: it runs with none.
    Outcome render(const QStringList &arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STILLMARK_BINARY),
                      QStringList{QStringLiteral("render")} + arguments);
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }
};

TEST_F(RenderCommandTest, WritesTheFinishedCaptureAtTheImagesPixels) {
    const Outcome run =
        render({image, QStringLiteral("--annotations"), marks, QStringLiteral("--scale"),
                QStringLiteral("2"), QStringLiteral("--selection"), QStringLiteral("5,5,60,40"),
                QStringLiteral("--output"), output});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    const QImage result(output);
    // 60 × 40 points at 2 pixels a point.
    ASSERT_EQ(result.size(), QSize(120, 80));
    // The redaction (10, 10)–(30, 20) in points lands at (10, 10)–(50, 30) in pixels.
    EXPECT_EQ(result.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(result.pixel(49, 29), qRgb(0, 0, 0));
    EXPECT_EQ(result.pixel(9, 9), qRgb(255, 255, 255));
    // The translucent badge centred at (45, 25) points, right of its label: blue over white.
    const QRgb badge = result.pixel((45 - 5) * 2 + 20, (25 - 5) * 2);
    EXPECT_GT(qBlue(badge), 200);
    EXPECT_LT(qRed(badge), 100);
}

TEST_F(RenderCommandTest, StandardOutputGetsTheSamePng) {
    const Outcome toFile =
        render({image, QStringLiteral("--annotations"), marks, QStringLiteral("--output"), output});
    const Outcome toStdout = render({image, QStringLiteral("--annotations"), marks,
                                     QStringLiteral("--output"), QStringLiteral("-")});
    ASSERT_EQ(toFile.status, 0);
    ASSERT_EQ(toStdout.status, 0);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(toStdout.out, file.readAll());
    EXPECT_EQ(QImage::fromData(toStdout.out).size(), QSize(200, 100));
}

TEST_F(RenderCommandTest, BadInputIsOneLineStatusTwoAndNoFile) {
    struct Row {
        const char *name;
        const char *marksJson; // null keeps the good marks
        QStringList extra;
        const char *mentions;
    };
    const Row rows[] = {
        {"malformed JSON", R"([{"tool": "pen",])", {}, "linha 1"},
        {"not a list", R"({"tool": "pen"})", {}, "lista"},
        {"unknown tool",
         R"([{"tool": "circle", "points": [], "color": "#000000", "width": 2}])",
         {},
         "[0].tool"},
        {"point of one number",
         R"([{"tool": "pen", "points": [[1, 2], [3]], "color": "#000000", "width": 2}])",
         {},
         "[0].points[1]"},
        {"point of strings",
         R"([{"tool": "pen", "points": [["1", "2"]], "color": "#000000", "width": 2}])",
         {},
         "[0].points[0]"},
        {"bad colour",
         R"([{"tool": "pen", "points": [[1, 2]], "color": "#12345", "width": 2},
             {"tool": "pen", "points": [[1, 2]], "color": "red", "width": 2}])",
         {},
         "[0].color"},
        {"second mark wrong",
         R"([{"tool": "pen", "points": [[1, 2]], "color": "#123456", "width": 2},
             {"tool": "pen", "points": [[1, 2]], "color": "red", "width": 2}])",
         {},
         "[1].color"},
        // Past ASCII, in UTF-8: the error names the colour as it was written.
        {"colour of non-ASCII letters",
         R"([{"tool": "pen", "points": [[1, 2]], "color": "#ÿÿÿÿÿÿ", "width": 2}])",
         {},
         R"([0].color: cor inválida "#ÿÿÿÿÿÿ")"},
        {"missing width",
         R"([{"tool": "pen", "points": [[1, 2]], "color": "#123456"}])",
         {},
         "[0].width"},
        {"selection outside",
         nullptr,
         {QStringLiteral("--selection"), QStringLiteral("500,500,10,10")},
         "--selection"},
        {"selection not four numbers",
         nullptr,
         {QStringLiteral("--selection"), QStringLiteral("1,2,3")},
         "--selection"},
        {"scale not positive",
         nullptr,
         {QStringLiteral("--scale"), QStringLiteral("0")},
         "--scale"},
        {"unknown option", nullptr, {QStringLiteral("--colour")}, "--colour"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.marksJson)
            writeMarks(row.marksJson);
        const Outcome run = render(QStringList{image, QStringLiteral("--annotations"), marks,
                                               QStringLiteral("--output"), output} +
                                   row.extra);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(row.mentions)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(output));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        SetUp();
    }
}

TEST_F(RenderCommandTest, UnreadableImageAndMissingArguments) {
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    const QList<std::pair<QStringList, const char *>> rows = {
        {{junk.fileName(), QStringLiteral("--annotations"), marks, QStringLiteral("--output"),
          output},
         "junk.png"},
        {{dir.filePath(QStringLiteral("absent.png")), QStringLiteral("--annotations"), marks,
          QStringLiteral("--output"), output},
         "absent.png"},
        {{image, QStringLiteral("--annotations"), dir.filePath(QStringLiteral("absent.json")),
          QStringLiteral("--output"), output},
         "absent.json"},
        {{image, QStringLiteral("--output"), output}, "uso:"},
        {{image, QStringLiteral("--annotations")}, "--annotations"},
    };
    for (const auto &[arguments, mentions] : rows) {
        const Outcome run = render(arguments);
        EXPECT_EQ(run.status, 2) << mentions;
        EXPECT_TRUE(run.err.contains(mentions)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(RenderCommandTest, UnwritableOutputFailsWithoutAFile) {
    const QString target = dir.filePath(QStringLiteral("missing/out.png"));
    const Outcome run =
        render({image, QStringLiteral("--annotations"), marks, QStringLiteral("--output"), target});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("missing/out.png")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// The PNG of a small capture fits in any write buffer: the full disk must
// still be reported, and no empty file left in its place.
TEST_F(RenderCommandTest, AFullDiskFailsWithTheSystemsErrorAndNoFile) {
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.fill()) << disk.why().toStdString();
    const QString target = QDir(disk.folder()).filePath(QStringLiteral("out.png"));
    const Outcome run =
        render({image, QStringLiteral("--annotations"), marks, QStringLiteral("--output"), target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.toStdString(),
              "stillmark render: " + target.toStdString() + ": " + std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(QDir(disk.folder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .join(QStringLiteral(", "))
                  .toStdString(),
              "");
}

// The tool names a marks file is written with; the selection is not a mark.
TEST(MarksFile, ReadsEveryToolByItsDocumentedName) {
    const std::pair<const char *, DrawingTool> rows[] = {
        {"rectangle", DrawingTool::rectangle},
        {"ellipse", DrawingTool::ellipse},
        {"arrow", DrawingTool::arrow},
        {"line", DrawingTool::line},
        {"pen", DrawingTool::pen},
        {"marker", DrawingTool::marker},
        {"text", DrawingTool::text},
        {"number", DrawingTool::number},
        {"redact", DrawingTool::redact},
    };
    for (const auto &[name, tool] : rows) {
        SCOPED_TRACE(name);
        const MarksFile::Parsed parsed =
            MarksFile::parse(QByteArray(R"([{"tool": ")") + name +
                             R"(", "points": [[1, 2]], "color": "#000000", "width": 2}])");
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        ASSERT_EQ(parsed.annotations.size(), 1);
        EXPECT_EQ(parsed.annotations[0].tool, tool);
    }
    const MarksFile::Parsed selection = MarksFile::parse(
        R"([{"tool": "select", "points": [[1, 2]], "color": "#000000", "width": 2}])");
    EXPECT_TRUE(selection.annotations.isEmpty());
    EXPECT_TRUE(selection.error.startsWith(QStringLiteral("[0].tool: ")))
        << selection.error.toStdString();
}

TEST(MarksFile, Colours) {
    struct Row {
        const char *text;
        std::optional<QColor> expected;
    };
    // The last rows: letters and digits past ASCII are not hex digits, however they are written.
    const Row rows[] = {
        {"#FF8000", QColor(255, 128, 0)},  {"#ff800080", QColor(255, 128, 0, 128)},
        {"#00000000", QColor(0, 0, 0, 0)}, {"FF8000", std::nullopt},
        {"#FF800", std::nullopt},          {"#FF80000", std::nullopt},
        {"#GG8000", std::nullopt},         {"#+F8000", std::nullopt},
        {"# F8000", std::nullopt},         {"", std::nullopt},
        {"#ÿÿÿÿÿÿ", std::nullopt},         {"#ＡＢＣＤＥＦ", std::nullopt},
        {"#１２３４５６", std::nullopt},   {"#FF800é", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(MarksFile::parseColor(QString::fromUtf8(row.text)), row.expected) << row.text;
}

} // namespace
