// The distribution and apportionment definitions: the kinds' texts and pages (pure), and the two forms on the
// definitions client driven with keys and clicks: the page of each sub-kind, rows without account, the sub-kinds
// that keep no rows, and the copy with its rows.
#include "DefinitionsClient.h"

#include "allocation/definitions/DefinitionCopy.h"
#include "allocation/definitions/DistributionKinds.h"
#include "allocation/definitions/TFVerteilung.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace vamo::allocation::test {

namespace {

void settleEvents(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

class DistributionForm : public DefinitionsClient {
protected:
    void SetUp() override
    {
        DefinitionsClient::SetUp();
        // The program and operator of a logon, as the record locks of an edited definition name them.
        BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TEST_VAMO"));
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        // The number range of the distributions (new and copied definitions).
        client.exec(QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'K_VERRECH' and IND2 = 'V'"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', 'K_VERRECH', 'V', '', 'Verteilung', 'VERRECHNR', '1', '9999', '4', '1')"));
    }
    // The form of that class shown on the start value, its first record displayed.
    std::unique_ptr<TFVerteilung> open(const char* formClass, const QString& start)
    {
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QString::fromLatin1(formClass), {}));
        auto* f = qobject_cast<TFVerteilung*>(form.get());
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        form.release();
        f->StartValue = start;
        f->show();
        QApplication::setActiveWindow(f);
        settleEvents();
        return std::unique_ptr<TFVerteilung>(f);
    }
    int verteilnr(char kind, int number)
    {
        return count(QStringLiteral("select verteilnr from k_verrech where kzverrech = ? and verrechnr = ?"),
                     {QString(QLatin1Char(kind)), number});
    }
    // "posnr|ktnr|plan" of the distribution rows of a definition.
    QStringList rowsOf(char kind, int number)
    {
        QStringList out;
        for (const QVariantList& r :
             client.rows(QStringLiteral("select v.posnr, v.ktnr, v.planwert from k_verteil v join k_verrech d on "
                                        "d.verteilnr = v.verteilnr where d.kzverrech = ? and d.verrechnr = ? "
                                        "order by v.posnr"),
                         {QString(QLatin1Char(kind)), number}))
            out << QStringList{r[0].toString(), r[1].toString().trimmed(), r[2].toString()}.join(u'|');
        return out;
    }
    void addRow(char kind, int number, const char* ktnr, double plan)
    {
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values "
                                   "(?, (select count(*) + 1 from k_verteil where verteilnr = ?), ?, ?, 0)"),
                    {verteilnr(kind, number), verteilnr(kind, number), QString::fromLatin1(ktnr), plan});
    }
    static void typeKind(TFVerteilung& f, char code)
    {
        f.ED_Verteilerart->setFocus();
        QTest::keyClick(f.ED_Verteilerart, QChar(QLatin1Char(code)).toLower().toLatin1());
        settleEvents();
    }
    static void save(TFVerteilung& f)
    {
        QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
        settleEvents();
    }
    // The current cell of the grid to the column of that field.
    static void toColumn(grid::TsGrid& g, const char* field)
    {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                g.SetSelectedIndex(c);
    }
    // The texts of the status bar's panels.
    static QStringList statusTexts(TFVerteilung& f)
    {
        QStringList out;
        for (QLabel* l : f.StatusBar1->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly))
            out << l->text();
        return out;
    }
    static bool saveEnabled(TFVerteilung& f) { return f.pNavBar1->Button(QStringLiteral("SAVE"))->isEnabled(); }
    // Types into the current cell of the grid and ends the input with Return; an empty text clears the cell.
    static void typeCell(grid::TsGrid& g, const QString& text)
    {
        g.setFocus();
        // The first key opens the cell's editor, the rest goes to the editor.
        QTest::keyClicks(&g, text.isEmpty() ? QStringLiteral("x") : text.left(1));
        QWidget* editor = g.focusWidget() ? g.focusWidget() : &g;
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        settleEvents();
    }
    static QStringList listed(TMemTable& t, const char* a, const char* b)
    {
        QStringList out;
        if (!t.Active())
            return out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QLatin1String(a)).AsString().trimmed() + QLatin1Char('|') +
                       t.FieldByName(QLatin1String(b)).AsString().trimmed();
        return out;
    }
};

