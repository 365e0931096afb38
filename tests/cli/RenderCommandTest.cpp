/*
 * Runs the render verb on a small white screenshot with a JSON list of marks, and checks the exit
 * status, the exact error line and the PNG that comes out. The fixture makes both inputs in a
 * temporary folder and leaves the output path empty, so a file found there was written by the
 * command. Status 0 means the PNG was delivered, 2 that the arguments or inputs were refused, and
 * 1 that the output could not be written. The last tests skip the command and call the marks
 * parser directly, for tool names and colours.
 */
#include "FileBytes.h"
#include "FileKinds.h"
#include "FullDisk.h"
#include "HostilePlace.h"
#include "MarksFile.h"
#include "RunStillmark.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's files. Tests that loop
// over rows share one folder and must clean up between rows themselves.
class RenderCommandTest : public ::testing::Test {
protected:
    // Declared first because members are initialised in order and the paths below are built from
    // it. The folder goes away with the fixture.
    QTemporaryDir dir;
    QString image = dir.filePath(QStringLiteral("screen.png"));
    QString marks = dir.filePath(QStringLiteral("marks.json"));
    QString output = dir.filePath(QStringLiteral("out.png"));

    // Also called by hand in the bad input test to restore the inputs between rows. The marks'
    // coordinates are in points, and the badge's colour carries its alpha last: CC is 204 of 255,
    // or 80% opaque.
    void SetUp() override {
        QImage screen(200, 100, QImage::Format_RGB32);
        screen.fill(Qt::white);
        ASSERT_TRUE(screen.save(image));
        writeMarks(R"([{"tool": "redact", "points": [[10, 10], [30, 20]], "color": "#FF0000",
                        "width": 2},
                       {"tool": "number", "points": [[45, 25]], "color": "#0000FFCC",
                        "width": 2, "text": "1"}])");
    }

    // Replaces the whole file. The bytes are on disk when this returns, since the QFile closes as
    // it leaves scope, so a command can be run straight after.
    void writeMarks(const char *json) const {
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Puts the verb in front of the arguments; input is what the command finds on its standard
    // input.
    Outcome render(const QStringList &arguments, const QByteArray &input = {}) const {
        return runStillmark(QStringList{QStringLiteral("render")} + arguments, input);
    }
};

TEST_F(RenderCommandTest, WritesTheFinishedCaptureAtTheImagesPixels) {
    // The selection is in points, like the marks, and is cut before scaling: a point p lands at
    // pixel (p - 5) × 2 on both axes.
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
    // The far corner is exclusive, so (49, 29) is the last black pixel; with (9, 9) still white,
    // the redaction is pinned to its exact place at the near corner.
    EXPECT_EQ(result.pixel(49, 29), qRgb(0, 0, 0));
    EXPECT_EQ(result.pixel(9, 9), qRgb(255, 255, 255));
    // The translucent badge centred at (45, 25) points, right of its label: blue over white.
    const QRgb badge = result.pixel((45 - 5) * 2 + 20, (25 - 5) * 2);
    // At 80% opacity over white, red falls to about 51 (20% of 255) while blue stays at 255. The
    // wide margins leave room for rounding.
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
    // Compares bytes rather than pixels, so a stray line printed on standard output would fail
    // here as well.
    EXPECT_EQ(toStdout.out, file.readAll());
    // With neither --scale nor --selection, the result is the whole image at its own size.
    EXPECT_EQ(QImage::fromData(toStdout.out).size(), QSize(200, 100));

    // "-" reads the marks from standard input.
    QFile marksFile(marks);
    ASSERT_TRUE(marksFile.open(QIODevice::ReadOnly));
    const Outcome fromStdin = render({image, QStringLiteral("--annotations"), QStringLiteral("-"),
                                      QStringLiteral("--output"), QStringLiteral("-")},
                                     marksFile.readAll());
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err.toStdString();
    EXPECT_EQ(fromStdin.out, toStdout.out);
}

TEST_F(RenderCommandTest, BadInputIsOneLineStatusTwoAndNoFile) {
    struct Row {
        const char *name;
        // Written over the marks file before the run.
        const char *marksJson; // null keeps the good marks
        // Added after a complete, valid command line, so the option in it is the only thing wrong
        // with the arguments.
        QStringList extra;
        const char *mentions;
    };
    // Where a list holds several marks, the message must name the right one: two bad colours are
    // reported as [0], the first, and a good mark followed by a bad one as [1].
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
        // Exactly one newline: a second complaint, or a usage text after the error, would fail.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(row.mentions)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(output));
        // The two files are the screenshot and the marks; a partial output left under another
        // visible name would make three.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        // Puts the good marks back, because the rows with null marksJson come after rows that
        // overwrote the file and would otherwise fail for the wrong reason.
        SetUp();
    }
}

