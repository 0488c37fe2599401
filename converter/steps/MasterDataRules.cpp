/*
 * Holds the database-free rules of the master-data steps: reading old month texts into their first
 * and last days, mapping a calendar month to its fiscal period, stripping a layout entry's
 * position, and proposing numbers for activity types. Descriptions and units are compared through
 * same, which trims and case-folds, so "Stunde " and "stunde" are equal.
 */
#include "converter/steps/MasterDataRules.h"

#include "framework/formats/OldFileLayout.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace vamo::converter {

namespace {

QString same(const QString& text) { return text.trimmed().toCaseFolded(); }

// The separator keeps the pairs ("ab", "c") and ("a", "bc") from giving the same key.
QString sameKey(const ActivityType& a) { return same(a.description) + QChar(0x1F) + same(a.unit); }

} // namespace

QDate oldMonthStart(const QString& text)
{
    // Allows a one- or two-digit month and a two- or four-digit year with surrounding blanks: "
    // 3.2024" matches, "3.024" and "03/24" do not.
    static const QRegularExpression month(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{2}|\\d{4})\\s*$"));
    const auto m = month.match(text);
    if (!m.hasMatch())
        return {};
    // The day is fixed to 1; whether the month and year are valid, and the century of a two-digit
    // year, is left to parseOldDate.
    const QDateTime d = exchange::parseOldDate(QStringLiteral("01.") + m.captured(1) + QLatin1Char('.') + m.captured(2));
    return d.isValid() ? d.date() : QDate();
}

QDate oldMonthEnd(const QString& text)
{
    const QDate start = oldMonthStart(text);
    // The last day comes from the month's length, so "02.24" ends on 29.02.2024.
    return start.isValid() ? QDate(start.year(), start.month(), exchange::DaysInMonthOf(start.year(), start.month()))
                           : QDate();
}

QString dayText(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// With the fiscal year starting in April (4), March gives (3 - 4 + 12) % 12 + 1 = 12 and April
// gives 1.
int seasonPeriodOfMonth(int month, int startMonth) { return (month - startMonth + 12) % 12 + 1; }

QStringList sectionWithoutPosition(const QStringList& sectionLines, const QString& entry)
{
    QStringList out;
    for (const QString& line : sectionLines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(entry, Qt::CaseInsensitive) == 0) {
            // Only the first layout field after '=' is kept, so the entry keeps its type but loses
            // its position.
            const QString type = exchange::splitLayoutFields(line.mid(eq + 1)).value(0);
            out << line.left(eq).trimmed() + QLatin1Char('=') + type;
        } else {
            out << line;
        }
    }
    return out;
}

std::vector<int> proposeActivityNumbers(const std::vector<ActivityType>& toAssign,
                                        const std::vector<ActivityType>& inserted,
                                        const std::vector<ActivityType>& existing, int& highest)
{
    QHash<QString, int> byDescription; // this run's activity types: the first of a description counts
    for (const ActivityType& a : inserted)
        if (!byDescription.contains(same(a.description)))
            byDescription.insert(same(a.description), a.number);
    QHash<QString, int> byDescriptionAndUnit; // the client's activity types: the lowest number counts
    for (const ActivityType& a : existing) {
        const auto it = byDescriptionAndUnit.find(sameKey(a));
        // When several of the client's activity types share a description and unit, the smallest
        // number wins, whatever their order.
        if (it == byDescriptionAndUnit.end() || a.number < *it)
            byDescriptionAndUnit.insert(sameKey(a), a.number);
    }

    std::vector<int> proposal(toAssign.size(), 0);
    std::vector<size_t> unmatched;
    for (size_t i = 0; i < toAssign.size(); ++i) {
        const ActivityType& a = toAssign[i];
        // A match among this run's own activity types goes by description alone and takes
        // precedence over the client's types.
        if (const auto it = byDescription.constFind(same(a.description)); it != byDescription.cend())
            proposal[i] = *it;
        else if (const auto e = byDescriptionAndUnit.constFind(sameKey(a)); e != byDescriptionAndUnit.cend())
            proposal[i] = *e;
        else
            unmatched.push_back(i);
    }
    // One new number per distinct description and unit, in the order of description and unit.
    std::vector<size_t> sorted = unmatched;
    // The stable sort keeps reading order among equal keys, so new numbers follow the sorted keys,
    // not the order the keys were read in.
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t x, size_t y) {
        return sameKey(toAssign[x]) < sameKey(toAssign[y]);
    });
    QHash<QString, int> fresh;
    for (size_t i : sorted)
        if (!fresh.contains(sameKey(toAssign[i])))
            fresh.insert(sameKey(toAssign[i]), ++highest);
    for (size_t i : unmatched)
        proposal[i] = fresh.value(sameKey(toAssign[i]));
    return proposal;
}

} // namespace vamo::converter
