#include "postings/closing/MonthCloseRun.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/formats/ImportExport.h"
#include "postings/closing/DeletedRowsCleanup.h"
#include "postings/closing/PostingDeletion.h"

namespace vamo::postings::closing {

MonthCloseRun::MonthCloseRun(TBasisDefs& defs, TsDatabase& db) : defs_(defs), db_(db) {}

void MonthCloseRun::line(const QString& text)
{
    lines_ << text;
    if (OnLine)
        OnLine(text);
}

QString MonthCloseRun::nowText() const { return Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

QString MonthCloseRun::Subject(const ClosingMonth& month, bool close)
{
    return sTranslateFmt(close ? QStringLiteral("Monatsabschluss %s") : QStringLiteral("Buchungen Löschen %s"),
                         QStringLiteral("kmonatab_590"), {month.monthText});
}

QString MonthCloseRun::Reference(const ClosingMonth& month) const
{
    return QStringList{QStringLiteral("MONATSABSCHLUSS"), month.monthText, month.lastDayText, nowText(),
                       defs_.GetValue(QStringLiteral("BedName"))}
        .join(QLatin1Char('|'));
}

bool MonthCloseRun::Run(const ClosingMonth& month, const MonthCloseOptions& options)
{
    lines_.clear();
    if (options.close) {
        line(sTranslate(QStringLiteral("Monatsabschluss Kostenrechnung vom "), QStringLiteral("kmonatab_97")) +
             nowText());
        line(QString());
        line(sTranslate(QStringLiteral("Abschluss Monat "), QStringLiteral("kmonatab_102")) + month.lastDayText);
        line(QString());
    }
    line(sTranslateFmt(QStringLiteral("START: %s - BEDIENER: %s"), QStringLiteral("kmonatab_150"),
                       {nowText(), defs_.GetValue(QStringLiteral("BEDNAME"))}));
    line(QString());

    // A failed step keeps the month open: the closing needs every chosen deletion done.
    bool stepFailed = false;
    if (options.deletePostings) {
        line(QString());
        line(sTranslate(QStringLiteral("1. Buchungen löschen"), QStringLiteral("kmonatab_421")));
        stepFailed |= !deleteUpTo(month, monthEndPostingsStep(), options.exportFirst);
    }
    if (options.deleteIdentPostings) {
        line(QString());
        line(sTranslate(QStringLiteral("2. Identbuchungen löschen"), QStringLiteral("kmonatab_427")));
        stepFailed |= !deleteUpTo(month, monthEndIdentPostingsStep(), options.exportFirst);
    }

    if (AbortRequested && AbortRequested()) {
        line(sTranslate(QStringLiteral("Monatsabschluss abgebrochen"), QStringLiteral("kmonatab_422")) +
             QStringLiteral(" (") + nowText() + QStringLiteral(")."));
        return false;
    }
    if (options.close && !month.fiscalYearClosed) {
        if (stepFailed) {
            line(QString());
            line(sTranslate(QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."),
                            QStringLiteral("kmonatab_1001")));
        } else {
            closeMonth(month);
        }
    }
    return true;
}

bool MonthCloseRun::deleteUpTo(const ClosingMonth& month, const DeletionStep& step, bool exportFirst)
{
    exchange::TImportExport exporter(&db_);
    const QString folder = defs_.GetValue(QStringLiteral("MandPfad"));
    const auto log = [this](const QString& text) { line(text); };
    const DeletionResult result = deletePostingsUpTo(db_, exporter, step, month.monat, month.lastDayText, exportFirst,
                                                     folder, month.lastDayText, log, Hook);
    if (!result.file.isEmpty()) {
        if (Hook)
            Hook(QStringLiteral("after commit"));
        // The deletion committed: its export gets its name.
        publishAfterCommit(db_, result.file, folder, step.filePrefix, month.lastDayText, log);
    }
    if (result.count > 0)
        collectDeletedRows(db_, step, result, log, Hook);
    return result.ok;
}

void MonthCloseRun::closeMonth(const ClosingMonth& month)
{
    const int aktper = defs_.GetValue(QStringLiteral("AKTPER")).trimmed().toInt();
    const bool advance = aktper <= month.period && month.period < 12;
    {
        // The closing date and its copy in "KO1" commit together.
        TsTransaction tr(db_);
        TsStatement basis(db_, QStringLiteral("update k_basis set AbgerechBis = :AbgerechBis"));
        basis.SetParam(QStringLiteral("AbgerechBis"), QDateTime(month.lastDay, QTime(0, 0)));
        basis.Execute(tr);
        TsStatement ko1(db_, QStringLiteral("update brqdef set w3 = :AbgerechBis where satzart = \"KO1\" "));
        ko1.SetParam(QStringLiteral("AbgerechBis"), month.lastDayText);
        ko1.Execute(tr);
        if (advance) {
            TsStatement per(db_, QStringLiteral("update k_basis set AKTPER = :AKTPER"));
            per.SetParam(QStringLiteral("AKTPER"), month.period + 1);
            per.Execute(tr);
        }
        tr.Commit();
    }
    defs_.SetValue(QStringLiteral("AbgerechBis"), month.lastDayText);
    if (advance) {
        defs_.SetValue(QStringLiteral("AKTPER"), QString::number(month.period + 1));
        line(sTranslateFmt(QStringLiteral("Aktuelle Periode umgestellt auf %d."), QStringLiteral("kmonatab_315"),
                           {month.period + 1}));
    }
    if (ReloadSettings)
        ReloadSettings();
    line(sTranslate(QStringLiteral("Monatsabschluss erfolgreich."), QStringLiteral("kmonatab_420")));
}

} // namespace vamo::postings::closing
