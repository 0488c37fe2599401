#pragma once
// One call of the report plug-in, without windows of its own: what the caller asks for (parameter lines), which
// definition runs, where its rows come from, and where the pages go. Windows (choice, preview, printer, designer,
// messages, the mail program) are reached through ReportUi; without one, only exports run.
//
// A definition's [Abfrage] fields the call lacks are asked for (preview, printer) or take their defaults
// (exports); see ReportQuery.h.
//
// Parameters read: Reportname ("*" and "?" allowed; empty: "*.fr4"), IncludeReports, ExcludeReports,
// MandantenReportPfad, Reportpfad, VAR_<name> values (masked values unmasked), MEMSET_<n> data sets,
// Datenpfad (else DatabaseName), DBUserName, DBpassword, ShowDesigner, ShowError, DialogseitenNichtDrucken (our
// definitions have no dialog pages, so it changes nothing), Ausgabe:
//   Preview | Printer[|name] | Export|<file .pdf or .csv> | Export|MAIL~<address> | Designer
// Reply: "ModalResult=True" with "Seiten" and (for exports) "Datei", or "ModalResult=False" with "Fehler".
#include "plugins/common/PluginText.h"
#include "plugins/reporter/ReportLayout.h"
#include "plugins/reporter/ReportQuery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vamo::report {

class ReportUi {
public:
    virtual ~ReportUi() = default;
    // Index of the chosen definition, -1 when cancelled. `canDesign`: the operator may open the designer instead
    // (then `design` is set).
    virtual int choose(const QStringList& paths, bool canDesign, bool& design) = 0;
    virtual bool preview(const ReportLayout& layout, RowSource& source, const PageHead& head) = 0;
    // Prints on the printer of that name (empty: the default printer); false when it failed.
    virtual bool print(const ReportLayout& layout, RowSource& source, const PageHead& head,
                       const QString& printer) = 0;
    // Opens the designer on a definition; returns the file it was saved to (empty: not saved).
    virtual QString design(const QString& path, const QString& saveFolder,
                           const std::function<void(const QString& text)>& previewText) = 0;
    virtual void showError(const QString& text) = 0;
    // Asks for the values of a report's query fields; `values` holds their defaults, one per field. False when
    // cancelled.
    virtual bool ask(const ReportQuery& missing, QStringList& values) = 0;
    // Opens the mail program with a new mail to the address, the file attached.
    virtual bool mail(const QString& address, const QString& subject, const QString& file) = 0;
};

struct ReportReply {
    bool ok = false;
    int pages = 0;
    QString file;
    QString error;
    QByteArray bytes() const;
};

// The definition files a call may run.
QStringList reportCandidates(const vamo::plugin::Params& params);

// Runs the call; failures become the reply's "Fehler" (and a message through the ui unless ShowError is
// "False").
ReportReply runReport(const vamo::plugin::Params& params, ReportUi* ui);

// The definition text of a file (windows-1252).
QString readDefinitionText(const QString& path);

} // namespace vamo::report
