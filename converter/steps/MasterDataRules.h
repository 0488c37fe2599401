#pragma once
// The rules of the base-data, seasonal-key and activity-type conversion that need no database: months of the old
// base record, the period of a seasonal factor, and the numbers proposed for old activity types that could not
// keep their own.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::converter {

// An old month "MM.YY" (two-digit years below 71 are 20xx) or "MM.YYYY": its first and its last day; invalid
// when the text is no month.
QDate oldMonthStart(const QString& text);
QDate oldMonthEnd(const QString& text);
// "dd.mm.yyyy"
QString dayText(const QDate& date);

// The fiscal period (1 to 12) that holds the old factor of calendar month `month` when the fiscal year starts in
// `startMonth`.
int seasonPeriodOfMonth(int month, int startMonth);

// The lines of a layout section with the position of one entry removed, so that the entry takes part in the
// statements but is not read from a record (an old value the step converts itself).
QStringList sectionWithoutPosition(const QStringList& sectionLines, const QString& entry);

// An activity type: number, description, unit.
struct ActivityType {
    int number = 0;
    QString description;
    QString unit;
};

// The proposed new numbers of the old activity types that were not inserted (in reading order):
// - the number of an activity type this run inserted with the same description (trimmed, without regard to case),
// - else the number of an activity type of the client with the same description and unit,
// - else a new number above `highest`, one per distinct description and unit (numbered in their sorted order).
// `highest` is the highest number in use and rises with every new number.
std::vector<int> proposeActivityNumbers(const std::vector<ActivityType>& toAssign,
                                        const std::vector<ActivityType>& inserted,
                                        const std::vector<ActivityType>& existing, int& highest);

} // namespace vamo::converter
