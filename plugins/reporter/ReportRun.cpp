/*
 * Turns one plug-in call into a finished report. runReport reads the output choice, asks
 * findReports for candidate definition files in the client folder, the report folder and the
 * shipped Reports folder, and lets the ui pick when several match; it then either opens the
 * designer or hands over to runDefinition. runDefinition parses the definition and fills in its
 * query values. It builds a row source from a passed data set, from parameter lines or from an SQL
 * select, lays out the rows, and sends the pages to a file, a mail, the printer or a preview.
 * Every ReportError or EVamo raised on the way is caught in runReport and turned into a failed
 * reply.
 */
#include "plugins/reporter/ReportRun.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/db/TsDatabase.h"
#include "plugins/reporter/ReportFiles.h"
#include "plugins/reporter/ReportSql.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace vamo::report {

using vamo::plugin::Params;

namespace {

// Trims the parameter before paths::fromStored converts it from its stored form into a usable
// path.
QString folderParam(const Params& p, const QString& name)
{
    return vamo::paths::fromStored(p.value(name).trimmed());
}

// Folders in the order they are handed to findReports: the client's folder, then the report
// folder, then the shipped Reports folder. An empty parameter still takes its place in the list.
QStringList folders(const Params& p)
{
    return {folderParam(p, QStringLiteral("MandantenReportPfad")), folderParam(p, QStringLiteral("Reportpfad")),
            vamo::paths::shippedDir() + QStringLiteral("Reports")};
}

// VAR_ values may arrive masked so they fit on one parameter line; unmaskSpecial restores them
// before any use.
QString variable(const Params& p, const QString& name)
{
    return vamo::plugin::unmaskSpecial(p.value(name));
}

// An empty or absent value gives byDefault. Otherwise only "1", "True" or "Ja" in any case count
// as true, so "0", "False" or "yes" all give false even when byDefault is true.
bool flag(const Params& p, const QString& name, bool byDefault)
{
    const QString v = p.value(name).trimmed();
    if (v.isEmpty())
        return byDefault;
    return v == QLatin1String("1") || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("Ja"), Qt::CaseInsensitive) == 0;
}

// The parsed Ausgabe parameter. target stays empty for preview and designer, and for a printer
// given without a name.
struct Output {
    enum Kind { Preview, Printer, ExportFile, Mail, Designer } kind = Preview;
    QString target; // printer name, file or mail address
};

// The order of tests matters. Preview and Designer must match the whole value. Printer is a
// prefix, so both "Printer" and "Printer|name" match. "Export|" splits into a mail address after
// "MAIL~" or a file path. Example: "Export|MAIL~ name" gives Mail with target "name". Any other
// value raises ReportError.
Output output(const Params& p)
{
    const QString a = p.value(QStringLiteral("Ausgabe")).trimmed();
    // The text after the first '|', trimmed; it is only called once a '|' is known to be present.
    const auto rest = [&] { return a.mid(a.indexOf(u'|') + 1).trimmed(); };
    if (a.isEmpty() || a.compare(QLatin1String("Preview"), Qt::CaseInsensitive) == 0)
        return {};
    if (a.compare(QLatin1String("Designer"), Qt::CaseInsensitive) == 0)
        return {Output::Designer, {}};
    if (a.startsWith(QLatin1String("Printer"), Qt::CaseInsensitive))
        return {Output::Printer, a.contains(u'|') ? rest() : QString()};
    if (a.startsWith(QLatin1String("Export|"), Qt::CaseInsensitive)) {
        const QString t = rest();
        if (t.startsWith(QLatin1String("MAIL~"), Qt::CaseInsensitive))
            return {Output::Mail, t.mid(5).trimmed()};
        return {Output::ExportFile, vamo::paths::fromStored(t)};
    }
    throw ReportError(QStringLiteral("Unbekannte Ausgabe \"%1\"").arg(a));
}

// Every VAR_ parameter becomes a bind value under its upper-cased name, so lookups by upper-cased
// name find it. An empty value is bound as null rather than as an empty string.
QVariantMap sqlParameters(const Params& p)
{
    QVariantMap out;
    for (const auto& [name, value] : p.withPrefix(QStringLiteral("VAR_"))) {
        const QString v = vamo::plugin::unmaskSpecial(value);
        out.insert(name.toUpper(), v.isEmpty() ? QVariant() : QVariant(v));
    }
    return out;
}

