// `stillmark autostart` through the real binary, with no display and a
// configuration folder of the test's own: the entry it writes, read back as
// a session would read it, and the places where writing it fails.
#include "FileBytes.h"
#include "FullDisk.h"
#include "HostilePlace.h"
#include "RunStillmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Readable failures: GoogleTest would print a QString as raw bytes.
static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kUsage = QStringLiteral("uso: stillmark autostart on|off|status");

struct Said {
    int status = -1;
    QString out;
    QString err;
};

class AutostartCommandTest : public ::testing::Test {
public:
    QTemporaryDir home;

    QString config() const { return home.filePath(QStringLiteral("config")); }
    QString entry() const { return config() + QStringLiteral("/autostart/stillmark.desktop"); }

    // `stillmark autostart ARGUMENTS` by the binary at `binary` (the built
    // one unless given), with HOME in the test's folder and XDG_CONFIG_HOME
    // as given (unset for nullopt), in the test's folder: a relative
    // XDG_CONFIG_HOME taken as it stands would land on config().
    Said run(const QStringList &arguments, const std::optional<QString> &configHome,
             const QString &binary = QStringLiteral(STILLMARK_BINARY)) const {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("HOME"), home.path());
        if (configHome)
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), *configHome);
        else
            environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        const Outcome outcome =
            runProgram(binary, QStringList{QStringLiteral("autostart")} + arguments, environment,
                       {}, home.path());
        return {outcome.status, QString::fromUtf8(outcome.out), QString::fromUtf8(outcome.err)};
    }

    Said run(const QStringList &arguments) const { return run(arguments, config()); }
};

QStringList names(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The value of `key` in the entry's main group, raw as it stands in the file.
QString value(const QByteArray &entry, const QString &key) {
    for (const QString &line : QString::fromUtf8(entry).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

// A string value as a key file reader gives it: its escapes undone. Empty
// when it uses an escape the rules do not have.
std::optional<QString> keyFileValue(const QString &raw) {
    QString unescaped;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\')) {
            unescaped += raw[i];
            continue;
        }
        if (++i == raw.size())
            return std::nullopt;
        const QChar next = raw[i];
        if (next == QLatin1Char('\\'))
            unescaped += QLatin1Char('\\');
        else if (next == QLatin1Char('s'))
            unescaped += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            unescaped += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            unescaped += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            unescaped += QLatin1Char('\r');
        else
            return std::nullopt;
    }
    return unescaped;
}

// The program and arguments an Exec value stands for, read as a launcher
// reads it: first the key file's escapes, then the quoting, then %% for %.
// Empty when the value breaks the rules (an unknown escape, an open quote,
// a field code or a lone %).
std::optional<QStringList> execArguments(const QString &raw) {
    const std::optional<QString> value = keyFileValue(raw);
    if (!value)
        return std::nullopt;
    const QString &unescaped = *value;
    QStringList arguments;
    std::optional<QString> current;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (++i == unescaped.size() || !QStringLiteral("\"`$\\").contains(unescaped[i]))
                    return std::nullopt;
                *current += unescaped[i];
            } else {
                *current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (current)
                arguments.append(*current);
            current.reset();
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            current = current.value_or(QString());
        } else {
            current = current.value_or(QString()) + c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (current)
        arguments.append(*current);
    for (QString &argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == QLatin1Char('%')) {
                if (++i == argument.size() || argument[i] != QLatin1Char('%'))
                    return std::nullopt;
            }
            plain += argument[i];
        }
        argument = plain;
    }
    return arguments;
}

// desktop-file-validate's verdict: empty when it has nothing to say.
QString validation(const QString &path) {
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    QString said = QString::fromUtf8(validate.readAll()).trimmed();
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return QStringLiteral("failed: ") + said;
    return said;
}

