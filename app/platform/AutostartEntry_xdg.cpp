// An Exec line goes through three readers, in this order: the key file's
// string escapes (\\ \n \t \r \s), the shell-like quoting of the desktop
// entry rules (double quotes, inside which \ escapes " ` $ and \), and the
// field codes (% starts one; %% is a plain %). A path written here has to
// come out of all three as it went in: so a plain path stays bare, a path
// with any reserved character is quoted, and every % is doubled whether
// quoted or not, as the launchers expand field codes across the whole line.
#include "AutostartEntry_xdg.h"

#include <QDir>
#include <QList>

namespace AutostartEntry {

namespace {

const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

bool needsQuotes(const QString &argument) {
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (kReserved.contains(c))
            return true;
    return false;
}

// The key file's own escapes, applied last because its reader runs first.
QString escapeValue(const QString &value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QString folder() {
    const QString configured = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QString config = !configured.isEmpty() && QDir::isAbsolutePath(configured)
                               ? configured
                               : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString path() {
    return folder() + QStringLiteral("/stillmark.desktop");
}

QString execArgument(const QString &argument) {
    QString quoted = argument;
    if (needsQuotes(argument)) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QByteArray contents(const QString &binary) {
    const QString exec = escapeValue(execArgument(binary) + QStringLiteral(" --background"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Stillmark\n"
                          "Comment=Captura de tela com anotações, na área de notificação\n"
                          "Exec=%1\n"
                          "TryExec=%2\n"
                          "Icon=stillmark\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec, escapeValue(binary))
        .toUtf8();
}

bool startsAtLogin(const QByteArray &entry) {
    bool inMainGroup = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

} // namespace AutostartEntry