TEST_F(RenderCommandTest, UnreadableImageAndMissingArguments) {
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    // The first three rows name a file that is corrupt or absent, and the message must say which.
    // Leaving --annotations out gives the usage text, while giving it without a value gives an
    // error about that option.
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
    // The parent folder does not exist, and the command must not create it. The inputs are good,
    // so the status is 1 and not 2.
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
    // The inputs stay in the fixture's folder; only the target lies on the full disk, so that
    // reading them cannot be what fails. A machine that cannot provide such a disk skips the test.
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
    // Hidden entries count too, so a temporary file with a leading dot would also be found.
    EXPECT_EQ(QDir(disk.folder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .join(QStringLiteral(", "))
                  .toStdString(),
              "");
}

// Where --output names something that is not a regular file: a device or a
// pipe takes the PNG as it is, as with any command-line tool, and a full
// device says so; a folder or a socket is refused in words. The thing stays
// what it was. Devices are made in the test's folder, so that a broken writer
// cannot replace the machine's own.
TEST_F(RenderCommandTest, AnOutputThatIsNotARegularFileKeepsItsKind) {
    struct Row {
        const char *kind;
        unsigned minor; // of a device
        int status;
        const char *says; // after "stillmark render: TARGET: "; null for nothing
    };
    // Under major number 1 on Linux, minor 3 is the null device, which takes everything, and minor
    // 7 is the full device, where a write fails with ENOSPC. The word full in that row is a
    // marker, replaced below by the system's own text for that error.
    const Row rows[] = {
        {"character device", 3, 0, nullptr},
        {"character device", 7, 1, "full"},
        {"pipe", 0, 0, nullptr},
        {"folder", 0, 1, "é uma pasta, não um arquivo"},
        {"socket", 0, 1, "é um socket, não um arquivo"},
    };
    QStringList unavailable;
    for (const Row &row : rows) {
        const QString target = dir.filePath(QStringLiteral("target"));
        SCOPED_TRACE(std::string(row.kind) + " " + std::to_string(row.minor));
        // Held outside the branches so that the pipe's reader and the bound socket live until the
        // command has finished with the target.
        std::optional<PipeReader> pipe;
        std::optional<BoundSocket> socket;
        QString why;
        if (std::strcmp(row.kind, "pipe") == 0)
            why = pipe.emplace(target).why();
        else if (std::strcmp(row.kind, "socket") == 0)
            why = socket.emplace(target).why();
        else if (std::strcmp(row.kind, "folder") == 0)
            QDir(dir.path()).mkdir(QStringLiteral("target"));
        else
            why = makeDevice(target, 1, row.minor);
        // A non-empty reason means this machine could not make the thing. The row is noted and the
        // others still run.
        if (!why.isEmpty()) {
            unavailable.append(QString::fromUtf8(row.kind) + QStringLiteral(" (") + why + u')');
            continue;
        }

        const Outcome run = render(
            {image, QStringLiteral("--annotations"), marks, QStringLiteral("--output"), target});
        EXPECT_EQ(run.status, row.status);
        std::string expected;
        if (row.says)
            expected = "stillmark render: " + target.toStdString() + ": " +
                       (std::strcmp(row.says, "full") == 0 ? std::strerror(ENOSPC) : row.says) +
                       "\n";
        EXPECT_EQ(run.err.toStdString(), expected);
        // A writer that made a new file and renamed it over the target would leave a regular file
        // here.
        EXPECT_EQ(kindOf(target).toStdString(), row.kind);
        if (pipe) {
            EXPECT_EQ(QImage::fromData(pipe->drain()).size(), QSize(200, 100));
        }
        // QDir::System is needed because Qt lists pipes, sockets and devices only under that flag.
        // The list is sorted by name and must hold nothing but the inputs and the target.
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .join(QStringLiteral(", "))
                .toStdString(),
            "marks.json, screen.png, target");
        // Frees the target's name for the next row, which makes another kind of thing under the
        // same path.
        socket.reset();
        if (std::strcmp(row.kind, "folder") == 0)
            QDir(dir.path()).rmdir(QStringLiteral("target"));
        else
            QFile::remove(target);
    }
    // Skips only at the end, when the rows that could be made have been checked, and names those
    // that could not.
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "not tried: " << unavailable.join(QStringLiteral(", ")).toStdString();
}

