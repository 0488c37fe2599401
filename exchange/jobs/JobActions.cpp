/*
 * Turns the job actions of a dataset into an editable property sheet and back. buildSheet emits
 * one header row per action, then value rows chosen by the action's Art and Satzart; each choice
 * cell shows a full "code - text" line from one of the translated lists. sheetToActions rebuilds
 * the action table from the rows, and storedValue reduces each displayed line back to its stored
 * code. sheetRowsToFielddefs and sheetRowsFromTable carry the rows to and from a memory table with
 * the sheet's columns, and moveSheetRows reorders them. A row belongs to the nearest header above
 * it, and the header's parent is 0.
 */
#include "exchange/jobs/JobActions.h"

#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"

namespace vamo::exchange::jobs {

namespace {

// Each line is translated under the same key, so the list keeps its order and count. The code
// before the first blank is what the other functions match against.
QStringList translated(const QStringList& lines, const char* key)
{
    QStringList out;
    for (const QString& line : lines)
        out << sTranslate(line, QString::fromLatin1(key));
    return out;
}

// A missing field yields an empty string, so callers treat an absent column the same as an empty
// value.
QString text(TDataSet& ds, const char* name)
{
    const TField* f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

// Decides in sheetToActions whether a row's value is written with SetAsInteger and reduced to its
// numeric code in storedValue.
bool isIntegerField(const TField& f)
{
    return f.DataType() == ftInteger || f.DataType() == ftSmallint || f.DataType() == ftWord
           || f.DataType() == ftLargeint || f.DataType() == ftAutoInc;
}

} // namespace

// sheetToActions looks up each sheet row's field name among these columns and skips rows that
// match none. The sizes given here are the widths that storedValue truncates to.
void defineActionFields(TFieldDefs& d)
{
    d.Add(QStringLiteral("Bezeichnung"), ftString, 50);
    d.Add(QStringLiteral("Art"), ftString, 50);
    d.Add(QStringLiteral("Aktiv"), ftString, 1);
    d.Add(QStringLiteral("bemerkung"), ftMemo);
    d.Add(QStringLiteral("Satzart"), ftString, 1);
    d.Add(QStringLiteral("ImportArt"), ftString, 1);
    d.Add(QStringLiteral("importnr"), ftInteger);
    d.Add(QStringLiteral("vonperiode"), ftString, 14);
    d.Add(QStringLiteral("bisperiode"), ftString, 14);
    d.Add(QStringLiteral("kzzeitraum"), ftString, 1);
    d.Add(QStringLiteral("ImportDatei"), ftString, 255);
    d.Add(QStringLiteral("Tabelle"), ftString, 255);
    d.Add(QStringLiteral("SQL"), ftMemo);
    d.Add(QStringLiteral("exporttabelle"), ftString, 255);
    for (const char* flag : {"KZAENDERN", "KZKSTANL", "KZKTRANL", "KZKOARTANL", "KZMORVA", "KZKTRABSCH", "KZIDENTANL",
                             "KZLARTANL", "KZAUTOMATIK"})
        d.Add(QString::fromLatin1(flag), ftString, 1);
    d.Add(QStringLiteral("KALKNR"), ftInteger);
    d.Add(QStringLiteral("FUNKTION"), ftInteger);
    for (const char* flag : {"KZBUCHEN", "KZIST", "KZPLAN", "KZAPLAN", "KZSTAT"})
        d.Add(QString::fromLatin1(flag), ftString, 1);
    d.Add(QStringLiteral("FORMULAR"), ftString, 255);
    d.Add(QStringLiteral("AUSGABE"), ftString, 1);
    d.Add(QStringLiteral("Drucker"), ftString, 255);
    d.Add(QStringLiteral("ExportDatei"), ftString, 244);
    d.Add(QStringLiteral("Kopien"), ftInteger);
    d.Add(QStringLiteral("selektion"), ftString, 255);
    d.Add(QStringLiteral("SelektionsDef"), ftMemo);
    d.Add(QStringLiteral("mailadresse"), ftString, 255);
    d.Add(QStringLiteral("kzarchiv"), ftString, 1);
    d.Add(QStringLiteral("kznurfehler"), ftString, 1);
}

QStringList recordKindList()
{
    return translated({QStringLiteral("S - Stammdaten"), QStringLiteral("K - Dialogbuchungen"),
                       QStringLiteral("I - Identbuchungen"), QStringLiteral("M - Mengen")},
                      "kjobs_378");
}

QStringList importModeList()
{
    return translated({QStringLiteral("1 - Prüfen"), QStringLiteral("2 - Buchen"), QStringLiteral("3 - Löschen"),
                       QStringLiteral("4 - Löschen & Buchen")},
                      "kjobs_383");
}

QStringList actionKindList()
{
    return translated({QStringLiteral("Import"), QStringLiteral("ILV"), QStringLiteral("Ausgabe"), QStringLiteral("Export")},
                      "kjobs_387");
}

QStringList automaticSearchList()
{
    return translated({QStringLiteral("keine automatik"),
                       QStringLiteral("Sender  (Kst./Ktr. und Leistung) automatsich suchen"),
                       QStringLiteral("Empfänger (Kst./Ktr. und Leistung) automatsich suchen")},
                      "kjobs_391");
}

// The "%.2d" placeholder is replaced after translation, so a translation must keep it. With
// firstOpenPeriod 3 the third line becomes "2-Von Periode 03 bis Periode 12". These codes have no
// blank before the dash, so codeOf returns "2-Von", and the one-character kzzeitraum field
// truncates that to "2".
QStringList periodPresetList(int firstOpenPeriod)
{
    QStringList lines = translated({QStringLiteral("0-1 bis akt. Periode"), QStringLiteral("1-Von akt. Periode bis akt. Periode"),
                                    QStringLiteral("2-Von Periode %.2d bis Periode 12"),
                                    QStringLiteral("3-Von Periode %.2d bis Periode 13"),
                                    QStringLiteral("4-Von akt. Periode bis Periode 12"),
                                    QStringLiteral("5-Von akt. Periode bis Periode 13"), QStringLiteral("K-keine Vorgabe")},
                                   "kjobs_528");
    // Zero-padded to two digits, e.g. 3 gives "03"; a number of three digits is not padded.
    const QString number = QStringLiteral("%1").arg(firstOpenPeriod, 2, 10, QLatin1Char('0'));
    for (QString& line : lines)
        line.replace(QStringLiteral("%.2d"), number);
    return lines;
}

QStringList yesNoList() { return translated({QStringLiteral("0 - nein"), QStringLiteral("1 - ja")}, "kjobs_530"); }

// The first entry has an empty code. codeDisplay shows it for an empty FUNKTION, and storing it
// gives codeOf == "", which clears the integer field.
QStringList ilvFunctionList()
{
    return translated({QStringLiteral(" - Alles"), QStringLiteral("1 - Abgrenzung"), QStringLiteral("2 - Zuschlag"),
                       QStringLiteral("3 - Verrechnung"), QStringLiteral("4 - Verteilung"), QStringLiteral("5 - Umlage"),
                       QStringLiteral("6 - Verdichtung")},
                      "kjob_888");
}

// These entries have no blank, so codeOf keeps the whole word and the one-character KZBUCHEN field
// keeps only its first letter.
QStringList ilvPostingList() { return translated({QStringLiteral("Erzeugen"), QStringLiteral("Zurücksetzen")}, "kjob_489"); }

// The codes D, E and M select the extra rows buildSheet adds for an Ausgabe action; B adds none.
QStringList outputTargetList()
{
    return translated({QStringLiteral("D - Drucker"), QStringLiteral("E - Export"), QStringLiteral("B - Bildschirm"),
                       QStringLiteral("M - Mail")},
                      "kjob_506");
}

// The Tabelle row uses EditChoiceEditable, so storedValue keeps the whole chosen line rather than
// its code. buildSheet adds the SQL row when that text begins with "SQL".
QStringList exportTableList()
{
    return translated(
        {QStringLiteral("KST - Kostenstellen"), QStringLiteral("KTR - Kostenträger"), QStringLiteral("KOART - Kostenarten"),
         QStringLiteral("IDENT - Identnummern"), QStringLiteral("PERSONAL - Personal"),
         QStringLiteral("K_LEISTUNG - Leistungsarten"), QStringLiteral("K_GRUPPEN - Gruppenzurodnungen"),
         QStringLiteral("K_BABLISTEN - BAB Listen"), QStringLiteral("K_BAB - BAB Zeilenaufbau"),
         QStringLiteral("K_BABKOART - BAB Kostenartenzuordnung"), QStringLiteral("K_BABZUSCH - BAB Zuschläge"),
         QStringLiteral("KSTAM020.DAT - für Externen Zugriff"), QStringLiteral("K_MENGEN - Mengentabelle"),
         QStringLiteral("K_AUTOBUCH - Kostentabelle"), QStringLiteral("K_BUCH - Dialogbuchungen"),
         QStringLiteral("K_IDENTBUCH - Identbuchungen"), QStringLiteral("K_SAISON - Saisonverwaltung"),
         QStringLiteral("K_JOBS - Jobverwaltung"), QStringLiteral("SQL - Definition")},
        "kjob_507");
}

// An empty code shows the list's first line. Otherwise it returns the first line, in list order,
// that begins with the code (case-sensitive), or an empty string when none does.
QString codeDisplay(const QStringList& list, const QString& code)
{
    if (code.isEmpty())
        return list.value(0);
    for (const QString& line : list)
        if (line.startsWith(code, Qt::CaseSensitive))
            return line;
    return {};
}

// Takes the text before the first blank, e.g. "K - Dialogbuchungen" gives "K". A text without a
// blank is returned whole, and a leading blank gives "".
QString codeOf(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

// Only the first character counts. With firstOpen 3 and current 7, preset "4-..." gives (7, 12).
// "K" or any other character gives nullopt, and the caller then keeps the stored periods.
std::optional<std::pair<int, int>> presetPeriods(const QString& preset, int firstOpen, int current)
{
    const QString p = preset.left(1);
    if (p == QLatin1String("0"))
        return std::pair{firstOpen, current};
    if (p == QLatin1String("1"))
        return std::pair{current, current};
    if (p == QLatin1String("2"))
        return std::pair{firstOpen, 12};
    if (p == QLatin1String("3"))
        return std::pair{firstOpen, 13};
    if (p == QLatin1String("4"))
        return std::pair{current, 12};
    if (p == QLatin1String("5"))
        return std::pair{current, 13};
    return std::nullopt;
}

namespace {

// Value row ids are action * 10000 + k, with k counting from 1 within each action, e.g. the third
// row of action 2 is 20003. The parent is the action number, which equals the header's id.
struct RowBuilder {
    std::vector<SheetRow>& rows;
    int action;
    int k = 0;
    void add(const QString& label, const QString& field, const QString& value, int button = EditPlain,
             const QStringList& list = {}, const QString& anzeige = {})
    {
        SheetRow r;
        r.id = action * 10000 + ++k;
        r.parent = action;
        r.label = label;
        r.field = field;
        r.value = value;
        r.button = button;
        r.list = list;
        r.anzeige = anzeige;
        rows.push_back(r);
    }
};

} // namespace

// An inactive dataset gives no rows. Otherwise the cursor walks from First to Eof, and header n
// (1-based) is followed by that action's value rows.
std::vector<SheetRow> buildSheet(TDataSet& actions, const SheetContext& c)
{
    std::vector<SheetRow> rows;
    if (!actions.Active())
        return rows;
    const QStringList yesNo = yesNoList();
    int n = 0;
    for (actions.First(); !actions.Eof(); actions.Next()) {
        ++n;
        const QString art = text(actions, "Art");
        const QString satzart = text(actions, "Satzart");
        SheetRow header;
        header.id = n;
        header.parent = 0;
        header.label = QStringLiteral("Aktion ") + text(actions, "Bezeichnung");
        header.field = QStringLiteral("NR");
        header.readOnly = true;
        QString main;
        // Only an Import action asks the context for the definitions of its Satzart; the list
        // serves both the header text and the Importdefinition row.
        const QStringList definitions = art.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0
                                            ? c.importDefinitions(satzart)
                                            : QStringList();
        if (art.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0)
            main = codeDisplay(definitions, text(actions, "importnr"));
        else if (art.compare(QLatin1String("ILV"), Qt::CaseInsensitive) == 0)
            main = codeDisplay(ilvFunctionList(), text(actions, "FUNKTION"));
        else if (art.compare(QLatin1String("Ausgabe"), Qt::CaseInsensitive) == 0)
            main = codeDisplay(outputTargetList(), text(actions, "AUSGABE"));
        else if (art.compare(QLatin1String("Export"), Qt::CaseInsensitive) == 0)
            main = text(actions, "Tabelle");
        // E.g. "Import: 5 - Lohn (aktiv)". Any Aktiv value not starting with '1', empty included,
        // reads as deaktiv.
        header.value = art + QStringLiteral(": ") + main
                       + (text(actions, "Aktiv").startsWith(QLatin1Char('1')) ? QStringLiteral(" (aktiv)")
                                                                              : QStringLiteral(" (deaktiv)"));
        rows.push_back(header);

        RowBuilder b{rows, n};
        // The stored code is shown as its full list line, and the same list becomes the cell's
        // choices.
        const auto choice = [&](const QString& label, const char* field, const QStringList& list) {
            b.add(label, QString::fromLatin1(field), codeDisplay(list, text(actions, field)), EditChoice, list);
        };
        // Adds the preset row first, then the Von and Bis rows. When both stored periods are
        // empty, preset "2" (first open period to 12) applies whatever kzzeitraum holds. A
        // recognised preset replaces the stored periods with the context's labels.
        const auto periods = [&](const QStringList& list) {
            const QString preset = text(actions, "kzzeitraum");
            const QStringList presets = periodPresetList(c.firstOpenPeriod);
            choice(QStringLiteral("Zeitraum Einstellung"), "kzzeitraum", presets);
            QString from = text(actions, "vonperiode");
            QString to = text(actions, "bisperiode");
            const QString effective = from.isEmpty() && to.isEmpty() ? QStringLiteral("2") : preset;
            if (const auto p = presetPeriods(effective, c.firstOpenPeriod, c.currentPeriod)) {
                from = c.periodLabel(p->first);
                to = c.periodLabel(p->second);
            }
            b.add(QStringLiteral("Von Periode"), QStringLiteral("vonperiode"), from, EditChoiceEditable, list);
            b.add(QStringLiteral("Bis Periode"), QStringLiteral("bisperiode"), to, EditChoiceEditable, list);
        };
        choice(QStringLiteral("Aktion ist aktiv"), "aktiv", yesNo);
        b.add(QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"), text(actions, "Bezeichnung"));
        choice(QStringLiteral("Art"), "Art", actionKindList());
        if (art.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0) {
            choice(QStringLiteral("Importart"), "satzart", recordKindList());
            // With no definitions, the placeholder text is both the cell value and its only
            // choice.
            b.add(QStringLiteral("Importdefinition"), QStringLiteral("importnr"),
                  definitions.isEmpty() ? QStringLiteral("(keine Importdefinition vorhanden)")
                                        : codeDisplay(definitions, text(actions, "importnr")),
                  EditChoice,
                  definitions.isEmpty() ? QStringList{QStringLiteral("(keine Importdefinition vorhanden)")} : definitions);
            b.add(QStringLiteral("Importdatei"), QStringLiteral("ImportDatei"), text(actions, "ImportDatei"), EditButton);
            if (satzart == QLatin1String("S"))
                choice(QStringLiteral("Stammdaten ändern"), "kzaendern", yesNo);
            if (satzart == QLatin1String("K")) {
                periods(c.importPeriods);
                choice(QStringLiteral("Kostenstellen automatisch anlegen"), "kzkstanl", yesNo);
                choice(QStringLiteral("Kostenträger automatisch anlegen"), "kzktranl", yesNo);
                choice(QStringLiteral("Kostenträger nur bis Abschluss buchen"), "kzktrabsch", yesNo);
                choice(QStringLiteral("Kostenarten automatisch anlegen"), "kzkoartanl", yesNo);
                choice(QStringLiteral("Morvaeinstellung der Kostenarten berücksichtigen"), "kzmorva", yesNo);
                choice(QStringLiteral("Import Art"), "importart", importModeList());
            }
            if (satzart == QLatin1String("I")) {
                periods(c.importPeriods);
                choice(QStringLiteral("Identnummer automatisch anlegen"), "KZIDENTANL", yesNo);
                choice(QStringLiteral("Leistungsart automatisch anlegen"), "KZLARTANL", yesNo);
                choice(QStringLiteral("Kostenstellen automatisch anlegen"), "kzkstanl", yesNo);
                choice(QStringLiteral("Kostenträger automatisch anlegen"), "kzktranl", yesNo);
                choice(QStringLiteral("Kostenträger nur bis Abschluss buchen"), "kzktrabsch", yesNo);
                choice(QStringLiteral("Automatik beim Import"), "KZAUTOMATIK", automaticSearchList());
            }
            choice(QStringLiteral("Nur Fehler drucken"), "kznurfehler", yesNo);
        } else if (art.compare(QLatin1String("ILV"), Qt::CaseInsensitive) == 0) {
            // Its button opens the calculations' list (the form's sheet buttons): the choice goes into the cell.
            b.add(QStringLiteral("Kalkulation"), QStringLiteral("kalknr"), text(actions, "KALKNR"), EditButton);
            choice(QStringLiteral("Funktion"), "funktion", ilvFunctionList());
            choice(QStringLiteral("Buchungen"), "KZBUCHEN", ilvPostingList());
            periods(c.ilvPeriods);
            choice(QStringLiteral("Istkosten buchen"), "kzist", yesNo);
            choice(QStringLiteral("Plan buchen"), "kzplan", yesNo);
            choice(QStringLiteral("Alternativ-Plan buchen"), "kzaplan", yesNo);
            choice(QStringLiteral("Statistik buchen"), "KZSTAT", yesNo);
        } else if (art.compare(QLatin1String("Ausgabe"), Qt::CaseInsensitive) == 0) {
            b.add(QStringLiteral("Reportname"), QStringLiteral("formular"), text(actions, "FORMULAR"), EditButton);
            b.add(QStringLiteral("Selektion"), QStringLiteral("selektion"), text(actions, "selektion"), EditButton, {},
                  text(actions, "SelektionsDef"));
            choice(QStringLiteral("Zielausgabe"), "ausgabe", outputTargetList());
            const QString target = text(actions, "AUSGABE");
            if (target == QLatin1String("D")) {
                const QString printer = text(actions, "Drucker");
                // An empty stored printer shows the context's first printer, or nothing when that
                // list is empty.
                b.add(QStringLiteral("Druckerauswahl"), QStringLiteral("drucker"),
                      printer.isEmpty() ? c.printers.value(0) : printer, EditChoice, c.printers);
                b.add(QStringLiteral("Anzahl Kopien"), QStringLiteral("kopien"), text(actions, "Kopien"));
            } else if (target == QLatin1String("E")) {
                b.add(QStringLiteral("Exportdatei"), QStringLiteral("exportdatei"), text(actions, "ExportDatei"), EditButton);
            } else if (target == QLatin1String("M")) {
                b.add(QStringLiteral("Email Empfänger"), QStringLiteral("mailadresse"), text(actions, "mailadresse"));
            }
        } else if (art.compare(QLatin1String("Export"), Qt::CaseInsensitive) == 0) {
            const QString table = text(actions, "Tabelle");
            b.add(QStringLiteral("Tabelle"), QStringLiteral("Tabelle"), table, EditChoiceEditable, exportTableList());
            if (table.startsWith(QLatin1String("SQL")))
                b.add(QStringLiteral("SQL"), QStringLiteral("sql"), text(actions, "SQL"));
            b.add(QStringLiteral("Selektion"), QStringLiteral("selektion"), text(actions, "selektion"), EditButton, {},
                  text(actions, "SelektionsDef"));
            b.add(QStringLiteral("Exportdatei"), QStringLiteral("exporttabelle"), text(actions, "exporttabelle"), EditButton);
        }
    }
    return rows;
}

// Integer fields keep the trimmed code before the first blank, passed through sStrToInt, e.g. "5 -
// Lohn" gives "5"; an empty code yields "". For EditChoice rows other text fields keep only the
// code. The drucker row keeps the whole name, since codeOf would cut it at its first blank. A
// width of 0 means no truncation.
QString storedValue(const QString& field, bool isInteger, int width, int editor, const QString& value)
{
    if (isInteger) {
        const QString code = codeOf(value).trimmed();
        return code.isEmpty() ? QString() : QString::number(sStrToInt(code));
    }
    QString v = value;
    if (editor == EditChoice && field.compare(QLatin1String("drucker"), Qt::CaseInsensitive) != 0)
        v = codeOf(value);
    if (width > 0 && v.size() > width)
        v = v.left(width);
    return v;
}

// The table is emptied and rebuilt in row order, one record per header. Each value row fills the
// record of the nearest header above it by position, not by its parent number. Rows before the
// first header, and rows whose field the table lacks, are skipped.
void sheetToActions(const std::vector<SheetRow>& rows, TMemTable& actions)
{
    if (!actions.Active())
        actions.Open();
    actions.EmptyTable();
    bool open = false;
    for (const SheetRow& r : rows) {
        if (r.parent == 0) {
            // The pending record is posted before the next header appends a new one. The last
            // record is posted after the loop.
            if (open)
                actions.Post();
            actions.Append();
            open = true;
            continue;
        }
        if (!open)
            continue;
        TField* f = actions.FindField(r.field);
        if (!f)
            continue;
        // Memo fields get width 0, so their text is not truncated.
        const bool memo = f->DataType() == ftMemo || f->DataType() == ftFmtMemo;
        const QString v = storedValue(r.field, isIntegerField(*f), memo ? 0 : f->Size(), r.button, r.value);
        // An empty value clears the field to null rather than storing "" or 0.
        if (v.isEmpty())
            f->Clear();
        else if (isIntegerField(*f))
            f->SetAsInteger(sStrToInt(v));
        else
            f->SetAsString(v);
        // The Selektion row also carries its definition in anzeige, which is written to
        // SelektionsDef.
        if (r.field.compare(QLatin1String("selektion"), Qt::CaseInsensitive) == 0)
            actions.FieldByName(QStringLiteral("SelektionsDef")).SetAsString(r.anzeige);
    }
    if (open)
        actions.Post();
}

namespace {

void defineSheetFields(TFieldDefs& d)
{
    d.Add(QStringLiteral("ID"), ftInteger);
    d.Add(QStringLiteral("Parent"), ftSmallint);
    d.Add(QStringLiteral("Bezeichnung"), ftString, 50);
    d.Add(QStringLiteral("Wert"), ftMemo);
    d.Add(QStringLiteral("Feldname"), ftString, 50);
    d.Add(QStringLiteral("Format"), ftString, 50);
    d.Add(QStringLiteral("Vorgabe"), ftString, 50);
    d.Add(QStringLiteral("Button"), ftString, 50);
    d.Add(QStringLiteral("Visible"), ftString, 3);
    d.Add(QStringLiteral("readonly"), ftString, 3);
    d.Add(QStringLiteral("Mussfeld"), ftString, 3);
    d.Add(QStringLiteral("Anzeige"), ftMemo);
    d.Add(QStringLiteral("Selektion"), ftString, 30);
    d.Add(QStringLiteral("Liste"), ftMemo);
}

} // namespace

// Writes one record per row into a memory table with the sheet columns, converts it with
// DataSetToFielddefs, decodes the result from Windows-1252 and splits it into CRLF lines. Visible
// is always "V"; Format, Vorgabe, Mussfeld and Selektion stay unset.
QStringList sheetRowsToFielddefs(const std::vector<SheetRow>& rows)
{
    TMemTable t;
    defineSheetFields(t.FieldDefs());
    t.CreateTable();
    t.Open();
    for (const SheetRow& r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(r.id);
        t.FieldByName(QStringLiteral("Parent")).SetAsInteger(r.parent);
        t.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(r.label.left(50));
        t.FieldByName(QStringLiteral("Wert")).SetAsString(r.value);
        t.FieldByName(QStringLiteral("Feldname")).SetAsString(r.field);
        t.FieldByName(QStringLiteral("Button")).SetAsString(QString::number(r.button));
        t.FieldByName(QStringLiteral("Visible")).SetAsString(QStringLiteral("V"));
        t.FieldByName(QStringLiteral("readonly")).SetAsString(r.readOnly ? QStringLiteral("JA") : QStringLiteral("NEIN"));
        t.FieldByName(QStringLiteral("Anzeige")).SetAsString(r.anzeige);
        // Joined with CRLF; sheetRowsFromTable splits on either CRLF or LF and drops empty
        // entries.
        t.FieldByName(QStringLiteral("Liste")).SetAsString(r.list.join(QStringLiteral("\r\n")));
        t.Post();
    }
    return codec::fromWin1252(DataSetToFielddefs(t)).split(QStringLiteral("\r\n"));
}

// Reads every record by index. The field name is trimmed, Button is parsed as an integer, and
// readOnly holds when readonly begins with 'J', as "JA" does.
std::vector<SheetRow> sheetRowsFromTable(TMemTable& s)
{
    std::vector<SheetRow> rows;
    for (int i = 0; i < s.RecordCount(); ++i) {
        TDataSet::RowScope row(s, i);
        SheetRow r;
        r.id = s.FieldByName(QStringLiteral("ID")).AsInteger();
        r.parent = s.FieldByName(QStringLiteral("Parent")).AsInteger();
        r.label = s.FieldByName(QStringLiteral("Bezeichnung")).AsString();
        r.field = s.FieldByName(QStringLiteral("Feldname")).AsString().trimmed();
        r.value = s.FieldByName(QStringLiteral("Wert")).AsString();
        r.button = sStrToInt(s.FieldByName(QStringLiteral("Button")).AsString());
        QString list = s.FieldByName(QStringLiteral("Liste")).AsString();
        list.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        r.list = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.readOnly = s.FieldByName(QStringLiteral("readonly")).AsString().startsWith(QLatin1Char('J'));
        r.anzeige = s.FieldByName(QStringLiteral("Anzeige")).AsString();
        rows.push_back(r);
    }
    return rows;
}

namespace {

// The index range [first, last) of the action whose header is at `header`.
std::pair<size_t, size_t> actionRange(const std::vector<SheetRow>& rows, size_t header)
{
    size_t end = header + 1;
    while (end < rows.size() && rows[end].parent != 0)
        ++end;
    return {header, end};
}

// Linear search; the first row with the id wins.
std::optional<size_t> indexOf(const std::vector<SheetRow>& rows, int id)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return i;
    return std::nullopt;
}

// The index of the header of the action holding the row at `i`.
size_t headerOf(const std::vector<SheetRow>& rows, size_t i)
{
    while (i > 0 && rows[i].parent != 0)
        --i;
    return i;
}

} // namespace

// A toId of 0 means "below the last row". Unknown ids, or equal ids, give nullopt, and the
// caller's rows stay as they were. Moved rows keep their id and parent.
std::optional<std::vector<SheetRow>> moveSheetRows(const std::vector<SheetRow>& rows, int fromId, int toId)
{
    const std::optional<size_t> from = indexOf(rows, fromId);
    const std::optional<size_t> to = toId == 0 ? std::optional<size_t>(rows.size()) : indexOf(rows, toId);
    if (!from || !to || fromId == toId)
        return std::nullopt;
    const bool toEnd = *to == rows.size();
    std::vector<SheetRow> out;
    out.reserve(rows.size());
    // A header moves with its whole action, inserted before the target action's header. E.g.
    // A(0–2) B(3–4) C(5): moving A onto C gives B, A, C; moving B onto A gives B, A, C; moving A
    // to the end gives B, C, A.
    if (rows[*from].parent == 0) {
        const auto [first, last] = actionRange(rows, *from);
        const size_t target = toEnd ? rows.size() : headerOf(rows, *to);
        if (target == first || (toEnd && last == rows.size()))
            return std::nullopt; // onto its own action, or the last action below the last row
        for (size_t i = 0; i <= rows.size(); ++i) {
            if (i == target)
                out.insert(out.end(), rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last));
            if (i < rows.size() && (i < first || i >= last))
                out.push_back(rows[i]);
        }
        return out;
    }
    if (toEnd || rows[*to].parent != 0 || headerOf(rows, *from) == *to)
        return std::nullopt; // a value row goes only onto the header of another action
    // A value row is appended after the last row of the target action. The indices are those of
    // the original vector, so removing the source row does not shift insertAt.
    const size_t insertAt = actionRange(rows, *to).second;
    for (size_t i = 0; i <= rows.size(); ++i) {
        if (i == insertAt)
            out.push_back(rows[*from]);
        if (i < rows.size() && i != *from)
            out.push_back(rows[i]);
    }
    return out;
}

// Counts headers up to and including the row, so a value row yields the 1-based position of its
// action, e.g. the row after the second header gives 2. An unknown id gives 0.
int actionNumberOf(const std::vector<SheetRow>& rows, int id)
{
    int number = 0;
    for (const SheetRow& r : rows) {
        number += r.parent == 0;
        if (r.id == id)
            return number;
    }
    return 0;
}

// A count below zero gives 0; otherwise the result is one more than the count, e.g. "2" gives 3.
int reportCalls(const QString& kopien)
{
    const int n = sStrToInt(kopien.trimmed());
    return n < 0 ? 0 : n + 1;
}

} // namespace vamo::exchange::jobs
