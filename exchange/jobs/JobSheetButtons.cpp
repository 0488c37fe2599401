// The dialog buttons of the job sheet: report file, calculation, import file, selection, export files.
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/jobs/JobActions.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/grid/TsDatagrid.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/PeriodCombos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vamo::exchange::jobs {

namespace {

// The client folder comes from the basic setting "MandPfad"; the export file dialogs open there,
// and the export selection files are kept there.
QString clientFolder() { return BasisDefs().GetValue(QStringLiteral("MandPfad")); }

// The lookup is given two bases: the stored "ExePath" (or the data root when that setting is
// empty) and the shipped folder. When the lookup finds no folder `sub`, the path below the stored
// exe path is returned as it is.
QString programFolder(const QString& sub)
{
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    const QStringList bases{exe.isEmpty() ? paths::dataRoot() : paths::fromStored(exe), paths::shippedDir()};
    return paths::lookupFolder(bases, sub, {}).value_or(QDir(exe).filePath(sub));
}

} // namespace

// The calculation lookup is opened through the grid button command, and the value its reply names
// is returned; SheetButtonClick treats an empty value as no choice.
QString TKJobverwaltung::chooseCalculation(const QString& current)
{
    // The calculations' lookup list below the value cell, on the calculation the cell names.
    const QPoint below = DG_Aktion->viewport()->mapToGlobal(DG_Aktion->visualRect(DG_Aktion->currentIndex()).bottomLeft());
    // The request is a list of key=value lines joined with CR LF. Its Left and Top are screen
    // coordinates of the current cell's lower left corner, so the list opens under the cell.
    QStringList lines{QStringLiteral("Dialog=kalkulation"),
                      QStringLiteral("Return=") + sMaskSpecial(QStringLiteral("kalknr=verrechnr"), true),
                      QStringLiteral("Left=%1").arg(below.x()), QStringLiteral("Top=%1").arg(below.y())};
    // Only a non-blank current value gives a Start line, which places the lookup on that
    // calculation; a blank cell opens it without one.
    if (!current.trimmed().isEmpty())
        lines << QStringLiteral("Start=") + sMaskSpecial(QStringLiteral("verrechnr=") + current.trimmed(), true);
    const QString reply = BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1,
                                                     lines.join(QStringLiteral("\r\n")));
    return ktools::GridButtonAnswerValue(reply);
}