TEST_F(AutostartCommandTest, OnWritesTheEntryStatusSeesItOffRemovesIt) {
    EXPECT_EQ(run({QStringLiteral("status")}).out, QStringLiteral("desligado\n"));

    const Said on = run({QStringLiteral("on")});
    ASSERT_EQ(on.status, 0) << on.err.toStdString();
    EXPECT_TRUE(on.out.isEmpty());
    EXPECT_TRUE(on.err.isEmpty()) << on.err.toStdString();
    const QByteArray written = contents(entry());
    EXPECT_EQ(validation(entry()), QString()) << written.toStdString();
    for (const char *line :
         {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Stillmark\n", "\nIcon=stillmark\n",
          "\nTerminal=false\n", "\nX-GNOME-Autostart-enabled=true\n"})
        EXPECT_TRUE(written.contains(line)) << line;
    EXPECT_FALSE(value(written, QStringLiteral("Comment")).isEmpty());
    // An autostart entry hidden from menus is one some sessions skip.
    EXPECT_FALSE(written.contains("NoDisplay"));
    EXPECT_EQ(execArguments(value(written, QStringLiteral("Exec"))),
              (QStringList{QFileInfo(QStringLiteral(STILLMARK_BINARY)).canonicalFilePath(),
                           QStringLiteral("--background")}));
    // Once the program is gone (uninstalled, say), the session skips the entry.
    EXPECT_EQ(keyFileValue(value(written, QStringLiteral("TryExec"))),
              QFileInfo(QStringLiteral(STILLMARK_BINARY)).canonicalFilePath());
    EXPECT_EQ(names(QFileInfo(entry()).path()), QStringList{QStringLiteral("stillmark.desktop")});
    // The folders it had to make are the user's alone.
    for (const QString &folder : {config(), QFileInfo(entry()).path()})
        EXPECT_EQ(QFileInfo(folder).permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner |
                        QFile::WriteOwner | QFile::ExeOwner),
                  QFile::Permissions())
            << folder.toStdString();

    const Said status = run({QStringLiteral("status")});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, QStringLiteral("ligado: ") + entry() + QLatin1Char('\n'));

    // Again: the same entry, the old one replaced.
    ASSERT_EQ(run({QStringLiteral("on")}).status, 0);
    EXPECT_EQ(contents(entry()), written);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // off when already off is fine
        const Said off = run({QStringLiteral("off")});
        EXPECT_EQ(off.status, 0) << off.err.toStdString();
        EXPECT_TRUE(off.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(entry()));
        EXPECT_EQ(run({QStringLiteral("status")}).out, QStringLiteral("desligado\n"));
    }
}

// The binary copied to folders whose names use every rule of the Exec line:
// what the session runs is that copy, named exactly.
TEST_F(AutostartCommandTest, TheExecLineNamesTheBinaryWhateverItsFolder) {
    const QString folders[] = {
        QStringLiteral("simples"),
        QStringLiteral("com espaço e acentuação"),
        QStringLiteral("aspas \"duplas\""),
        QStringLiteral("aspas 'simples'"),
        QStringLiteral("dólar $HOME e ${X}"),
        QStringLiteral("barra \\ invertida \\\\ dupla"),
        QStringLiteral("cem % e %f e %%"),
        QStringLiteral("crase `id`"),
        QStringLiteral("sinais ;&|<>*?#()~"),
        QStringLiteral("tab\there"),
    };
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString place = home.filePath(folder);
        ASSERT_TRUE(QDir().mkpath(place));
        const QString binary = place + QStringLiteral("/stillmark");
        ASSERT_TRUE(QFile::copy(QStringLiteral(STILLMARK_BINARY), binary));
        ASSERT_TRUE(QFile::setPermissions(binary, QFile::ReadOwner | QFile::ExeOwner));

        const Said on = run({QStringLiteral("on")}, config(), binary);
        ASSERT_EQ(on.status, 0) << on.err.toStdString();
        const QByteArray written = contents(entry());
        EXPECT_EQ(validation(entry()), QString()) << written.toStdString();
        EXPECT_EQ(
            execArguments(value(written, QStringLiteral("Exec"))),
            (QStringList{QFileInfo(binary).canonicalFilePath(), QStringLiteral("--background")}))
            << written.toStdString();
        EXPECT_EQ(keyFileValue(value(written, QStringLiteral("TryExec"))),
                  QFileInfo(binary).canonicalFilePath())
            << written.toStdString();
        ASSERT_TRUE(QFile::remove(binary));
    }
}