// Where another user has been first, the output is refused in one line and
// everything is left as it was, or, through our own link, the PNG lands at
// the link's end. Run by an ordinary user: root may write any file in place.
TEST_F(RenderCommandTest, NothingThatIsNotOursIsFollowedOrReplaced) {
    // Others may enter and read the folder but not write in it, so the command can reach its
    // inputs when it runs as a different user.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    throughHostilePlaces([&](const HostilePlace &place, const LocalUser &writer) {
        // The first word is the program to start and the rest are its arguments, whatever asUser
        // puts in front of the binary.
        const QStringList command =
            asUser(writer, QStringLiteral(STILLMARK_BINARY),
                   {QStringLiteral("render"), image, QStringLiteral("--annotations"), marks,
                    QStringLiteral("--output"), place.target()});
        const Outcome run = runProgram(command.first(), command.mid(1), withoutDisplay());
        expectVerbAnswer(place, run.status, run.err,
                         "stillmark render: " + place.target() + ": " + place.refusal());
        // An empty refusal marks a place where writing is allowed; the PNG is then looked for at
        // the landing path, which need not be the path given to --output.
        if (place.refusal().isEmpty()) {
            EXPECT_EQ(QImage::fromData(contents(place.landing())).size(), QSize(200, 100));
        }
    });
}

// An input with no end, or too big to be a capture, stops at its limit in one
// line instead of filling the memory; a named pipe that nobody opens to write
// is given up after a while instead of waiting for ever.
TEST_F(RenderCommandTest, InputsHaveLimits) {
    const QString bigMarks = dir.filePath(QStringLiteral("big.json"));
    const QString bigImage = dir.filePath(QStringLiteral("big.png"));
    const QString silent = dir.filePath(QStringLiteral("silent"));
    // Sparse: the size is there, the disk space is not taken.
    ASSERT_TRUE(QFile(bigMarks).open(QIODevice::WriteOnly));
    // One byte over the limit, 67108865 in all, is the smallest size that must be refused; the
    // image below does the same with 536870913.
    ASSERT_TRUE(QFile::resize(bigMarks, 64 * 1024 * 1024 + 1));
    ASSERT_TRUE(QFile(bigImage).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::resize(bigImage, 512 * 1024 * 1024 + 1));
    // Nothing in this test opens the pipe to write, so a command reading from it would wait
    // without end if it had no time limit.
    PipeReader nobodyWrites(silent);
    ASSERT_TRUE(nobodyWrites.why().isEmpty()) << nobodyWrites.why().toStdString();

    const QString zero = QStringLiteral("/dev/zero");
    struct Row {
        QString image;
        QString marks;
        QString says;
    };
    // The files reveal their size before a byte is read, but /dev/zero reports none and has no
    // end, so the limit must also hold while reading. Both inputs are tried in each way, with the
    // other one good.
    const Row rows[] = {
        {image, zero, zero + QStringLiteral(": maior que o limite de 64 MiB")},
        {zero, marks, zero + QStringLiteral(": maior que o limite de 512 MiB")},
        {image, bigMarks, bigMarks + QStringLiteral(": maior que o limite de 64 MiB")},
        {bigImage, marks, bigImage + QStringLiteral(": maior que o limite de 512 MiB")},
        {image, silent,
         silent + QStringLiteral(": nenhum programa começou a escrever nele em 10 s")},
        {silent, marks,
         silent + QStringLiteral(": nenhum programa começou a escrever nele em 10 s")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.says.toStdString());
        const Outcome run = render({row.image, QStringLiteral("--annotations"), row.marks,
                                    QStringLiteral("--output"), output});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(QString::fromUtf8(run.err).toStdString(),
                  "stillmark render: " + row.says.toStdString() + "\n");
        EXPECT_FALSE(QFile::exists(output));
    }
}

