/*
 * Reads and changes single string values in INI text held in memory; loading and saving the file
 * is left to the caller. Both value() and withValue() split the text at line feeds, follow which
 * section each line is in and find the key with the same helpers, so they agree on which lines
 * count. escaped() and unescaped() are counterparts: a rule changed in one needs the matching
 * change in the other, or stored strings come back altered.
 */
#include "SettingsFile.h"

#include <QList>

#include <array>
#include <utility>

namespace SettingsFile {

namespace {

constexpr int kHexBase = 16;
constexpr int kOctalBase = 8;

// The section a line opens ("General" for the top level), or nothing.
std::optional<QByteArray> sectionOf(const QByteArray &line) {
    // Trimming also removes the carriage return that splitting at line feeds leaves on files with
    // CRLF endings.
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('[') || !trimmed.endsWith(']'))
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// The raw value when `line` sets `key`.
std::optional<QByteArray> rawValueOf(const QByteArray &line, const QByteArray &key) {
    const qsizetype equals = line.indexOf('=');
    // The first equals sign divides the line, so a value may hold more of them: "key=a=b" gives
    // "a=b". Names are compared with their case.
    if (equals < 0 || line.left(equals).trimmed() != key)
        return std::nullopt;
    return line.mid(equals + 1).trimmed();
}

// Lines before the first section header have no section yet and count as top level too.
bool isTopLevel(const std::optional<QByteArray> &section) {
    return !section || *section == "General";
}

char controlFor(char letter) {
    switch (letter) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return letter; // \" \' \? \\ and anything unknown
    }
}

// Reads the digits of a \x or \0 escape from `at`; moves `at` past them.
char32_t codePoint(const QByteArray &raw, qsizetype &at, int base) {
    // Takes as many digits as follow, with no fixed length: "1f" in base 16 gives 1 * 16 + 15 =
    // 31. This is why escaped() must also escape a hex digit that comes right after such a number.
    char32_t code = 0;
    while (at < raw.size()) {
        const int digit = QChar::fromLatin1(raw[at]).digitValue();
        // Setting bit 0x20 turns A to F into lower case, so one lookup serves both spellings.
        const int hex = QByteArrayLiteral("abcdef").indexOf(char(raw[at] | 0x20));
        const int value = digit >= 0 ? digit : (base == kHexBase && hex >= 0 ? 10 + hex : -1);
        if (value < 0 || value >= base)
            break;
        code = code * char32_t(base) + char32_t(value);
        ++at;
    }
    return code;
}

} // namespace

std::optional<QString> unescaped(const QByteArray &raw) {
    QString result;
    QByteArray pending; // plain bytes, decoded as UTF-8 together
    // Bytes are gathered so that a character of several UTF-8 bytes is decoded whole. An escape
    // flushes first, because its code point goes straight into the result and must land after the
    // text before it.
    const auto flush = [&] {
        result += QString::fromUtf8(std::exchange(pending, {}));
    };
    bool quoted = false;
    for (qsizetype at = 0; at < raw.size();) {
        const char ch = raw[at++];
        if (ch == '"') {
            // Quotes are dropped from the result; they only switch whether a comma or semicolon is
            // plain text.
            quoted = !quoted;
        } else if (ch == '\\' && at < raw.size()) {
            // A backslash at the very end has no letter after it and is kept as plain text
            // instead.
            const char letter = raw[at++];
            flush();
            if (letter == 'x') {
                result += QString::fromUcs4(std::array{codePoint(raw, at, kHexBase)}.data(), 1);
            } else if (letter >= '0' && letter <= '7') {
                // The letter just read is itself the first digit of the number, so step back to
                // it.
                --at;
                result += QString::fromUcs4(std::array{codePoint(raw, at, kOctalBase)}.data(), 1);
            } else {
                pending += controlFor(letter);
            }
        } else if (!quoted && ch == ',') {
            return std::nullopt; // a list
        } else if (!quoted && ch == ';') {
            break; // a comment
        } else {
            pending += ch;
        }
    }
    flush();
    // A doubled sign stands for a literal one, so "@@home" gives "@home". This must be tested
    // before the single sign below, which would reject it.
    if (result.startsWith(QLatin1String("@@")))
        return result.mid(1);
    if (result.startsWith(QLatin1Char('@')))
        return std::nullopt; // @ByteArray(…), @Variant(…) and the like
    return result;
}

QByteArray escaped(const QString &value) {
    // Doubles a leading @ so that unescaped() takes the value for a string and not for a typed
    // variant.
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray result;
    bool needsQuotes = false;
    // Set after a numeric escape, whose digits have no end mark. For the character 1 followed by
    // "f", plain output would be \x1f and read back as 31; instead it becomes \x1\x66. The flag
    // stays set through a run of hex digits and falls at the first other character.
    bool escapeNextIfHex = false;
    for (const char32_t ch : text.toUcs4()) {
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        const bool isHex =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (escapeNextIfHex && isHex) {
            result += "\\x" + QByteArray::number(uint(ch), kHexBase);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1f) {
                result += "\\x" + QByteArray::number(uint(ch), kHexBase);
                escapeNextIfHex = true;
            } else {
                result += QString::fromUcs4(&ch, 1).toUtf8();
            }
        }
    }
    // Spaces at either end would be lost when rawValueOf() trims the line. Quotes inside the value
    // are already escaped, so the added pair stays the only bare one.
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

std::optional<QString> value(const QByteArray &text, const QString &key) {
    const QByteArray name = key.toUtf8();
    std::optional<QByteArray> section;
    std::optional<QString> found;
    for (const QByteArray &line : text.split('\n')) {
        if (const auto opened = sectionOf(line)) {
            section = opened;
            continue;
        }
        if (!isTopLevel(section))
            continue;
        // As with QSettings, the last of repeated keys counts.
        if (const auto raw = rawValueOf(line, name))
            found = unescaped(*raw);
    }
    // A last line that is a list or a typed value leaves nothing, even if an earlier line held a
    // plain string.
    return found;
}

QByteArray withValue(const QByteArray &text, const QString &key, const QString &value) {
    const QByteArray name = key.toUtf8();
    const QByteArray line = name + '=' + escaped(value);
    // Splitting keeps carriage returns and an empty last element for a final line feed, so joining
    // gives back the untouched lines byte for byte.
    QList<QByteArray> lines = text.split('\n');
    std::optional<QByteArray> section;
    qsizetype general = -1;
    bool replaced = false;
    for (QByteArray &each : lines) {
        if (const auto opened = sectionOf(each)) {
            section = opened;
            // Remembers the first General header only, as the place for a key that is not there
            // yet.
            if (*section == "General" && general < 0)
                general = &each - lines.data();
            continue;
        }
        if (isTopLevel(section) && rawValueOf(each, name)) {
            // The file's own line ending stays.
            each = line + (each.endsWith('\r') ? "\r" : "");
            // The loop goes on, so every repeat of the key gets the new value and the last one,
            // which value() returns, cannot be stale.
            replaced = true;
        }
    }
    if (!replaced) {
        // Goes right below the header: "[General]", "x=1" becomes "[General]", the new line,
        // "x=1". Without a header, a new section and a blank line go above the existing text.
        if (general >= 0)
            lines.insert(general + 1, line);
        else if (text.isEmpty())
            return "[General]\n" + line + '\n';
        else
            lines = QList<QByteArray>{"[General]", line, {}} + lines;
    }
    return lines.join('\n');
}

} // namespace SettingsFile