TEST(DistributionKinds, PagesRowsSelectionsAndTextsPerKind)
{
    struct Case {
        const char* kindText;
        DistributionPage page;
        bool rows;
    };
    const Case cases[] = {
        {"F-Festwert", DistributionPage::FixedValues, true},
        {"P-Prozent", DistributionPage::FixedValues, true},
        {"L-Leistungsarten", DistributionPage::Activities, false},
        {"T-Leistungsarten Menge als %-Werte", DistributionPage::Activities, false},
        {"B-Referenz Bereich", DistributionPage::Range, false},
        {"K-Referenz Tabelle", DistributionPage::ReferenceTable, true},
        {"", DistributionPage::FixedValues, false},
        {"X", DistributionPage::FixedValues, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindText);
        EXPECT_EQ(distributionPageOf(QString::fromLatin1(c.kindText)), c.page);
        EXPECT_EQ(savesDistributionRows(QString::fromLatin1(c.kindText)), c.rows);
    }
    const std::pair<const char*, char> fields[] = {{"refkst1", 'K'}, {"REFKTR1", 'T'}, {"REFKOART1", 'A'},
                                                   {"SENDEKOART", 'A'}, {"refleistnr", 'L'}, {"bezeich", '\0'}};
    for (const auto& [field, kind] : fields)
        EXPECT_EQ(selectionKindOfField(QString::fromLatin1(field)), QChar(QLatin1Char(kind))) << field;

    const DistributionVariant& v = distributionVariantOf(QStringLiteral("TFVerteilung"));
    const DistributionVariant& u = distributionVariantOf(QStringLiteral("tfumlage"));
    EXPECT_EQ(v.kind, QLatin1Char('V'));
    EXPECT_EQ(u.kind, QLatin1Char('U'));
    EXPECT_EQ(u.allocationItems.value(1), QStringLiteral("F - nur fixe Kosten umlegen"));
    EXPECT_EQ(v.allocationItems.value(0), QStringLiteral(" - fixe/variable - Kosten verteilen"));
    EXPECT_EQ(activityPageCaption(u.activityText, QStringLiteral("K100"), QStringLiteral("Stelle 100")),
              QStringLiteral("Leistungsarten für die Umlage von Kostenstelle 100 Stelle 100"));
    EXPECT_EQ(oneCharacterCode(QStringLiteral(" - fixe/variable - Kosten verteilen")), QStringLiteral(" "));
    EXPECT_EQ(oneCharacterCode(QStringLiteral("NEIN - Alle angegebenen Kostenstellen")), QStringLiteral("N"));
}

// Opened as the row editor opens it: the definition of the start value, the activity page of its account; each
// sub-kind typed into the list shows its page, T the same activities as L, and the code is what is stored.
TEST_F(DistributionForm, EachKindShowsItsPageAndTShowsTheActivitiesOfL)
{
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, refleistnr) values "
                               "('V', 2, 'Verteilung zwei', 'P', '1,3')"));
    auto f = open("TFVerteilung", QStringLiteral("verrechnr=2\r\nktnr=K100\r\nkoartnr=4000"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger(), 2);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Verteilung"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Leistungsarten für die Verteilung von Kostenstelle 100 Stelle 100"));
    EXPECT_EQ(f->PC_Mengen->currentWidget(), f->TS_Festwerte);
    struct Case {
        char code;
        QWidget* page;
    };
    const Case cases[] = {{'L', f->TS_Leistung}, {'B', f->TS_Bereiche}, {'K', f->TS_ReferenzTabelle},
                          {'F', f->TS_Festwerte}, {'T', f->TS_Leistung}};
    for (const Case& c : cases) {
        typeKind(*f, c.code);
        EXPECT_EQ(f->ED_Verteilerart->Text().left(1), QString(QLatin1Char(c.code)));
        EXPECT_EQ(f->PC_Mengen->currentWidget(), c.page) << c.code;
        // K100 has quantities of 1 and 2; the selection takes 1 and 3.
        if (c.page == f->TS_Leistung) {
            EXPECT_EQ(listed(*f->TA_Leistung, "leistnr", "bezeich"), QStringList{QStringLiteral("1|Leistung 1")}) << c.code;
        }
    }
    save(*f);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select kzverteil from k_verrech where kzverrech = 'V' and verrechnr = 2"))
                  .toString(),
              QStringLiteral("T"));
    EXPECT_EQ(f->PC_Mengen->currentWidget(), f->TS_Leistung);
}

