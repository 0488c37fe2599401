/*
 * Fills a PlaceholderValues record from the settings object and the open connection, then
 * substitutes those values into command texts. ReplacePlaceholders jumps from one '%' to the next
 * and tries each name of a fixed table at that spot, ignoring case. The value of a matched name is
 * read from the record through a pointer to member, so a new placeholder needs one struct field
 * and one table row. Values are appended to the output and never scanned again.
 */
#include "shell/dispatch/Placeholders.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"

#include <array>
#include <utility>

namespace vamo::shell {

namespace {

using Member = QString PlaceholderValues::*;

// The names in the order they are documented; none is a prefix of another.
const std::array<std::pair<QLatin1String, Member>, 10>& table()
{
    // Built once on the first call. The first row that matches wins, so a name that was a prefix
    // of a later one would hide the later one.
    static const std::array<std::pair<QLatin1String, Member>, 10> t{{
        {QLatin1String("%BEDNAME"), &PlaceholderValues::bedName},
        {QLatin1String("%MANDNAME"), &PlaceholderValues::mandName},
        {QLatin1String("%MANDPFAD"), &PlaceholderValues::mandPfad},
        {QLatin1String("%PROGNAME"), &PlaceholderValues::progName},
        {QLatin1String("%EXEPATH"), &PlaceholderValues::exePath},
        {QLatin1String("%PROGVERSION"), &PlaceholderValues::progVersion},
        {QLatin1String("%DBUNCPFAD"), &PlaceholderValues::dbUncPfad},
        {QLatin1String("%DatabaseName"), &PlaceholderValues::databaseName},
        {QLatin1String("%DBUSERNAME"), &PlaceholderValues::dbUserName},
        {QLatin1String("%DBPASSWORD"), &PlaceholderValues::dbPassword},
    }};
    return t;
}

// An empty secret gives an empty value without calling sScramble.
QString scrambled(const QString& secret)
{
    if (secret.isEmpty())
        return {};
    try {
        return sScramble(secret);
    } catch (const std::exception&) {
        return {}; // a secret that cannot be scrambled is left out rather than shown in plain text
    }
}

} // namespace

PlaceholderValues PlaceholderValues::from(TBasisDefs& defs, const ConnectionInfo& connection)
{
    PlaceholderValues v;
    v.bedName = defs.GetValue(QStringLiteral("BedName"));
    v.mandName = defs.GetValue(QStringLiteral("Mandname"));
    v.mandPfad = defs.GetValue(QStringLiteral("MandPfad"));
    v.progName = defs.GetValue(QStringLiteral("PROGNAME"));
    v.exePath = defs.GetValue(QStringLiteral("EXEPATH"));
    v.progVersion = defs.GetValue(QStringLiteral("PROGVERSION"));
    // Unlike the other settings, this one is read from the list Mandant instead of a plain
    // setting.
    v.dbUncPfad = defs.GetListValue(QStringLiteral("Mandant"), QStringLiteral("DBUNCPFAD"));
    v.databaseName = connection.databaseName;
    // Only the user and the password pass through sScramble; the database name is copied as given.
    v.dbUserName = scrambled(connection.userName);
    v.dbPassword = scrambled(connection.password);
    return v;
}

QString ReplacePlaceholders(const QString& text, const PlaceholderValues& values)
{
    // A text without any '%' is returned unchanged, without building a copy.
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype pct = text.indexOf(QLatin1Char('%'), i);
        if (pct < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, pct - i);
        i = pct;
        bool matched = false;
        for (const auto& [name, member] : table()) {
            // mid stops at the end of the text, so a name cut short there (e.g. "%BED" at the very
            // end) compares unequal and falls through to the literal '%' case.
            if (QStringView(text).mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                out += values.*member;
                i += name.size();
                matched = true;
                break;
            }
        }
        // A '%' that starts no known name is copied as it is, and scanning resumes right after it.
        // For example, "50%%BEDNAME" gives "50%" followed by the bedName value.
        if (!matched) {
            out += QLatin1Char('%');
            ++i;
        }
    }
    return out;
}

} // namespace vamo::shell
