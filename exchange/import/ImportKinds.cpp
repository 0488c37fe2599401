/*
 * Chooses, per import kind, the open dialog's file filter and the file that holds the kind's
 * settings; any kind not listed gets the default filter or settings file.
 */
#include "exchange/import/ImportKinds.h"

namespace vamo::exchange::import {

QString openFilterFor(const QString& kind, const QString& currentFilter)
{
    // Puts the kind's pattern in front of the current filter unless the filter already holds it,
    // so a dialog reopened for the same kind does not stack the pattern twice.
    const auto inFront = [&](const QString& part) {
        return currentFilter.contains(part) ? currentFilter : part + currentFilter;
    };
    if (kind == kKindPostingStd)
        return inFront(QStringLiteral("Standard-Schnittstelle|BRQVAMO.STD|"));
    if (kind == kKindIdentStd110 || kind == kKindIdentStd512)
        return inFront(QStringLiteral("Standard-Schnittstelle|*.STD|"));
    // The database kinds replace the filter whole instead of prepending to it.
    if (kind == kKindTeska)
        return QStringLiteral("BRQ-Anlagenbuchhaltung|BRQ.GDB;BRQ.FDB");
    if (kind == kKindMorva)
        return QStringLiteral("BRQ-Finanzbuchhaltung|BRQ.GDB;BRQ.FDB");
    if (kind == kKindQuila)
        return QStringLiteral("BRQ-Warenwirtschaft|BRQ.GDB;BRQ.FDB");
    return kDefaultOpenFilter;
}

QString settingsFileFor(const QString& kind)
{
    if (kind == kKindMorva)
        return QStringLiteral("VA_MorvaImportEinstellungen.sel");
    if (kind == kKindQuila)
        return QStringLiteral("VA_QuilaImportEinstellungen.sel");
    return QStringLiteral("VA_ImportEinstellungen.sel");
}

} // namespace vamo::exchange::import