// A row added by Down and given only a value: the distribution drops it, the apportionment stores it. A row whose
// account comes from the lookup (F2) is stored by both, with the account's description shown.
TEST_F(DistributionForm, RowsWithoutAccountAreDroppedOnlyByTheDistribution)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F' where kzverrech = 'U'"));
    replies[QStringLiteral("zqGridBtn.dll")] = QStringList{QStringLiteral("KTNR=K200"), QStringLiteral("KTNR=K200")};
    struct Case {
        const char* formClass;
        char kind;
        QStringList stored;
    };
    const Case cases[] = {
        {"TFVerteilung", 'V', {"1|K100|10", "2|K200|"}},
        {"TFUmlage", 'U', {"1|K100|10", "2||7", "3|K200|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formClass);
        addRow(c.kind, 1, "K100", 10);
        auto f = open(c.formClass, QStringLiteral("verrechnr=1"));
        ASSERT_TRUE(f);
        grid::TsGrid& g = *f->GR_Festwerte;
        g.setFocus();
        // A row with a plan value only.
        QTest::keyClick(&g, Qt::Key_Down);
        settleEvents();
        ASSERT_EQ(f->TA_Verteil->State(), dsInsert);
        EXPECT_EQ(f->TA_Verrech->State(), dsEdit);
        toColumn(g, "planwert");
        QTest::keyClicks(&g, QStringLiteral("7"));
        QTest::keyClick(g.focusWidget() ? g.focusWidget() : &g, Qt::Key_Return);
        settleEvents();
        // A row with its account from the lookup.
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Down);
        settleEvents();
        toColumn(g, "ktnr");
        QTest::keyClick(&g, Qt::Key_F2);
        settleEvents();
        EXPECT_EQ(f->TA_Verteil->FieldByName(QStringLiteral("ktnr")).AsString().trimmed(), QStringLiteral("K200"));
        save(*f);
        EXPECT_EQ(rowsOf(c.kind, 1), c.stored);
        const QModelIndex last = g.model()->index(g.model()->rowCount() - 1, 1);
        EXPECT_EQ(g.model()->data(last, Qt::DisplayRole).toString(), QStringLiteral("Stelle 200"));
    }
}

// Rows entered under a kind that keeps them are not stored once the kind became "B".
TEST_F(DistributionForm, RangeKindSavesNoRows)
{
    replies[QStringLiteral("zqGridBtn.dll")] = QStringList{QStringLiteral("KTNR=K200")};
    auto f = open("TFUmlage", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->PC_Mengen->currentWidget(), f->TS_Bereiche);
    typeKind(*f, 'F');
    ASSERT_EQ(f->PC_Mengen->currentWidget(), f->TS_Festwerte);
    f->GR_Festwerte->setFocus();
    toColumn(*f->GR_Festwerte, "ktnr");
    QTest::keyClick(f->GR_Festwerte, Qt::Key_F2);
    settleEvents();
    EXPECT_EQ(listed(*f->TA_Verteil, "ktnr", "planwert"), QStringList{QStringLiteral("K200|")});
    typeKind(*f, 'B');
    save(*f);
    EXPECT_EQ(rowsOf('U', 1), QStringList());
    EXPECT_EQ(client.value(QStringLiteral("select kzverteil || kzrefkst1 from k_verrech where kzverrech = 'U' and verrechnr = 1"))
                  .toString(),
              QStringLiteral("BJ"));
    EXPECT_EQ(listed(*f->TA_Verteil, "ktnr", "planwert"), QStringList());
}

