#pragma once
// Pure rules of the company settings form: the first fiscal year of a new client, the stored forms of dates,
// number ranges, the desktop logo and the client list name, the allocation-basis combos kept in step, and the
// report name of a print-menu entry.
#include <QDate>
#include <QString>
#include <QStringList>

namespace vamo::company {

struct FiscalYearDates {
    QDate von;
    QDate bis;
};

// A client opened for the first time without fiscal-year dates: 01.01. to 31.12. of today's year.
FiscalYearDates firstOpeningFiscalYear(const QDate& today);

// A date as BRQDEF stores it ("dd.MM.yyyy"); empty for no date.
QString dateText(const QDate& date);

// A number-range end as the shortest floating-point text ("1", "999999999999", "12.5").
QString numberRangeText(double value);

// The logo chosen in the picture dialog as the client file keeps it: the file name alone when the file lies
// directly in the client folder, else the full path.
QString logoFileText(const QString& chosenFile, const QString& clientFolder);

// The client list's name of the client: client number, "_", name.
QString clientListName(const QString& mandnr, const QString& name);

// The allocation basis: the visible combo's texts and the hidden combo's items (code "A-", "N-", "J-" and the
// same text), matched by position.
QStringList ilvBasisTexts();
QStringList ilvBasisItems();
// The item position of a stored ILVGRUNDLAGE code (-1 when unknown) and the code of a position ("" outside).
int ilvBasisIndex(const QString& code);
QString ilvBasisCode(int index);

// The report files of a print-menu entry: "K" + caption without "&" + "*.fr4".
QString reportPattern(const QString& menuCaption);

} // namespace vamo::company