// The base directory rules take XDG_CONFIG_HOME only when it is set and
// absolute; otherwise the entry goes under HOME.
TEST_F(AutostartCommandTest, AnUnsetEmptyOrRelativeConfigHomeMeansHomeConfig) {
    const std::optional<QString> rows[] = {std::nullopt, QString(), QStringLiteral("config"),
                                           QStringLiteral("./config")};
    const QString underHome = home.filePath(QStringLiteral(".config/autostart/stillmark.desktop"));
    for (const std::optional<QString> &configHome : rows) {
        SCOPED_TRACE(configHome.value_or(QStringLiteral("(unset)")).toStdString());
        const Said on = run({QStringLiteral("on")}, configHome);
        ASSERT_EQ(on.status, 0) << on.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(underHome));
        EXPECT_FALSE(QFileInfo::exists(config())) << "taken relative to the working folder";
        EXPECT_EQ(run({QStringLiteral("status")}, configHome).out,
                  QStringLiteral("ligado: ") + underHome + QLatin1Char('\n'));
        ASSERT_EQ(run({QStringLiteral("off")}, configHome).status, 0);
        EXPECT_FALSE(QFileInfo::exists(underHome));
    }
}

// An entry the user turned off in the desktop's settings stays off.
TEST_F(AutostartCommandTest, AnEntryTurnedOffByTheUserIsOff) {
    const std::pair<QByteArray, bool> rows[] = {
        {"[Desktop Entry]\nType=Application\nExec=stillmark --background\n", true},
        {"[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nHidden = true\n", false},
        {"[Desktop Entry]\nType=Application\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        // Keys of another group are not the entry's.
        {"[Desktop Entry]\nType=Application\n[Desktop Action X]\nHidden=true\n", true},
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry()).path()));
    for (const auto &[bytes, on] : rows) {
        SCOPED_TRACE(bytes.toStdString());
        writeFile(entry(), bytes);
        const Said status = run({QStringLiteral("status")});
        EXPECT_EQ(status.status, 0);
        EXPECT_EQ(status.out, on ? QStringLiteral("ligado: ") + entry() + QLatin1Char('\n')
                                 : QStringLiteral("desligado\n"));
    }
}

