// The manual page against what the binary itself says: every verb of the
// overall help has its section, and each section lists exactly the options of
// that help, so an option added to one and not the other fails here. Then the
// page as Debian checks and installs it: man renders it without a warning,
// and the compressed copy is the source, reproducibly.
#include "RunStillmark.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <ostream>

// Readable failures: GoogleTest would print a QString as raw bytes.
static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString helpOf(const QStringList &arguments) {
    const Outcome outcome = runStillmark(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    return QString::fromUtf8(outcome.out);
}

QByteArray readAll(const char *path) {
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

// The page's source as the words a reader sees: no comments, no font
// changes, "\-" as the hyphen it prints.
QStringList pageLines() {
    QStringList lines;
    for (QString line : QString::fromUtf8(readAll(STILLMARK_MANPAGE)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".\\\"")))
            continue;
        line.replace(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")), QString());
        line.replace(QLatin1String("\\-"), QLatin1String("-"));
        line.replace(QLatin1String("\\&"), QString());
        lines.append(line);
    }
    return lines;
}

// The heading of a section or subsection, without its quotes; empty for other lines.
QString heading(const QString &line, const char *macro) {
    if (!line.startsWith(QLatin1String(macro) + QLatin1Char(' ')))
        return {};
    QString name = line.mid(int(std::strlen(macro)) + 1).trimmed();
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool isHeading(const QString &line) {
    return line.startsWith(QLatin1String(".SH ")) || line.startsWith(QLatin1String(".SS "));
}

// The text under `.SH name` or `.SS name`, up to the next heading.
QString section(const char *macro, const QString &name) {
    const QStringList lines = pageLines();
    QString text;
    bool inside = false;
    for (const QString &line : lines) {
        if (isHeading(line)) {
            if (inside)
                break;
            inside = heading(line, macro) == name;
            continue;
        }
        if (inside)
            text += line + QLatin1Char('\n');
    }
    EXPECT_TRUE(inside) << macro << ' ' << name.toStdString() << " is not in the page";
    return text;
}

// The `.SS` names under VERBOS.
QSet<QString> pageVerbs() {
    QSet<QString> verbs;
    bool inVerbs = false;
    for (const QString &line : pageLines()) {
        if (line.startsWith(QLatin1String(".SH ")))
            inVerbs = heading(line, ".SH") == QLatin1String("VERBOS");
        else if (inVerbs && line.startsWith(QLatin1String(".SS ")))
            verbs.insert(heading(line, ".SS"));
    }
    return verbs;
}

// The verbs the overall help lists: the words at the start of its indented lines.
QSet<QString> helpVerbs(const QString &help) {
    static const QRegularExpression verb(QStringLiteral(R"(^  ([a-z][a-z-]*)\s)"),
                                         QRegularExpression::MultilineOption);
    QSet<QString> verbs;
    for (const QRegularExpressionMatch &match : verb.globalMatch(help))
        verbs.insert(match.captured(1));
    return verbs;
}

QSet<QString> options(const QString &text) {
    static const QRegularExpression option(QStringLiteral(R"((?<![\w-])--[a-z][a-z-]*)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : option.globalMatch(text))
        found.insert(match.captured(0));
    return found;
}

QString listed(QSet<QString> words) {
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    return sorted.join(QLatin1Char(' '));
}

// The public verbs with an options list of their own. autostart joins with its command.
const char *const kVerbs[] = {"capture", "render", "autostart"};

TEST(ManPageTest, EveryVerbOfTheHelpHasItsSectionAndNoOther) {
    const QSet<QString> inHelp = helpVerbs(helpOf({QStringLiteral("--help")}));
    const QSet<QString> inPage = pageVerbs();
    EXPECT_TRUE(inHelp.contains(QStringLiteral("capture"))) << listed(inHelp).toStdString();
    EXPECT_EQ(listed(inHelp - inPage), QString()) << "in the help, not in the page";
    EXPECT_EQ(listed(inPage - inHelp), QString()) << "in the page, not in the help";
    EXPECT_FALSE(inPage.contains(QStringLiteral("serve-clipboard")));
}

// Both ways: an option the help has and the page lacks, and an option the
// page lists that the command does not take.
TEST(ManPageTest, EachSectionListsTheOptionsOfItsHelp) {
    struct Row {
        QStringList arguments;
        const char *macro;
        QString section;
    };
    QList<Row> rows = {{{QStringLiteral("--help")}, ".SH", QStringLiteral("OPÇÕES")}};
    for (const char *verb : kVerbs)
        rows.append({{QString::fromLatin1(verb), QStringLiteral("--help")},
                     ".SS",
                     QString::fromLatin1(verb)});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        const QSet<QString> inHelp = options(helpOf(row.arguments));
        const QSet<QString> inPage = options(section(row.macro, row.section));
        EXPECT_TRUE(inHelp.contains(QStringLiteral("--help"))) << listed(inHelp).toStdString();
        EXPECT_EQ(listed(inHelp - inPage), QString()) << "in the help, not in the page";
        EXPECT_EQ(listed(inPage - inHelp), QString()) << "in the page, not in the help";
    }
}

TEST(ManPageTest, HelpVerbSaysWhatVerbHelpSays) {
    EXPECT_EQ(helpOf({QStringLiteral("help")}), helpOf({QStringLiteral("--help")}));
    for (const char *name : kVerbs) {
        const QString verb = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        const QString help = helpOf({QStringLiteral("help"), verb});
        EXPECT_TRUE(help.startsWith(QStringLiteral("uso: stillmark ") + verb))
            << help.toStdString();
        EXPECT_EQ(helpOf({verb, QStringLiteral("--help")}), help);
        EXPECT_EQ(helpOf({verb, QStringLiteral("-h")}), help);
    }
}

// What lintian runs on every page of a package.
TEST(ManPageTest, ManRendersItWithoutWarnings) {
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANROFFSEQ"), QString());
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
               QStringLiteral("-l"), QStringLiteral(STILLMARK_MANPAGE)});
    ASSERT_TRUE(man.waitForFinished(60000)) << man.errorString().toStdString();
    const QString out = QString::fromUtf8(man.readAllStandardOutput());
    EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()), QString());
    EXPECT_EQ(man.exitCode(), 0);
    // The accents come through as the letters they are.
    for (const char *title : {"DESCRIÇÃO", "OPÇÕES", "STATUS DE SAÍDA", "VEJA TAMBÉM"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(title))) << title;
}

QByteArray gunzip(const QByteArray &compressed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK); // 16: a gzip header, not zlib's
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

TEST(ManPageTest, TheInstalledPageIsTheSourceCompressedWithoutNameOrTime) {
    const QByteArray compressed = readAll(STILLMARK_MANPAGE_GZ);
    ASSERT_GE(compressed.size(), 10);
    EXPECT_EQ(quint8(compressed[0]), 0x1f);
    EXPECT_EQ(quint8(compressed[1]), 0x8b);
    constexpr quint8 kName = 0x08;
    EXPECT_EQ(quint8(compressed[3]) & kName, 0) << "the file name is in the header";
    EXPECT_EQ(compressed.mid(4, 4), QByteArray(4, '\0')) << "the time is in the header";
    EXPECT_TRUE(gunzip(compressed) == readAll(STILLMARK_MANPAGE))
        << "not the page's source: build the manpage target";
}

} // namespace
