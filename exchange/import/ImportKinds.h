#pragma once
// The import kinds of an import definition (column IMPORTART of K_IMPORT) and the filter of the file dialog per
// kind.
#include <QString>

namespace vamo::exchange::import {

inline const QString kKindOdbc = QStringLiteral("ODBC");
inline const QString kKindPostingStd = QStringLiteral("BRQVAMO.STD");
inline const QString kKindIdentStd110 = QStringLiteral("BRQLART.STD (Länge 110)");
inline const QString kKindIdentStd512 = QStringLiteral("BRQLART.STD (Länge 512)");
inline const QString kKindMorva = QStringLiteral("BRQ-MORVA (BRQ.GDB)");
inline const QString kKindTeska = QStringLiteral("BRQ-TESKA (BRQ.GDB)");
inline const QString kKindQuila = QStringLiteral("BRQ-QUILA (BRQ.GDB)");

// The label names the patterns the file dialog filters by, blank-separated; the dialog compares them regardless of
// case, so "extern.csv" shows as well as "EXTERN.CSV".
inline const QString kDefaultOpenFilter = QStringLiteral("Daten (*.XML *.CSV *.TXT)|*.XML;*.CSV;*.TXT|Alle Dateien|*.*");

// The filter of the open dialog for a kind, given the dialog's current filter.
QString openFilterFor(const QString& kind, const QString& currentFilter);

// The selection file of a kind's settings: VA_MorvaImportEinstellungen.sel, VA_QuilaImportEinstellungen.sel or
// VA_ImportEinstellungen.sel.
QString settingsFileFor(const QString& kind);

} // namespace vamo::exchange::import