void openConnection(TsDatabase& db, const Params& p)
{
    // Datenpfad wins over DatabaseName; with neither, no connection is attempted.
    QString name = p.value(QStringLiteral("Datenpfad")).trimmed();
    if (name.isEmpty())
        name = p.value(QStringLiteral("DatabaseName")).trimmed();
    if (name.isEmpty())
        throw ReportError(QStringLiteral("Keine Datenbank angegeben"));
    TsConnectParams cp;
    cp.user = p.value(QStringLiteral("DBUserName"));
    cp.password = p.value(QStringLiteral("DBpassword"));
    db.Open(name, cp);
}

// Looks the procedure up in RDB$PROCEDURES first, so a missing one gives a readable ReportError
// instead of a database failure. The call runs and is committed in its own transaction before the
// SqlSource opens its snapshot, so the report's select sees what the procedure wrote.
void prepare(TsDatabase& db, const Preparation& prep, const QVariantMap& vars)
{
    const QVariantList found = db.SelectRow(
        QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :name"),
        {{QStringLiteral("name"), prep.procedure}});
    if (found.value(0).toInt() == 0)
        throw ReportError(QStringLiteral("Die Prozedur %1 gibt es nicht").arg(prep.procedure));
    TsTransaction tr(db);
    TsStatement st(db, prep.statement());
    const QVariantMap bound = prep.parameters(vars);
    // Binds each parameter the statement declares by its upper-cased name; a name absent from
    // `bound` gets an invalid QVariant.
    for (const QString& name : st.ParamNames())
        st.SetParam(name, bound.value(name.toUpper()));
    st.Execute(tr);
    tr.Commit();
}

// Everything a run holds while it prints: the connection (when the rows come from SQL) and the source.
struct Prepared {
    // Declared before `source`, so members destroyed in reverse order drop the source before the
    // connection it reads through.
    std::unique_ptr<TsDatabase> db;
    std::unique_ptr<RowSource> source;
};

// Picks the row source by the definition's kind. For SQL, the slots are filled and the text is
// checked before any connection opens, so a bad query fails without touching the database.
Prepared rows(const ReportDefinition& def, const Params& p)
{
    Prepared out;
    switch (def.source) {
    case ReportSource::MemSet: {
        // The data set's parameter name comes from the definition; only an absent parameter raises
        // here, and an empty one reaches parseDataSetText.
        if (!p.has(def.memSet))
            throw ReportError(QStringLiteral("Die Datenmenge %1 wurde nicht übergeben").arg(def.memSet));
        out.source = std::make_unique<TableSource>(parseDataSetText(p.value(def.memSet)));
        break;
    }
    case ReportSource::Lines: {
        QStringList values;
        for (const QString& f : def.lineFields)
            values.append(variable(p, f));
        out.source = std::make_unique<TableSource>(linesSource(def.lineFields, values));
        break;
    }
    case ReportSource::Sql: {
        const QVariantMap vars = sqlParameters(p);
        // The filter and order texts are spliced in before checkSingleSelect, so the
        // single-statement check covers them too.
        const QString sql = fillSqlSlots(def.sql, variable(p, QStringLiteral("VAR_FilterSQL")),
                                         variable(p, QStringLiteral("VAR_OrderSQL")));
        checkSingleSelect(sql);
        const std::optional<Preparation> prep = parsePreparation(def.preparation);
        out.db = std::make_unique<TsDatabase>();
        openConnection(*out.db, p);
        if (prep)
            prepare(*out.db, *prep, vars);
        out.source = std::make_unique<SqlSource>(*out.db, sql, vars);
        break;
    }
    }
    return out;
}

// Title placeholders are filled from VAR_ values flattened to one line. The client name comes from
// VAR_MandName, else Mandname, and the date is today's in dd.MM.yyyy.
PageHead pageHead(const ReportDefinition& def, const Params& p)
{
    PageHead h;
    h.title = fillPlaceholders(def.title, [&](const QString& name) { return vamo::plugin::oneLine(variable(p, name)); });
    h.client = variable(p, QStringLiteral("VAR_MandName"));
    if (h.client.isEmpty())
        h.client = p.value(QStringLiteral("Mandname"));
    h.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    return h;
}

// The format follows the file's suffix in any case, so ".PDF" and ".pdf" both give a PDF with its
// page count. ".csv" gives a CSV with pages 0, and any other suffix, or none, raises ReportError.
ReportReply exportFile(const ReportLayout& layout, RowSource& source, const PageHead& head, const QString& file)
{
    ReportReply r;
    r.ok = true;
    r.file = file;
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("pdf")) {
        r.pages = writePdf(layout, source, head, file);
    } else if (ext == QLatin1String("csv")) {
        layout.writeCsv(source, file);
        r.pages = 0;
    } else {
        throw ReportError(QStringLiteral("Exportformat \"%1\" wird nicht unterstützt (PDF, CSV)").arg(ext));
    }
    return r;
}