// COPY: the copy dialog of the definitions, its rows under the copy's own distribution number, the form on the
// copy; a row the database refuses takes the whole copy back.
TEST_F(DistributionForm, CopiesTheRowsUnderTheCopysOwnNumberOrNothing)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    addRow('V', 1, "K100", 10);
    addRow('V', 1, "T1", 20);
    QString typed;
    handlers[QStringLiteral("TVerrechKopieren")] = [&typed](const QString& start) {
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QStringLiteral("TVerrechKopieren"), {}));
        auto* dialog = qobject_cast<TVerrechKopieren*>(form.get());
        if (!dialog)
            return QString();
        dialog->StartValue = start;
        dialog->show();
        QCoreApplication::processEvents();
        QTest::keyClicks(dialog->ED_Nr, typed);
        QTest::mouseClick(dialog->BT_Start, Qt::LeftButton);
        return dialog->ReturnValue;
    };
    auto f = open("TFVerteilung", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    typed = QStringLiteral("7");
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f->pNavBar1->Button(QStringLiteral("COPY"))), Qt::LeftButton);
    settleEvents();
    const auto copyCall = std::find_if(commands.begin(), commands.end(),
                                       [](const DefinitionCommand& c) { return c.name == QLatin1String("TVerrechKopieren"); });
    ASSERT_NE(copyCall, commands.end());
    EXPECT_TRUE(copyCall->start.contains(QStringLiteral("Ohne=verteilnr"))) << copyCall->start.toStdString();
    EXPECT_TRUE(copyCall->start.contains(QStringLiteral("Satzarten=KZVERRECH=V"))) << copyCall->start.toStdString();
    EXPECT_EQ(f->TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger(), 7);
    EXPECT_NE(verteilnr('V', 7), verteilnr('V', 1));
    EXPECT_EQ(rowsOf('V', 7), rowsOf('V', 1));
    EXPECT_EQ(f->LoadedDistribution(), std::optional<int>(verteilnr('V', 7)));
    EXPECT_EQ(listed(*f->TA_Verteil, "ktnr", "planwert"),
              (QStringList{QStringLiteral("K100|10"), QStringLiteral("T1|20")}));

    client.exec(QStringLiteral("create exception TEST_VERTEIL_FAIL 'Zeile abgelehnt'"));
    client.exec(QStringLiteral("create trigger TEST_VERTEIL_BI for k_verteil before insert as begin "
                               "if (new.ktnr = 'T1') then exception TEST_VERTEIL_FAIL; end"));
    const int rows = count(QStringLiteral("select count(*) from k_verteil"));
    typed = QStringLiteral("8");
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f->pNavBar1->Button(QStringLiteral("COPY"))), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Zeile abgelehnt"))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'V' and verrechnr = 8")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verteil")), rows);
    EXPECT_EQ(f->TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger(), 7);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// INSERT: a new definition of the kind with the next number of its range, shown at once. DELETE asks with the
// kind's key and removes it; a definition that an assignment row uses stays.
TEST_F(DistributionForm, InsertTakesTheNextNumberAndDeleteSparesDefinitionsInUse)
{
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 1, 'V', 1, 'K100', 4000)"));
    auto f = open("TFVerteilung", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    const auto click = [&f](const char* word) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(f->pNavBar1->Button(QLatin1String(word))), Qt::LeftButton);
        settleEvents();
    };
    click("INSERT");
    const int created = f->TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger();
    EXPECT_GT(created, 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'V'")), 2);
    EXPECT_GT(verteilnr('V', created), 0);
    EXPECT_EQ(f->LoadedDistribution(), std::optional<int>(verteilnr('V', created)));

    click("DELETE");
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("kverteil_399:Datensatz löschen ?"), Qt::CaseInsensitive))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'V' and verrechnr = ?"), {created}), 0);

    ASSERT_TRUE(f->TA_Verrech->Locate(QStringLiteral("verrechnr"), 1));
    shown.clear();
    click("DELETE");
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("verwendet"))) << shown.join(u'\n').toStdString();
    EXPECT_FALSE(shown.join(u'\n').contains(QStringLiteral("kverteil_399")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'V' and verrechnr = 1")), 1);
}

// Rows go with Ctrl+Del or with their account cleared (distribution), in both forms the save stores exactly that;
// a receiving account that does not exist is refused with a message and the definition is not saved.
// The rows stand in their order whatever order the table returns them in (here: stored second first), and a save
// keeps that order.
TEST_F(DistributionForm, RowsShowAndAreSavedInTheirOrder)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F' where kzverrech = 'U'"));
    for (const char* formClass : {"TFVerteilung", "TFUmlage"}) {
        SCOPED_TRACE(formClass);
        const char kind = formClass[2] == 'V' ? 'V' : 'U';
        const QVariant nr = verteilnr(kind, 1);
        client.exec(QStringLiteral("delete from k_verteil where verteilnr = ?"), {nr});
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 2, 'K200', 20, 0)"),
                    {nr});
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 1, 'K100', 10, 0)"),
                    {nr});
        auto f = open(formClass, QStringLiteral("verrechnr=1"));
        ASSERT_TRUE(f);
        grid::TsGrid& g = *f->GR_Festwerte;
        EXPECT_EQ(listed(*f->TA_Verteil, "POSNR", "KTNR"), (QStringList{"1|K100", "2|K200"}));
        // The first row's plan value changed and saved.
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
        toColumn(g, "planwert");
        typeCell(g, QStringLiteral("11"));
        save(*f);
        EXPECT_EQ(rowsOf(kind, 1), (QStringList{"1|K100|11", "2|K200|20"}));
        answers = {mrNo};
        f->close();
        settleEvents();
    }
}

