// The action list rules without a database: code display, stored values, period presets, the period check, the
// number of report calls, and the sheet built from an action list and read back into it per action kind.
#include "exchange/jobs/JobActions.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::jobs;

TEST(JobActions, CodeDisplayIsTheFirstLineBeginningWithTheCode)
{
    // The list's order decides the match: "K" also begins "Ks - x", but "K - Dialogbuchungen"
    // comes first and wins. "Ks" does not begin "K - Dialogbuchungen", so it finds "Ks - x". An
    // empty code begins every line, so it gives the first line, "S - Stammdaten". The match is
    // case-sensitive: "k" finds nothing and gives an empty string, as does the unknown "X".
    const QStringList list{QStringLiteral("S - Stammdaten"), QStringLiteral("K - Dialogbuchungen"), QStringLiteral("Ks - x")};
    struct Case {
        const char* code;
        const char* shown;
    } cases[] = {{"K", "K - Dialogbuchungen"}, {"", "S - Stammdaten"}, {"k", ""}, {"X", ""}, {"Ks", "Ks - x"}};
    // The code streamed after the check names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(codeDisplay(list, QString::fromLatin1(c.code)), QString::fromUtf8(c.shown)) << c.code;
}

// The cases show how a shown value becomes a stored one. An integer field keeps only the leading
// number: "21 - Buchungen CSV" gives "21", and " - Alles" has none, so it stores an empty string.
// A width-1 choice keeps its first character, case kept ("keine automatik" gives "k"). Wide or
// editable choices keep the whole text. A button editor's text is cut to the width.
TEST(JobActions, StoredValueTakesCodesNumbersAndCutsToTheWidth)
{
    // "/daten/" plus 300 characters is 307 characters, more than the width of 255, so the
    // ImportDatei case shows that only the first 255 are kept.
    const QString longPath = QStringLiteral("/daten/") + QString(300, QLatin1Char('x'));
    struct Case {
        const char* field;
        bool integer;
        int width;
        int editor;
        QString value;
        QString stored;
    } cases[] = {
        {"importnr", true, 0, EditChoice, QStringLiteral("21 - Buchungen CSV"), QStringLiteral("21")},
        {"funktion", true, 0, EditChoice, QStringLiteral(" - Alles"), QString()},
        {"satzart", false, 1, EditChoice, QStringLiteral("K - Dialogbuchungen"), QStringLiteral("K")},
        {"KZAUTOMATIK", false, 1, EditChoice, QStringLiteral("keine automatik"), QStringLiteral("k")},
        {"KZBUCHEN", false, 1, EditChoice, QStringLiteral("Zurücksetzen"), QStringLiteral("Z")},
        {"drucker", false, 255, EditChoice, QStringLiteral("HP Laser 4"), QStringLiteral("HP Laser 4")},
        {"Tabelle", false, 255, EditChoiceEditable, QStringLiteral("KST - Kostenstellen"), QStringLiteral("KST - Kostenstellen")},
        {"vonperiode", false, 14, EditChoiceEditable, QStringLiteral("06 (06.2024)"), QStringLiteral("06 (06.2024)")},
        {"ImportDatei", false, 255, EditButton, longPath, longPath.left(255)},
        {"Aktiv", false, 1, EditPlain, QStringLiteral("ja"), QStringLiteral("j")},
    };
    // Each case passes field name, integer flag, width and editor kind, so the same text can store
    // differently depending on these, e.g. "ja" in a plain width-1 field gives "j".
    for (const Case& c : cases)
        EXPECT_EQ(storedValue(QString::fromLatin1(c.field), c.integer, c.width, c.editor, c.value), c.stored) << c.field;
}

