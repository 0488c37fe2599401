#pragma once
// What the import sends to the databases of the sibling products (financial accounting, fixed-asset accounting,
// merchandise management) and what it relies on there: the version row, the statements, their arguments, the
// mapping of the result columns, and the texts of each failure. Pure: no connection involved.
#include "shell/ktools/FiscalYear.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace vamo::exchange::sibling {

enum class SiblingProduct { Morva, Teska, Quila };

// A text with its translation key.
struct KeyedText {
    QString text;
    QString key;
};

struct ProductTexts {
    QString code;          // the program code in BRQDEF "VI" (IND1, upper-cased)
    KeyedText openFailed;  // the database could not be opened
    KeyedText noVersion;   // no version row
    KeyedText refused;     // the version is too old
    QString logKey;        // "Fehler: Beim Einlesen von '%s'. \n%s" in log mode
    QString dialogKey;     // ... and as a dialog
};
const ProductTexts& productTexts(SiblingProduct product);

// The version text's major part (before the first ".") compared as text, the minor part (between the first and
// second ".") as a tolerant integer: true when the product's version is new enough.
bool versionAccepted(SiblingProduct product, const QString& version);

// One line of a reader's mapping: target column, source column, width when the source column has no size.
struct SiblingMappingLine {
    QString target;
    QString source;
    int defaultWidth;
};
const std::vector<SiblingMappingLine>& siblingMapping(SiblingProduct product);

// The value of a setting of an import definition ("name=value" entries separated by commas, names compared
// without regard to case); empty when missing.
QString settingValue(const QString& settings, const QString& name);

// The six arguments of the financial accounting's procedure: year of the from period, fiscal periods of the from
// and the to month (all 0 when either period is 0), then the flags koartaussachk, mitsteuerkonten and ebwerte
// (1 when the value begins with J, T, 1, W or a blank).
QVariantList morvaArguments(int fromMonat, int toMonat, const ktools::FiscalYearSettings& fy, const QString& settings);

// The twelve arguments of the merchandise management's procedure and the log lines that go with them. A from or
// to period of 0 is the first or last period of the current fiscal year.
struct QuilaCall {
    QVariantList arguments;
    QStringList logLines;
};
QuilaCall quilaArguments(int fromMonat, int toMonat, const ktools::FiscalYearSettings& fy, const QString& settings);

// The statements.
QString versionStatement();  // one parameter: the program code
QString morvaStatement();    // six parameters
QString teskaSelectStatement(); // from and to period
QString teskaMarkStatement();   // operator, time, from and to period
QString procedureCountStatement(); // the procedure's name
QString quilaStatement();    // twelve parameters
inline const QString kQuilaProcedure = QStringLiteral("BRQ_VAMO_EXPORT");

// Whether the database name may be opened with the operator's login of the client database: a file on this
// computer, or a database on the client database's own server. The reason when not (empty when allowed).
QString foreignHostReason(const QString& siblingName, const QString& clientName);

} // namespace vamo::exchange::sibling