// Every character other than a word character, hyphen or space becomes '_'; the name is then
// trimmed and cut to 60 characters, and an empty result falls back to "Bericht". Example: "Umsatz
// 1/2" becomes "Umsatz 1_2.pdf".
QString mailFileName(const QString& title)
{
    QString name = title;
    name.replace(QRegularExpression(QStringLiteral("[^\\w\\- ]")), QStringLiteral("_"));
    name = name.trimmed().left(60);
    return (name.isEmpty() ? QStringLiteral("Bericht") : name) + QStringLiteral(".pdf");
}

// The call's lines with the values of the definition's query; asked through the ui only when `interactive`.
std::optional<Params> queried(const ReportDefinition& def, const Params& p, ReportUi* ui, bool interactive)
{
    // Left empty for non-interactive runs and without a ui, so withQueryValues gets nothing to ask
    // with.
    QueryAsk ask;
    if (ui && interactive)
        ask = [ui](const ReportQuery& missing, QStringList& values) { return ui->ask(missing, values); };
    // A nullopt result means the asking was cancelled; callers turn it into a cancelled reply or
    // skip the preview.
    return withQueryValues(def.query, p, ask, QDate::currentDate());
}

// A failed reply with no pages and no file, carrying "Abgebrochen" as its error.
ReportReply cancelled()
{
    return {false, 0, {}, QStringLiteral("Abgebrochen")};
}

// Only preview and printer runs may ask for query values; all other kinds run on what the call
// carries. Rows and layout are built once, and whichever output is chosen reads that same source.
ReportReply runDefinition(const QString& path, const Params& call, const Output& out, ReportUi* ui)
{
    const ReportDefinition def = parseReportDefinition(readDefinitionText(path));
    const std::optional<Params> withQuery =
        queried(def, call, ui, out.kind == Output::Preview || out.kind == Output::Printer);
    if (!withQuery)
        return cancelled();
    const Params& p = *withQuery;
    Prepared prepared = rows(def, p);
    // The layout gets its field names from the source, which for SQL are the select's column
    // names.
    const ReportLayout layout(def, prepared.source->fields());
    const PageHead head = pageHead(def, p);
    switch (out.kind) {
    case Output::ExportFile:
        return exportFile(layout, *prepared.source, head, out.target);
    case Output::Mail: {
        // Checks shape only: exactly one '@' with no blanks, angle brackets or quotes on either
        // side.
        static const QRegularExpression address(QStringLiteral("^[^@\\s<>\"]+@[^@\\s<>\"]+$"));
        if (!address.match(out.target).hasMatch())
            throw ReportError(QStringLiteral("Ungültige Mail-Adresse \"%1\"").arg(out.target));
        if (!ui)
            throw ReportError(QStringLiteral("Kein Mail-Programm verfügbar"));
        // A fresh folder per mail, named by the current milliseconds, so the attached PDF can
        // carry the report title as its file name.
        const QString folder = QDir::temp().filePath(QStringLiteral("vamo-mail-") +
                                                     QString::number(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(folder);
        // The attachment is always a PDF because mailFileName ends every name in ".pdf".
        ReportReply r = exportFile(layout, *prepared.source, head, QDir(folder).filePath(mailFileName(head.title)));
        if (!ui->mail(out.target, head.title, r.file))
            throw ReportError(QStringLiteral("Das Mail-Programm konnte nicht geöffnet werden"));
        return r;
    }
    case Output::Printer: {
        if (!ui)
            throw ReportError(QStringLiteral("Kein Drucker verfügbar"));
        ReportReply r;
        // Renders without a target only to count pages for the reply; the ui then prints from the
        // same source.
        r.pages = layout.render(*prepared.source, nullptr, head, 0);
        if (!ui->print(layout, *prepared.source, head, out.target))
            throw ReportError(QStringLiteral("Der Bericht konnte nicht gedruckt werden"));
        r.ok = true;
        return r;
    }
    case Output::Preview:
    // Designer arrives here when the operator, choosing among several reports, left the designer
    // unselected; the report is then previewed instead.
    case Output::Designer: {
        if (!ui)
            throw ReportError(QStringLiteral("Keine Vorschau ohne Bildschirm"));
        ReportReply r;
        r.pages = layout.render(*prepared.source, nullptr, head, 0);
        // A false result from the preview is reported as cancelled, not as an error.
        r.ok = ui->preview(layout, *prepared.source, head);
        if (!r.ok)
            r.error = QStringLiteral("Abgebrochen");
        return r;
    }
    }
    return {};
}

} // namespace

// ModalResult is always written. Seiten is written only on success, and Datei only when a file was
// written. Fehler is written only on failure, and only when there is an error text.
QByteArray ReportReply::bytes() const
{
    vamo::plugin::Reply r;
    r.add(QStringLiteral("ModalResult"), ok ? QStringLiteral("True") : QStringLiteral("False"));
    if (ok) {
        r.add(QStringLiteral("Seiten"), QString::number(pages));
        if (!file.isEmpty())
            r.add(QStringLiteral("Datei"), file);
    } else if (!error.isEmpty()) {
        r.add(QStringLiteral("Fehler"), error);
    }
    return r.bytes();
}

QString readDefinitionText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened raises ReportError naming its path.
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Der Bericht \"%1\" kann nicht gelesen werden").arg(path));
    return vamo::codec::fromWin1252(f.readAll());
}

