#pragma once
// The rules of import definitions that do not depend on a window: which target tables a record kind offers, which
// target columns the mapping may name, and the check of a stored target table before it is opened or written.
#include "exchange/import/Mapping.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::exchange::import {

// The target tables of master-data definitions: the database's tables less those holding postings, settings,
// locks, masks, menus and the operators (an import must not create operators).
QStringList masterDataTargetTables(const QStringList& databaseTables);
// The choice lists of the editor per record kind ("S" needs the database's tables).
QStringList targetTablesFor(const QString& satzart, const QStringList& databaseTables);
QStringList importKindsFor(const QString& satzart);

// The table a target names: "K_BUCH direkt" stands for K_BUCH; upper case.
QString targetTableName(const QString& target);
// Whether a stored target may be used for the record kind: it must be one of the kind's choices and a table of the
// database.
bool targetAllowed(const QString& satzart, const QString& target, const QStringList& databaseTables);

// The Ziel choices: the posting or ident-posting names for "K" and "I" targets K_BUCH and K_IDENTBUCH, the
// table's columns otherwise.
QStringList targetChoices(const QString& target, const QStringList& tableColumns);
// Empties every Ziel that is not one of the choices (compared without regard to case).
void clearUnknownTargets(std::vector<MappingRow>& rows, const QStringList& choices);
// The Ziel an entry names: the choice it is (as the list spells it; compared without regard to case and leading or
// trailing blanks), empty for an empty entry (no target), none when it is not one of the choices.
std::optional<QString> chosenTarget(const QString& entry, const QStringList& choices);

// The "letzte Buchung" cell of the run form's grids: empty for a definition never run (no date, or the zero date
// 30.12.1899); otherwise the date as shown, followed by "(" operator ")" when the run's operator is known.
QString lastRunText(const QString& shownDate, const QDate& date, const QString& operatorName);

} // namespace vamo::exchange::import