// One line with the system's reason, status 1, and nothing left behind.
TEST_F(AutostartCommandTest, WhereTheEntryCannotBeWrittenItSaysWhyAndLeavesNothing) {
    const QString autostart = QFileInfo(entry()).path();
    struct Row {
        const char *name;
        QString verb;
        std::function<void()> prepare;
        QString reason;
    };
    const Row rows[] = {
        {"the configuration folder is a file", QStringLiteral("on"),
         [&] { writeFile(config(), "x"); },
         QStringLiteral("stillmark autostart: não foi possível criar a pasta “") + autostart +
             QStringLiteral("”: ")},
        {"the entry is a folder", QStringLiteral("on"),
         [&] { ASSERT_TRUE(QDir().mkpath(entry())); },
         QStringLiteral("stillmark autostart: não foi possível gravar “") + entry() +
             QStringLiteral("”: é uma pasta, não um arquivo")},
        {"the entry to remove is a folder", QStringLiteral("off"),
         [&] { ASSERT_TRUE(QDir().mkpath(entry())); },
         QStringLiteral("stillmark autostart: não foi possível remover “") + entry() +
             QStringLiteral("”: ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(config()).removeRecursively();
        QFile::remove(config());
        row.prepare();
        const QStringList before = names(config());
        const Said said = run({row.verb});
        EXPECT_EQ(said.status, 1);
        EXPECT_TRUE(said.out.isEmpty());
        EXPECT_TRUE(said.err.startsWith(row.reason)) << said.err.toStdString();
        EXPECT_FALSE(said.err.section(QStringLiteral("”: "), -1).trimmed().isEmpty())
            << "the system's reason";
        EXPECT_EQ(said.err.count(QLatin1Char('\n')), 1) << said.err.toStdString();
        EXPECT_EQ(names(config()), before);
        for (const QString &name : names(autostart))
            EXPECT_EQ(name, QStringLiteral("stillmark.desktop")) << "left behind";
    }
}

// A disk with no room: the old entry stays whole and no temporary file is left.
TEST_F(AutostartCommandTest, AFullDiskKeepsTheOldEntry) {
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.why().toStdString();
    const QString configHome = disk.folder() + QStringLiteral("/config");
    const QString onDisk = configHome + QStringLiteral("/autostart/stillmark.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(onDisk).path()));
    const QByteArray old = "[Desktop Entry]\nType=Application\nName=Velho\nExec=velho\n";
    writeFile(onDisk, old);
    ASSERT_TRUE(disk.fill()) << disk.why().toStdString();

    const Said on = run({QStringLiteral("on")}, configHome);
    EXPECT_EQ(on.status, 1);
    EXPECT_TRUE(on.err.startsWith(QStringLiteral("stillmark autostart: não foi possível gravar “") +
                                  onDisk + QStringLiteral("”: ")))
        << on.err.toStdString();
    EXPECT_EQ(contents(onDisk), old);
    EXPECT_EQ(names(QFileInfo(onDisk).path()), QStringList{QStringLiteral("stillmark.desktop")});
}

// Turned on by an ordinary user where someone else has been first: in an
// autostart folder open to everyone and sticky (as /tmp), another user's
// link is refused and the user's own is followed; the user's own entry
// read-only, or root's, is refused as cp refuses it; so is an autostart
// folder of another user's. One line, status 1 and nothing changed.
TEST_F(AutostartCommandTest, NothingThatIsNotOursIsFollowedOrReplaced) {
    const auto turnOn = [](const HostilePlace &place, const LocalUser &writer) {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("HOME"), place.place());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), place.place());
        const QStringList command = asUser(writer, QStringLiteral(STILLMARK_BINARY),
                                           {QStringLiteral("autostart"), QStringLiteral("on")});
        const Outcome on =
            runProgram(command.first(), command.mid(1), environment, {}, place.place());
        expectVerbAnswer(place, on.status, on.err,
                         QStringLiteral("stillmark autostart: não foi possível gravar “") +
                             place.target() + QStringLiteral("”: ") + place.refusal());
        if (place.refusal().isEmpty()) {
            EXPECT_TRUE(contents(place.landing()).startsWith("[Desktop Entry]\n"));
        }
    };
    throughHostilePlaces(turnOn, QStringLiteral("autostart/stillmark.desktop"));
}

TEST_F(AutostartCommandTest, BadArgumentsGetTheUsageAndHelpIsAnAnswer) {
    const QStringList bad[] = {{},
                               {QStringLiteral("ON")},
                               {QStringLiteral("ligar")},
                               {QStringLiteral("on"), QStringLiteral("off")}};
    for (const QStringList &arguments : bad) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Said said = run(arguments);
        EXPECT_EQ(said.status, 2);
        EXPECT_TRUE(said.out.isEmpty());
        EXPECT_TRUE(said.err.startsWith(QStringLiteral("stillmark autostart: ")))
            << said.err.toStdString();
        EXPECT_TRUE(said.err.endsWith(kUsage + QLatin1Char('\n'))) << said.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(config()));
    }
    // Asking for help anywhere after the verb is an answer, as for every verb.
    const QStringList asks[] = {{QStringLiteral("--help")},
                                {QStringLiteral("-h")},
                                {QStringLiteral("status"), QStringLiteral("--help")}};
    for (const QStringList &help : asks) {
        SCOPED_TRACE(help.join(QLatin1Char(' ')).toStdString());
        const Said said = run(help);
        EXPECT_EQ(said.status, 0);
        EXPECT_TRUE(said.err.isEmpty());
        EXPECT_TRUE(said.out.startsWith(kUsage + QStringLiteral("\n\nLiga ou desliga")));
        EXPECT_TRUE(said.out.endsWith(QStringLiteral(
            "Status: 0 feito; 1 falha ao gravar ou remover; 2 argumentos inválidos.\n")));
    }
}

} // namespace