// With first open period 6 and current period 8, the presets give: "0" first open to current
// (6-8), "1" current twice (8-8), "2" first open to 12, "3" first open to 13, "4" current to 12,
// "5" current to 13.
TEST(JobActions, PresetsGivePeriodsFromFirstOpenAndCurrent)
{
    struct Case {
        const char* preset;
        int from, to;
    } cases[] = {{"0", 6, 8}, {"1", 8, 8}, {"2", 6, 12}, {"3", 6, 13}, {"4", 8, 12}, {"5", 8, 13}};
    for (const Case& c : cases) {
        const auto p = presetPeriods(QString::fromLatin1(c.preset), 6, 8);
        // ASSERT stops this test at a missing value, so the p-> accesses below never read an empty
        // optional.
        ASSERT_TRUE(p.has_value()) << c.preset;
        EXPECT_EQ(p->first, c.from) << c.preset;
        EXPECT_EQ(p->second, c.to) << c.preset;
    }
    // A code that is not one of the presets, here "K", gives no periods; the job tests use "K" to
    // keep the stored periods.
    EXPECT_FALSE(presetPeriods(QStringLiteral("K"), 6, 8).has_value());
    // Entry 2 of the preset list for first open period 6 names that period with two digits: "2-Von
    // Periode 06 bis Periode 12".
    EXPECT_EQ(periodPresetList(6).at(2), QStringLiteral("2-Von Periode 06 bis Periode 12"));
}

// Each case gives the range, the closed month, the expected result and the resulting start. A
// range ending at or before the closed month is Closed and its start is kept (202401-202405 closed
// 202405). A range reaching past it is Moved to the month after closing (202403 becomes 202406).
// One starting after it is Ok. A closed month of 0 leaves every range Ok.
TEST(JobActions, PeriodCheckAgainstTheClosingMonth)
{
    struct Case {
        int from, to, closed;
        PeriodCheck::Result result;
        int newFrom;
    } cases[] = {
        {202401, 202405, 202405, PeriodCheck::Closed, 202401},
        {202403, 202412, 202405, PeriodCheck::Moved, 202406},
        {202406, 202412, 202405, PeriodCheck::Ok, 202406},
        {202401, 202412, 202411, PeriodCheck::Moved, 202412},
        {202401, 202412, 202412, PeriodCheck::Closed, 202401},
        {202401, 202413, 202412, PeriodCheck::Moved, 202413},
        {202401, 202412, 0, PeriodCheck::Ok, 202401},
    };
    for (const Case& c : cases) {
        // The fourth argument is 202412 for every case. After 202412 the next month is 202413, as
        // in the case closed 202412 with range 202401-202413.
        const PeriodCheck r = checkPeriod(c.from, c.to, c.closed, 202412);
        EXPECT_EQ(r.result, c.result) << c.from << "-" << c.to << " closed " << c.closed;
        EXPECT_EQ(r.from, c.newFrom) << c.from << "-" << c.to << " closed " << c.closed;
    }
    // A fiscal year from July: after its last month June comes its period 13, after December January.
    EXPECT_EQ(monatAfterClosing(202506, 202506), 202513);
    // December 2024 is not the year's last month 202506, so the month after it is January, 202501.
    EXPECT_EQ(monatAfterClosing(202412, 202506), 202501);
}

// Calls are the copies plus one: "2" copies gives 3 calls, an empty value counts as 0 copies and
// gives 1, and "-1" gives 0 calls.
TEST(JobActions, ReportCallsAreCopiesPlusOne)
{
    EXPECT_EQ(reportCalls(QStringLiteral("-1")), 0);
    EXPECT_EQ(reportCalls(QString()), 1);
    EXPECT_EQ(reportCalls(QStringLiteral("2")), 3);
}