// What a shell hands over: the image through standard input, the marks
// through a named pipe whose writer may come after the command has started.
TEST_F(RenderCommandTest, ImageAndMarksCanComeThroughPipes) {
    QFile screen(image);
    ASSERT_TRUE(screen.open(QIODevice::ReadOnly));
    QFile marksFile(marks);
    ASSERT_TRUE(marksFile.open(QIODevice::ReadOnly));
    const QByteArray marksJson = marksFile.readAll();
    const QString pipe = dir.filePath(QStringLiteral("marks.pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0666), 0) << std::strerror(errno);
    // Opening a named pipe to write blocks until somebody opens it to read, so this needs a thread
    // of its own beside the command. No fatal assertion may stand between here and the join:
    // returning with the thread unjoined would end the whole test program.
    std::thread writer([&] {
        QFile to(pipe);
        if (to.open(QIODevice::WriteOnly))
            to.write(marksJson);
    });

    const Outcome run = render({QStringLiteral("/dev/stdin"), QStringLiteral("--annotations"), pipe,
                                QStringLiteral("--output"), output},
                               screen.readAll());
    // Should the command never have opened the pipe, this lets the writer go.
    const int release = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    // Joined before the reading end is closed, so that a writer released by it still has a reader
    // when it writes. The thread also uses local variables by reference and must end before they
    // do.
    writer.join();
    ::close(release);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(QImage(output).size(), QSize(200, 100));
}

// Wherever an option's value belongs, something that looks like another
// option means the value is missing.
TEST_F(RenderCommandTest, AnOptionWhereAValueBelongsIsAMissingValue) {
    const QString annotations = QStringLiteral("--annotations");
    const QString out = QStringLiteral("--output");
    const QString scale = QStringLiteral("--scale");
    const QString selection = QStringLiteral("--selection");
    // The second of each pair is the option whose value is missing, not the one found in its
    // place: in "--output --scale 2" the error names --output. The last two rows simply run out of
    // arguments. A lone "-" is a value, as the standard output test shows.
    const std::pair<QStringList, QString> rows[] = {
        {{image, annotations, out, output}, annotations},
        {{image, annotations, marks, out, scale, QStringLiteral("2")}, out},
        {{image, scale, annotations, marks, out, output}, scale},
        {{image, annotations, marks, selection, out, output}, selection},
        {{image, annotations, marks, out}, out},
        {{image, out, output, annotations}, annotations},
    };
    for (const auto &[arguments, option] : rows) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Outcome run = render(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(QString::fromUtf8(run.err).toStdString(),
                  "stillmark render: falta o valor de " + option.toStdString() + "\n");
        EXPECT_FALSE(QFile::exists(output));
    }
}

// The CRC that closes every PNG chunk, so that a damaged chunk can be made
// to look whole.
quint32 pngCrc(const QByteArray &bytes) {
    // Starts from all ones and returns the complement, as PNG's CRC-32 requires.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte such as 0xff would otherwise widen to 32
        // set bits and disturb the upper part of the sum.
        crc ^= quint8(byte);
        // Works from the lowest bit up. The subtraction from zero gives a mask of all ones when
        // that bit is set and zero when it is not, so the polynomial is applied only when needed.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A damaged PNG is one line of ours: the image library's own complaints
// never reach the terminal.
TEST_F(RenderCommandTest, ADamagedPngIsOneLine) {
    QFile screen(image);
    ASSERT_TRUE(screen.open(QIODevice::ReadOnly));
    const QByteArray good = screen.readAll();
    const qsizetype idat = good.indexOf("IDAT");
    // The index points at the chunk's type, with its four-byte length just before. This also stops
    // the test when the type is not found and the index is -1.
    ASSERT_GT(idat, 4);
    const qsizetype length = qFromBigEndian<quint32>(good.constData() + idat - 4);

    QByteArray badCrc = good;
    // The data begins four bytes after the type. Flipping bits in its middle leaves the stored CRC
    // as it was, so the two no longer agree.
    badCrc[idat + 4 + length / 2] = char(badCrc[idat + 4 + length / 2] ^ 0x5a);
    // The same damage under a CRC that matches: the compressed data is wrong.
    QByteArray badData = badCrc;
    // The sum covers the chunk's type and data, hence 4 + length, but not the length field.
    const quint32 crc = pngCrc(badData.mid(idat, 4 + length));
    // The CRC sits right after the data, high byte first like the other numbers in a PNG.
    qToBigEndian(crc, badData.data() + idat + 4 + length);
    // Ends halfway through the compressed data, with no CRC and no closing chunk.
    const QByteArray truncated = good.left(idat + 4 + length / 2);
    QByteArray badHeader = good;
    // Offset 24: the 8-byte signature, 4 of length and 4 of type make 16, then width and height
    // take 4 each. PNG has no depth of 99, and the header's CRC is left unchanged, so it is wrong
    // too.
    badHeader[16 + 8] = char(99); // the bit depth, in IHDR

    const std::pair<const char *, QByteArray> rows[] = {
        {"bad CRC", badCrc},
        {"bad data", badData},
        {"cut short", truncated},
        {"bad header", badHeader},
    };
    for (const auto &[name, bytes] : rows) {
        SCOPED_TRACE(name);
        const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
        QFile file(damaged);
        // The rows share one file name, so the old contents must go, or a short row would keep the
        // tail of a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const Outcome run = render(
            {damaged, QStringLiteral("--annotations"), marks, QStringLiteral("--output"), output});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // The line must begin with the command's own prefix and the path, which a message printed
        // by the image library would not.
        EXPECT_TRUE(run.err.startsWith(("stillmark render: " + damaged + ": ").toUtf8()))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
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
        // One point is enough for all the tools here, even those drawn between two corners. No
        // scale is given, so the parser's default applies.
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

// Six hex digits give an opaque colour and eight add the alpha at the end: "#ff800080" is 255,
// 128, 0 with alpha 128. Case does not matter, but the # and the exact length do.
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
    // Decoding first makes "#ÿÿÿÿÿÿ" seven characters instead of thirteen bytes, the length of a
    // good colour, so only a check of the digits can refuse it. The same goes for the rows with a
    // plus sign or a space, which a general number parser may accept.
    for (const Row &row : rows)
        EXPECT_EQ(MarksFile::parseColor(QString::fromUtf8(row.text)), row.expected) << row.text;
}

} // namespace