// Handles the button of the sheet's current row by its field name, trimmed and in lower case. Each
// known field opens its own dialog and stores a non-empty choice in the row's "Wert"; any other
// field does nothing, and an empty choice leaves the value as it was.
void TKJobverwaltung::SheetButtonClick()
{
    TMemTable& s = *DG_Aktion->Sheet();
    if (s.IsEmpty())
        return;
    const QString field = s.FieldByName(QStringLiteral("Feldname")).AsString().trimmed().toLower();
    const QString current = s.FieldByName(QStringLiteral("Wert")).AsString();
    // The value is written through an edit and a post of the sheet row, so the sheet's AfterPost
    // handler of the form marks the job as changed; "Anzeige" is written only when a display text
    // is given.
    const auto store = [&](const QString& value, const QString* anzeige = nullptr) {
        s.Edit();
        s.FieldByName(QStringLiteral("Wert")).SetAsString(value);
        if (anzeige)
            s.FieldByName(QStringLiteral("Anzeige")).SetAsString(*anzeige);
        s.Post();
    };
    if (field == QLatin1String("formular")) {
        forms::FileDialogRequest r;
        r.title = QStringLiteral("Report-Dateien");
        r.initialDir = programFolder(QStringLiteral("Reports"));
        r.filter = QStringLiteral("Reports (*.fr3; *.fr4)|*.FR3; *.FR4|Alle Dateien (*.*)|*.*");
        r.fileName = current;
        const QString chosen = forms::ExecuteFileRequest(r, this);
        if (!chosen.isEmpty())
            store(chosen);
    } else if (field == QLatin1String("kalknr")) {
        const QString chosen = chooseCalculation(current);
        if (!chosen.isEmpty())
            store(chosen);
    } else if (field == QLatin1String("importdatei")) {
        // The import file's dialog depends on the import definition's kind. The current action's
        // "satzart" and "importnr" are looked up in k_import, both taken through codeOf and the
        // number also through sStrToInt.
        const auto row = datamodule::selectFirst(
            datamodule::DM_Vamo().database(),
            QStringLiteral("select IMPORTART from k_import where satzart = :satzart and importnr = :importnr"),
            {{QStringLiteral("satzart"), codeOf(SheetValue(QStringLiteral("satzart")))},
             {QStringLiteral("importnr"), sStrToInt(codeOf(SheetValue(QStringLiteral("importnr"))))}});
        // Without a matching import definition the click ends with a message and no dialog opens.
        if (!row) {
            sMessageDlg(QStringLiteral("!o"), windowTitle(), QStringLiteral("Die Importdefinition ist nicht vollständig!"),
                        QStringLiteral("kjob_1277"), {});
            return;
        }
        const QString chosen = import::DM_ImpExp().ChooseSourceFile(this, row->text(QStringLiteral("IMPORTART")), current);
        if (!chosen.isEmpty())
            store(chosen);
    } else if (field == QLatin1String("exportdatei")) {
        forms::FileDialogRequest r;
        r.save = true;
        r.title = QStringLiteral("Export-Datei");
        r.initialDir = clientFolder();
        r.filter = QStringLiteral("PDF (*.pdf)|*.PDF|Alle Dateien (*.*)|*.*");
        r.defaultExt = QStringLiteral("pdf");
        r.fileName = current;
        QString chosen = forms::ExecuteFileRequest(r, this);
        // A name chosen without a suffix gets ".pdf", e.g. "bericht" is stored as "bericht.pdf"; a
        // name with any suffix keeps it.
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".") + r.defaultExt;
        if (!chosen.isEmpty())
            store(chosen);
    } else if (field == QLatin1String("exporttabelle")) {
        const QString table = codeOf(SheetValue(QStringLiteral("Tabelle")));
        forms::FileDialogRequest r;
        r.save = true;
        r.initialDir = clientFolder();
        // The table KSTAM020.DAT is offered only under its own fixed name. Every other table
        // offers XML or CSV, and its file name defaults to the table's code.
        if (table.compare(QLatin1String("KSTAM020.DAT"), Qt::CaseInsensitive) == 0) {
            r.filter = QStringLiteral("Stammtabelle (KSTAM020.DAT)|KSTAM020.DAT");
            r.fileName = current.isEmpty() ? QStringLiteral("KSTAM020.DAT") : current;
        } else {
            r.filter = QStringLiteral("XML Metadaten (*.xml)|*.XML|CSV - Datei (*.csv)|*.CSV");
            r.defaultExt = QStringLiteral("xml");
            r.fileName = current.isEmpty() ? table : current;
        }
        QString chosen = forms::ExecuteFileRequest(r, this);
        // The suffix is added only when the dialog has a default extension, so a KSTAM020.DAT
        // choice is stored as it was chosen.
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && !r.defaultExt.isEmpty())
            chosen += QStringLiteral(".") + r.defaultExt;
        if (!chosen.isEmpty())
            store(chosen);
    } else if (field == QLatin1String("selektion")) {
        QString file;
        const QString art = SheetValue(QStringLiteral("Art"));
        // For an export, the selection file lies in the client folder and is named from the
        // action's kind and table, e.g. kind "Export" and table "KST" give "VA_Export_KST.SEL".
        if (art.compare(QLatin1String("Export"), Qt::CaseInsensitive) == 0) {
            // The table text names a file of the client folder: one plain name only.
            const QString name = QStringLiteral("VA_") + art + QLatin1Char('_') + SheetValue(QStringLiteral("Tabelle"))
                                 + QStringLiteral(".SEL");
            // A name that paths::isSafeFileName rejects ends here with a message naming it, and
            // nothing is stored.
            if (!paths::isSafeFileName(name)) {
                sMessageDlg(QStringLiteral("!o"), windowTitle(), QStringLiteral("Ungültiger Dateiname \"%s\"."),
                            QStringLiteral("kjob_1290"), {name});
                return;
            }
            file = QDir(clientFolder()).filePath(name);
            // A selection file missing in the client folder is taken over from the program's
            // MetaDaten folder when that folder has one.
            if (!QFile::exists(file)) {
                const QString source = QDir(programFolder(QStringLiteral("MetaDaten"))).filePath(name);
                if (QFile::exists(source))
                    QFile::copy(source, file);
            }
        } else {
            const QString report = SheetValue(QStringLiteral("formular"));
            const QString suffix = QFileInfo(report).suffix().toUpper();
            // Other actions keep their selection beside the report: the last three characters of
            // the report name are replaced, e.g. "Liste.fr3" becomes "Liste.SL3". A report without
            // these suffixes is passed as it stands.
            if (suffix == QLatin1String("FR3") || suffix == QLatin1String("FR4"))
                file = report.left(report.size() - 3) + (suffix == QLatin1String("FR3") ? QStringLiteral("SL3") : QStringLiteral("SL4"));
            else
                file = report;
        }
        auto& dm = datamodule::DM_Vamo();
        // Both period choices offer the booked periods, joined with ";"; their presets are the
        // default first and last period labels.
        const QString booked = ktools::BookedPeriodsText(dm, QString(), QStringLiteral(";"));
        const QStringList lines{QStringLiteral("Selektion=") + file,
                                QStringLiteral("VonPeriode=") + ktools::DefaultPeriodLabel(dm, true),
                                QStringLiteral("BisPeriode=") + ktools::DefaultPeriodLabel(dm, false),
                                QStringLiteral("VonPeriode.Liste=") + booked, QStringLiteral("BisPeriode.Liste=") + booked};
        const QString reply = BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqSelektion.dll"), 1,
                                                         lines.join(QStringLiteral("\r\n")));
        // Only a reply whose ModalResult is "True" in any case changes the row; any other reply
        // leaves it untouched.
        if (sTextValue(reply, QStringLiteral("ModalResult")).compare(QLatin1String("True"), Qt::CaseInsensitive) != 0)
            return;
        // The whole reply, split at line ends with blank lines dropped, becomes the row's
        // comma-separated display text. The stored value is the reply's "Selektion_Bezeichnung".
        QStringList replyLines = reply.split(QLatin1Char('\n'));
        for (QString& l : replyLines)
            l = l.trimmed();
        replyLines.removeAll(QString());
        const QString anzeige = replyLines.join(QLatin1Char(','));
        store(sTextValue(reply, QStringLiteral("Selektion_Bezeichnung")), &anzeige);
    }
}

} // namespace vamo::exchange::jobs