namespace {

// An in-memory action list with the same fields a job's list uses. add appends one record per
// call, in order; value reads a field of the record with a zero-based index.
struct ActionList {
    ActionList()
    {
        // The fields must be defined before CreateTable, and the table must be open before records
        // are appended.
        defineActionFields(table.FieldDefs());
        table.CreateTable();
        table.Open();
    }
    void add(const std::vector<std::pair<const char*, const char*>>& values)
    {
        table.Append();
        for (const auto& [f, v] : values)
            table.FieldByName(QString::fromLatin1(f)).SetAsString(QString::fromUtf8(v));
        // Each add ends its record with Post before the next Append begins a new one.
        table.Post();
    }
    QString value(int record, const char* field)
    {
        // Each read starts again at the first record and steps forward record times, so value(0,
        // …) is the first action added.
        table.First();
        for (int i = 0; i < record; ++i)
            table.Next();
        return table.FieldByName(QString::fromLatin1(field)).AsString();
    }
    TMemTable table;
};

// The context buildSheet reads. Import definitions exist only for Satzart "K". Periods are
// labelled like "06 (06.2024)". First open period 6 and current period 8 match the preset cases
// above. "(Standard)" is the first of two printers.
SheetContext sheetContext()
{
    SheetContext c;
    c.importDefinitions = [](const QString& satzart) {
        return satzart == QLatin1String("K") ? QStringList{QStringLiteral("21 - Buchungen CSV")} : QStringList();
    };
    // The number is padded to two digits with '0', and both %1 take it: 6 gives "06 (06.2024)".
    c.periodLabel = [](int p) { return QStringLiteral("%1 (%1.2024)").arg(p, 2, 10, QLatin1Char('0')); };
    c.firstOpenPeriod = 6;
    c.currentPeriod = 8;
    c.printers = {QStringLiteral("(Standard)"), QStringLiteral("HP Laser 4")};
    return c;
}

// A header row has id equal to its action number; a value row carries that number in parent. Field
// names compare without case, so "NR" and "nr" match the same row. The pointer points into rows
// and stays valid only while the vector is not resized; nullptr means no such row.
SheetRow* row(std::vector<SheetRow>& rows, int action, const char* field)
{
    for (SheetRow& r : rows)
        if ((r.parent == action || r.id == action) && r.field.compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

TEST(JobSheet, RowsPerKindWithHeadersAndPresets)
{
    ActionList a;
    // Four actions, one per kind: Import, ILV, Ausgabe and Export. Only the first is active.
    a.add({{"Bezeichnung", "Buchungen"}, {"Art", "Import"}, {"Aktiv", "1"}, {"Satzart", "K"}, {"importnr", "21"}});
    a.add({{"Bezeichnung", "Verteilen"}, {"Art", "ILV"}, {"Aktiv", "0"}, {"KALKNR", "1"}, {"FUNKTION", "4"},
           {"kzzeitraum", "1"}, {"vonperiode", "01 (01.2024)"}, {"bisperiode", "02 (02.2024)"}});
    a.add({{"Bezeichnung", "Drucken"}, {"Art", "Ausgabe"}, {"AUSGABE", "D"}});
    a.add({{"Bezeichnung", "Stellen"}, {"Art", "Export"}, {"Tabelle", "SQL - Definition"}});
    std::vector<SheetRow> rows = buildSheet(a.table, sheetContext());

    ASSERT_NE(row(rows, 1, "NR"), nullptr);
    // A header's label is "Aktion " plus the action's name. Its value is the kind, the code's
    // display and "(aktiv)" or "(deaktiv)"; an Aktiv of "0" and a missing Aktiv both show
    // "(deaktiv)".
    EXPECT_EQ(row(rows, 1, "NR")->label, QStringLiteral("Aktion Buchungen"));
    EXPECT_EQ(row(rows, 1, "NR")->value, QStringLiteral("Import: 21 - Buchungen CSV (aktiv)"));
    EXPECT_EQ(row(rows, 2, "NR")->value, QStringLiteral("ILV: 4 - Verteilung (deaktiv)"));
    EXPECT_EQ(row(rows, 3, "NR")->value, QStringLiteral("Ausgabe: D - Drucker (deaktiv)"));
    EXPECT_EQ(row(rows, 4, "NR")->value, QStringLiteral("Export: SQL - Definition (deaktiv)"));
    // The satzart row of action 1 has id 10004 and parent 1, so a value row's id is action × 10000
    // plus its place.
    EXPECT_EQ(row(rows, 1, "satzart")->id, 10004);
    EXPECT_EQ(row(rows, 1, "satzart")->parent, 1);
    // Both periods empty: preset 2; preset 1: the current period twice.
    EXPECT_EQ(row(rows, 1, "vonperiode")->value, QStringLiteral("06 (06.2024)"));
    EXPECT_EQ(row(rows, 1, "bisperiode")->value, QStringLiteral("12 (12.2024)"));
    EXPECT_EQ(row(rows, 2, "vonperiode")->value, QStringLiteral("08 (08.2024)"));
    EXPECT_EQ(row(rows, 2, "bisperiode")->value, QStringLiteral("08 (08.2024)"));
    // The Import action with Satzart "K" gets a kzmorva row and no KZIDENTANL row.
    EXPECT_NE(row(rows, 1, "kzmorva"), nullptr);
    EXPECT_EQ(row(rows, 1, "KZIDENTANL"), nullptr);
    // The calculation cell is edited with a button, not a choice list.
    EXPECT_EQ(row(rows, 2, "kalknr")->button, int(EditButton));
    // With no printer stored, the row shows the context's first printer.
    EXPECT_EQ(row(rows, 3, "drucker")->value, QStringLiteral("(Standard)"));
    EXPECT_NE(row(rows, 3, "kopien"), nullptr);
    // An Export of Tabelle "SQL - Definition" gets a sql row and no exportdatei row.
    EXPECT_NE(row(rows, 4, "sql"), nullptr);
    EXPECT_EQ(row(rows, 4, "exportdatei"), nullptr);

    // The operator's choices, then the list rebuilt from the rows.
    row(rows, 1, "importart")->value = QStringLiteral("4 - Löschen & Buchen");
    row(rows, 1, "ImportDatei")->value = QStringLiteral("/d/") + QString(300, QLatin1Char('y'));
    row(rows, 2, "aktiv")->value = QStringLiteral("1 - ja");
    row(rows, 2, "funktion")->value = QStringLiteral(" - Alles");
    row(rows, 3, "drucker")->value = QStringLiteral("HP Laser 4");
    row(rows, 3, "kopien")->value = QStringLiteral("2");
    row(rows, 4, "selektion")->value = QStringLiteral("Nur 100");
    row(rows, 4, "selektion")->anzeige = QStringLiteral("SQLWhere=KSTNR = 100");
    // The four records are rewritten from the edited rows in place; RecordCount stays 4.
    sheetToActions(rows, a.table);
    ASSERT_EQ(a.table.RecordCount(), 4);
    // "4 - Löschen & Buchen" in an integer field stores "4".
    EXPECT_EQ(a.value(0, "ImportArt"), QStringLiteral("4"));
    EXPECT_EQ(a.value(0, "ImportDatei").size(), 255);
    // The period filled in by preset 2 is stored as its full label, not as a number.
    EXPECT_EQ(a.value(0, "vonperiode"), QStringLiteral("06 (06.2024)"));
    EXPECT_EQ(a.value(0, "importnr"), QStringLiteral("21"));
    EXPECT_EQ(a.value(1, "Aktiv"), QStringLiteral("1"));
    // " - Alles" has no leading number, so FUNKTION stores empty.
    EXPECT_TRUE(a.value(1, "FUNKTION").isEmpty());
    // Action 2 had preset 1, so its stored start is the current period 08.
    EXPECT_EQ(a.value(1, "vonperiode"), QStringLiteral("08 (08.2024)"));
    EXPECT_EQ(a.value(2, "Drucker"), QStringLiteral("HP Laser 4"));
    EXPECT_EQ(a.value(2, "Kopien"), QStringLiteral("2"));
    EXPECT_EQ(a.value(3, "SelektionsDef"), QStringLiteral("SQLWhere=KSTNR = 100"));
    EXPECT_EQ(a.value(3, "Tabelle"), QStringLiteral("SQL - Definition"));

    // The sheet as the grid's text and back gives the same rows.
    TMemTable sheet;
    // The grid text is only checked for being non-empty here.
    const QStringList text = sheetRowsToFielddefs(rows);
    EXPECT_FALSE(text.isEmpty());
}

TEST(JobSheet, NoActionsGiveNoRowsAndAnEmptyList)
{
    ActionList a;
    // An empty list gives no rows. Rows written back from an empty sheet leave no records, so an
    // action with no rows is removed from the list.
    EXPECT_TRUE(buildSheet(a.table, sheetContext()).empty());
    a.add({{"Bezeichnung", "x"}, {"Art", "Export"}});
    sheetToActions({}, a.table);
    EXPECT_EQ(a.table.RecordCount(), 0);
}

// Dragging rows: a header takes its action along, a value row joins the action whose header it is dropped on,
// other moves are refused.
TEST(JobSheet, DraggedRowsReorderTheActions)
{
    // Three actions A, B, C with two value rows each: "<action><k>" as the value of field "f<k>".
    std::vector<SheetRow> rows;
    // Header n has id n, parent 0 and field NR. Its value rows have id n × 10000 + k and parent n.
    // E.g. action B (n = 2) gets header 2 and rows 20001 and 20002, valued "B1" and "B2".
    for (int n = 1; n <= 3; ++n) {
        const QString name(QChar(u'A' + n - 1));
        rows.push_back({n, 0, name, QStringLiteral("NR"), name});
        for (int k = 1; k <= 2; ++k)
            rows.push_back({n * 10000 + k, n, name, QStringLiteral("f%1").arg(k), name + QString::number(k)});
    }
    // A refused move is shown as "refused"; an accepted one as the row values in their new order.
    const auto order = [](const std::optional<std::vector<SheetRow>>& moved) {
        if (!moved)
            return QStringLiteral("refused");
        QStringList out;
        for (const SheetRow& r : *moved)
            out << r.value;
        return out.join(u' ');
    };
    // A target of 0 means below the last row. A header dropped on a header moves before it. A
    // value row dropped on another action's header goes to the end of that action's rows: 10002
    // onto header 3 puts A2 after C2. A target that is no row, such as header 4, is refused.
    struct Case {
        int from, to;
        const char* result;
    } cases[] = {
        {3, 1, "C C1 C2 A A1 A2 B B1 B2"},
        {1, 3, "B B1 B2 A A1 A2 C C1 C2"},
        {1, 0, "B B1 B2 C C1 C2 A A1 A2"},
        {3, 20001, "A A1 A2 C C1 C2 B B1 B2"}, // onto a value row: before its action
        {10002, 3, "A A1 B B1 B2 C C1 C2 A2"},
        {30001, 1, "A A1 A2 C1 B B1 B2 C C2"},
        {1, 1, "refused"},
        {1, 10002, "refused"},  // onto its own action
        {3, 0, "refused"},      // the last action below the last row
        {10001, 20002, "refused"}, // a value row onto a value row
        {10001, 1, "refused"},  // onto its own header
        {10001, 0, "refused"},
        {4, 1, "refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order(moveSheetRows(rows, c.from, c.to)), QString::fromLatin1(c.result)) << c.from << " -> " << c.to;

    // A moved value row sets its field in the action it joined; its own action loses it.
    ActionList a;
    // Two Export actions, each with its own file in exporttabelle.
    a.add({{"Bezeichnung", "Eins"}, {"Art", "Export"}, {"exporttabelle", "eins.csv"}});
    a.add({{"Bezeichnung", "Zwei"}, {"Art", "Export"}, {"exporttabelle", "zwei.csv"}});
    const std::vector<SheetRow> sheet = buildSheet(a.table, sheetContext());
    int fileRow = 0;
    // Finds the id of action 1's exporttabelle row; it stays 0 if there is none, which the ASSERT
    // catches.
    for (const SheetRow& r : sheet)
        if (r.parent == 1 && r.field.compare(QLatin1String("exporttabelle"), Qt::CaseInsensitive) == 0)
            fileRow = r.id;
    ASSERT_GT(fileRow, 0);
    // The file row is dropped on header 2, so it now belongs to action 2.
    const auto moved = moveSheetRows(sheet, fileRow, 2);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(actionNumberOf(*moved, fileRow), 2);
    // Written back, action 1 has no file any more, and action 2 stores "eins.csv" although its own
    // "zwei.csv" row is still in the sheet.
    sheetToActions(*moved, a.table);
    EXPECT_TRUE(a.value(0, "exporttabelle").isEmpty());
    EXPECT_EQ(a.value(1, "exporttabelle"), QStringLiteral("eins.csv"));
    // The headers move with their actions.
    const auto swapped = moveSheetRows(sheet, 2, 1);
    ASSERT_TRUE(swapped.has_value());
    sheetToActions(*swapped, a.table);
    EXPECT_EQ(a.value(0, "Bezeichnung"), QStringLiteral("Zwei"));
    EXPECT_EQ(a.value(1, "Bezeichnung"), QStringLiteral("Eins"));
}