TEST_F(DistributionForm, RowsAreDeletedAndUnknownAccountsRefused)
{
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'F' where kzverrech = 'U'"));
    struct Case {
        const char* formClass;
        char kind;
        QStringList afterCtrlDel;
        QStringList afterClearing;
    };
    const Case cases[] = {
        {"TFVerteilung", 'V', {"1|K200|20", "2|T1|30"}, {"1|T1|30"}},
        {"TFUmlage", 'U', {"1|K200|20", "2|T1|30"}, {"1||20", "2|T1|30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formClass);
        shown.clear();
        for (const auto& [ktnr, plan] : {std::pair{"K100", 10}, std::pair{"K200", 20}, std::pair{"T1", 30}})
            addRow(c.kind, 1, ktnr, plan);
        auto f = open(c.formClass, QStringLiteral("verrechnr=1"));
        ASSERT_TRUE(f);
        grid::TsGrid& g = *f->GR_Festwerte;
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        settleEvents();
        EXPECT_EQ(f->TA_Verrech->State(), dsEdit);
        save(*f);
        EXPECT_EQ(rowsOf(c.kind, 1), c.afterCtrlDel);

        toColumn(g, "ktnr");
        typeCell(g, QString());
        save(*f);
        EXPECT_EQ(rowsOf(c.kind, 1), c.afterClearing);

        // An account that does not exist: the row and the definition stay in edit, nothing is stored.
        g.setFocus();
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_Down);
        settleEvents();
        toColumn(g, "ktnr");
        typeCell(g, QStringLiteral("K9999"));
        save(*f);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Kostenstelle \"9999\" nicht angelegt!")))
            << shown.join(u'\n').toStdString();
        EXPECT_EQ(rowsOf(c.kind, 1), c.afterClearing);
        EXPECT_EQ(f->TA_Verrech->State(), dsEdit);
        answers = {mrNo};
        f->close();
        client.exec(QStringLiteral("delete from k_verteil"));
    }
}