QStringList reportCandidates(const Params& p)
{
    // An empty Reportname searches for every "*.fr4" file; IncludeReports and ExcludeReports reach
    // findReports unchanged.
    QString name = p.value(QStringLiteral("Reportname")).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("*.fr4");
    return findReports(name, p.value(QStringLiteral("IncludeReports")), p.value(QStringLiteral("ExcludeReports")),
                       folders(p));
}

ReportReply runReport(const Params& p, ReportUi* ui)
{
    // Read outside the try so both catch blocks can use it.
    const bool showErrors = flag(p, QStringLiteral("ShowError"), true);
    try {
        const Output out = output(p);
        const bool mayDesign = flag(p, QStringLiteral("ShowDesigner"), false);
        // The check comes before the search, so a refused designer call never reads the report
        // folders.
        if (out.kind == Output::Designer && !mayDesign)
            throw ReportError(QStringLiteral("Der Report-Designer ist für diese Gruppe nicht freigegeben"));
        const QStringList candidates = reportCandidates(p);
        if (candidates.isEmpty())
            throw ReportError(QStringLiteral("Kein Bericht \"%1\" gefunden").arg(p.value(QStringLiteral("Reportname"))));
        QString path = candidates.first();
        bool design = out.kind == Output::Designer;
        // With several matches the ui chooses and may switch to the designer when mayDesign
        // allows; without a ui the call fails rather than picking one. An index outside the list
        // counts as cancelled.
        if (candidates.size() > 1) {
            if (!ui)
                throw ReportError(QStringLiteral("Mehrere Berichte passen zu \"%1\"").arg(p.value(QStringLiteral("Reportname"))));
            const int i = ui->choose(candidates, mayDesign, design);
            if (i < 0 || i >= candidates.size())
                return cancelled();
            path = candidates[i];
        }
        // The designer gets a callback that previews edited text. It parses the text, asks for
        // query values through the ui, builds rows and shows a preview, and returns quietly if the
        // asking is cancelled.
        if (design) {
            if (!ui)
                throw ReportError(QStringLiteral("Kein Designer ohne Bildschirm"));
            const QString saveFolder = folderParam(p, QStringLiteral("MandantenReportPfad"));
            const QString saved = ui->design(path, saveFolder, [&](const QString& text) {
                const ReportDefinition def = parseReportDefinition(text);
                const std::optional<Params> withQuery = queried(def, p, ui, true);
                if (!withQuery)
                    return;
                Prepared prepared = rows(def, *withQuery);
                const ReportLayout layout(def, prepared.source->fields());
                ui->preview(layout, *prepared.source, pageHead(def, *withQuery));
            });
            ReportReply r;
            // An empty saved path means the designer was closed without saving.
            r.ok = !saved.isEmpty();
            r.file = saved;
            if (!r.ok)
                r.error = QStringLiteral("Nicht gespeichert");
            return r;
        }
        return runDefinition(path, p, out, ui);
    } catch (const ReportError& e) {
        if (ui && showErrors)
            ui->showError(e.text());
        return {false, 0, {}, e.text()};
    } catch (const EVamo& e) {
        if (ui && showErrors)
            ui->showError(e.text());
        return {false, 0, {}, e.text()};
    }
}

} // namespace vamo::report
