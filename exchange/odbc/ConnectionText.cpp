/*
 * Parses, rebuilds and rewrites connection texts made of a provider, "|" and key=value entries.
 * parseConnectionText and splitConnectionString take a text apart, and joinConnectionString and
 * joinConnectionText put it back together. The stored and masked rewrites and the driver string
 * all pass through that split-then-join path. Passwords are kept as "#" plus hex digits for
 * storage and become clear text again only in the string handed to the driver.
 */
#include "exchange/odbc/ConnectionText.h"

#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"

namespace vamo::exchange::odbc {

namespace {

const QLatin1String kScrambledMark("#");
const QLatin1String kMask("****");

// A scrambled value is "#" and an even count of hex digits, so its length is odd: "#4a" counts,
// "#4" and "4a" do not. A lone "#" also counts, since no digit fails the check.
bool isScrambled(const QString& value)
{
    if (!value.startsWith(kScrambledMark) || value.size() % 2 == 0)
        return false;
    for (qsizetype i = 1; i < value.size(); ++i)
        if (!isxdigit(value[i].toLatin1()))
            return false;
    return true;
}

QString scramble(const QString& value)
{
    // The sScramble result is turned into Windows-1252 bytes and written as hex; unscramble undoes
    // these steps in reverse order.
    return kScrambledMark + QString::fromLatin1(codec::toWin1252(sScramble(value)).toHex());
}

QString unscramble(const QString& value)
{
    return sUnscramble(codec::fromWin1252(QByteArray::fromHex(value.mid(1).toLatin1())));
}

// Applies f to every non-empty password value. When there is none, the text comes back untouched
// and keeps its own spelling. Otherwise the entries are rejoined, which normalises blanks and
// braces and always writes the "|".
template <typename F> QString mapPasswords(const QString& text, F f)
{
    ConnectionText parts = parseConnectionText(text);
    ConnectionEntries entries = splitConnectionString(parts.connectionString);
    bool changed = false;
    for (auto& [key, value] : entries)
        if (isPasswordKey(key) && !value.isEmpty()) {
            value = f(value);
            changed = true;
        }
    if (!changed)
        return text;
    parts.connectionString = joinConnectionString(entries);
    return joinConnectionText(parts);
}

} // namespace

ConnectionText parseConnectionText(const QString& text)
{
    // Splits at the first "|" only, so "Drv|DSN=a|b" gives provider "Drv" and connection string
    // "DSN=a|b".
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {text, {}};
    return {text.left(bar), text.mid(bar + 1)};
}

QString joinConnectionText(const ConnectionText& text)
{
    return text.provider + QLatin1Char('|') + text.connectionString;
}

ConnectionEntries splitConnectionString(const QString& connectionString)
{
    ConnectionEntries entries;
    qsizetype i = 0;
    const qsizetype n = connectionString.size();
    // Trace of "DSN=a; PWD={x;}}y}; Trusted": DSN gets "a", and PWD gets "x;}y" because a ";"
    // inside braces does not end the entry and "}}" is one "}". Trusted gets an empty value.
    while (i < n) {
        const qsizetype eq = connectionString.indexOf(QLatin1Char('='), i);
        const qsizetype semi = connectionString.indexOf(QLatin1Char(';'), i);
        // A ";" before the next "=", or no "=" at all, ends an entry that is only a key.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // An entry without "=": a key without value.
            const qsizetype end = semi < 0 ? n : semi;
            const QString key = connectionString.mid(i, end - i).trimmed();
            if (!key.isEmpty())
                entries.append({key, QString()});
            i = end + 1;
            continue;
        }
        const QString key = connectionString.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && connectionString[j] == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && connectionString[j] == QLatin1Char('{')) {
            // Braced value: "}}" stands for one "}".
            ++j;
            while (j < n) {
                if (connectionString[j] == QLatin1Char('}')) {
                    if (j + 1 < n && connectionString[j + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += connectionString[j++];
            }
            // Text between the closing brace and the next ";" is skipped; an unclosed brace takes
            // the rest of the string.
            const qsizetype end = connectionString.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = connectionString.indexOf(QLatin1Char(';'), j);
            value = connectionString.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            entries.append({key, value});
    }
    return entries;
}

QString joinConnectionString(const ConnectionEntries& entries)
{
    QStringList parts;
    for (const auto& [key, value] : entries) {
        // Blanks at either end need braces because unbraced values are trimmed when split. With
        // "}" doubled, splitConnectionString reads the same value back, e.g. "x;}y" is written
        // "{x;}}y}".
        const bool brace = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
                           || value.contains(QLatin1Char('}')) || value != value.trimmed();
        QString v = value;
        if (brace)
            v = QLatin1Char('{') + QString(value).replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
        parts.append(key + QLatin1Char('=') + v);
    }
    return parts.join(QLatin1Char(';'));
}

bool isPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

QString storedConnectionText(const QString& text)
{
    // A value already in scrambled form is kept, so storing a text twice does not scramble it
    // twice.
    return mapPasswords(text, [](const QString& v) { return isScrambled(v) ? v : scramble(v); });
}

QString maskedConnectionText(const QString& text)
{
    // Empty passwords stay empty and are not shown as a mask.
    return mapPasswords(text, [](const QString&) { return QString(kMask); });
}

QString driverConnectionString(const ConnectionText& text)
{
    ConnectionEntries out;
    bool hasTarget = false;
    // Example: provider "Drv" with "Provider=x;Data Source=Sales;PWD=#..." gives "DSN=Sales;PWD="
    // plus the clear password. DRIVER is not added because DSN names the target; FILEDSN counts as
    // a target too.
    for (auto [key, value] : splitConnectionString(text.connectionString)) {
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("Persist Security Info"), Qt::CaseInsensitive) == 0)
            continue;
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            key = QStringLiteral("DSN");
        if (key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("FILEDSN"), Qt::CaseInsensitive) == 0)
            hasTarget = true;
        // Only scrambled passwords are turned back; a clear one goes to the driver as written.
        if (isPasswordKey(key) && isScrambled(value))
            value = unscramble(value);
        out.append({key, value});
    }
    if (!hasTarget && !text.provider.trimmed().isEmpty())
        out.prepend({QStringLiteral("DRIVER"), text.provider.trimmed()});
    return joinConnectionString(out);
}

} // namespace vamo::exchange::odbc