// After a save the definition is no longer edited: SAVE is disabled, the status bar names the change, and the form
// closes without asking again.
TEST_F(DistributionForm, ASaveEndsTheEditAndClosingAsksNoMore)
{
    addRow('V', 1, "K100", 10);
    auto f = open("TFVerteilung", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    EXPECT_EQ(statusTexts(*f).value(1), QStringLiteral("Geändert: /"));
    toColumn(*f->GR_Festwerte, "planwert");
    typeCell(*f->GR_Festwerte, QStringLiteral("15"));
    EXPECT_TRUE(saveEnabled(*f));
    save(*f);
    EXPECT_EQ(rowsOf('V', 1), QStringList{QStringLiteral("1|K100|15")});
    EXPECT_EQ(f->TA_Verrech->State(), dsBrowse);
    EXPECT_FALSE(saveEnabled(*f));
    const QString changed = statusTexts(*f).value(1);
    EXPECT_TRUE(changed.startsWith(QStringLiteral("Geändert: ")) && changed.endsWith(QStringLiteral("/TEST")) &&
                changed.size() > QStringLiteral("Geändert: /TEST").size())
        << changed.toStdString();
    shown.clear();
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

// The drop-down lists show their whole lines for the stored codes; a definition made with INSERT names who made it
// and when.
TEST_F(DistributionForm, ListsShowTheirLinesAndInsertStampsTheCreation)
{
    client.exec(QStringLiteral("update k_verrech set kzzuord = 'F' where kzverrech = 'U'"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_VERRECH', 'U', '', 'Umlage', 'VERRECHNR', '1', '9999', '4', '1')"));
    auto f = open("TFUmlage", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ED_Verteilerart->text(), QStringLiteral("B-Referenz Bereich"));
    EXPECT_EQ(f->ED_Zuord->text(), QStringLiteral("F - nur fixe Kosten umlegen"));
    EXPECT_EQ(f->ED_KZREFKST1->text(), QStringLiteral("JA - Alle angegebenen Kostenstellen werden berücksichtigt"));

    QTest::mouseClick(qobject_cast<QAbstractButton*>(f->pNavBar1->Button(QStringLiteral("INSERT"))), Qt::LeftButton);
    settleEvents();
    const int created = f->TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger();
    ASSERT_GT(created, 1);
    EXPECT_EQ(client.value(QStringLiteral("select anlbed from k_verrech where kzverrech = 'U' and verrechnr = ?"), {created})
                  .toString()
                  .trimmed(),
              QStringLiteral("TEST"));
    EXPECT_FALSE(client.value(QStringLiteral("select anldatum from k_verrech where kzverrech = 'U' and verrechnr = ?"),
                              {created})
                     .isNull());
    EXPECT_TRUE(statusTexts(*f).value(0).endsWith(QStringLiteral("/TEST"))) << statusTexts(*f).value(0).toStdString();
    // Named and saved with ✓: the status bar names the change at once.
    f->ED_Bezeich->setFocus();
    QTest::keyClicks(f->ED_Bezeich, QStringLiteral("Neu"));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f->pNavBar1->Button(QStringLiteral("SAVE"))), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(f->TA_Verrech->State(), dsBrowse);
    const QString changed = statusTexts(*f).value(1);
    EXPECT_TRUE(changed.endsWith(QStringLiteral("/TEST")) && changed.size() > QStringLiteral("Geändert: /TEST").size())
        << changed.toStdString();
}

// The definition and its rows are saved together: when the rows cannot be stored, neither is the definition, and
// the form keeps both as typed, with the message; the next save stores both.
TEST_F(DistributionForm, ARefusedRowKeepsTheDefinitionAndTheTypedRows)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    addRow('V', 1, "K100", 10);
    client.exec(QStringLiteral("create exception K_VERTEIL_ABGELEHNT 'abgelehnt'"));
    client.exec(QStringLiteral("create trigger K_VERTEIL_ABLEHNEN for K_VERTEIL before insert as begin "
                               "if (new.PLANWERT = 666) then exception K_VERTEIL_ABGELEHNT; end"));
    auto f = open("TFVerteilung", QStringLiteral("verrechnr=1"));
    ASSERT_TRUE(f);
    f->ED_Bezeich->setFocus();
    QTest::keyClick(f->ED_Bezeich, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->ED_Bezeich, QStringLiteral("Neu"));
    toColumn(*f->GR_Festwerte, "planwert");
    typeCell(*f->GR_Festwerte, QStringLiteral("666"));
    save(*f);
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Fehler beim Speichern der Verteilungstabelle")))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(f->TA_Verrech->State(), dsEdit);
    EXPECT_EQ(listed(*f->TA_Verteil, "ktnr", "planwert"), QStringList{QStringLiteral("K100|666")});
    EXPECT_EQ(client.value(QStringLiteral("select bezeich from k_verrech where kzverrech = 'V' and verrechnr = 1"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Verteilung eins"));
    EXPECT_EQ(rowsOf('V', 1), QStringList{QStringLiteral("1|K100|10")});

    shown.clear();
    toColumn(*f->GR_Festwerte, "planwert");
    typeCell(*f->GR_Festwerte, QStringLiteral("20"));
    save(*f);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(f->TA_Verrech->State(), dsBrowse);
    EXPECT_EQ(client.value(QStringLiteral("select bezeich from k_verrech where kzverrech = 'V' and verrechnr = 1"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Neu"));
    EXPECT_EQ(rowsOf('V', 1), QStringList{QStringLiteral("1|K100|20")});
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

} // namespace

} // namespace vamo::allocation::test
