// Deleting a cost centre or cost object through the navigation bar: the question names every kind of row the
// delete removes or changes, with its count; after Yes to both questions no row of the client database names the
// account any more; a delete that fails leaves the account and everything on it, and no transaction open.
#include "../kostentraeger/CostObjectFixture.h"

#include "masterdata/kostenstellen/AccountDelete.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "tests/OpenTransactions.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostObjectForm;

namespace {

// Every row of the database that names the account: each column of an account-key domain, found in the
// database's own catalogue, counted for the key; plus the superior-account columns. "TABLE.COLUMN" per hit.
QStringList rowsNamingAccount(vamo::test::ClientDb& client, const QString& ktnr, const QString& superiorColumn,
                       const QVariant& key)
{
    QStringList hits;
    const auto columns = client.rows(QStringLiteral(
        "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "where r.RDB$VIEW_BLR is null and trim(rf.RDB$FIELD_SOURCE) in ('BRQ_KSTKTR', 'BRQ_KSTNR')"));
    EXPECT_GE(columns.size(), 10u);
    for (const QVariantList& c : columns) {
        const QString table = c.at(0).toString(), column = c.at(1).toString();
        const int n = client.value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {ktnr}).toInt();
        if (n > 0)
            hits << table + QLatin1Char('.') + column;
    }
    const QString masterTable = superiorColumn.startsWith(QLatin1String("UEBERKST")) ? QStringLiteral("KST")
                                                                                     : QStringLiteral("KTR");
    if (client.value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(masterTable, superiorColumn), {key}).toInt() > 0)
        hits << masterTable + QLatin1Char('.') + superiorColumn;
    return hits;
}

// The number of rows of each table that name the account in one of its account-key columns (found in the
// database's catalogue), by table; and the children that name it as their superior account, as "KST"/"KTR".
std::map<QString, int> rowsNamingAccountByTable(vamo::test::ClientDb& client, const QString& ktnr,
                                                const QString& superiorColumn, const QVariant& key)
{
    std::map<QString, QStringList> columnsOf;
    for (const QVariantList& c : client.rows(QStringLiteral(
             "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
             "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
             "where r.RDB$VIEW_BLR is null and trim(rf.RDB$FIELD_SOURCE) in ('BRQ_KSTKTR', 'BRQ_KSTNR')")))
        columnsOf[c.at(0).toString()] << c.at(1).toString() + QStringLiteral(" = :K");
    std::map<QString, int> rows;
    for (const auto& [table, conditions] : columnsOf) {
        const QString sql = QStringLiteral("select count(*) from %1 where %2").arg(table, conditions.join(QStringLiteral(" or ")));
        if (const int n = client.value(QString(sql).replace(QLatin1String(":K"), QLatin1String("?")),
                                       QVariantList(conditions.size(), ktnr)).toInt())
            rows[table] = n;
    }
    const QString master = superiorColumn == QLatin1String("UEBERKST") ? QStringLiteral("KST") : QStringLiteral("KTR");
    if (const int n = client.value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(master, superiorColumn), {key}).toInt())
        rows[master] = n;
    return rows;
}

void clickAccountBar(vamo::grid::TsNavBar& bar, const char* word)
{
    auto* button = qobject_cast<QToolButton*>(bar.Button(QString::fromLatin1(word)));
    ASSERT_NE(button, nullptr) << word;
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickAccountDelete(vamo::grid::TsNavBar& bar) { clickAccountBar(bar, "DELETE"); }

// Types text at the end of an edit of the form's edit page and saves with Ctrl+S.
void typeAndSave(TKKostenstellen& f, const char* edit, const QString& text)
{
    f.ShowTab(1);
    auto* e = f.findChild<TsEdit*>(QString::fromLatin1(edit));
    ASSERT_NE(e, nullptr) << edit;
    QApplication::setActiveWindow(&f);
    e->setFocus();
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

} // namespace

// The question counts, for each kind of row, what the delete's statement for that kind writes: the same table and
// condition, with the row's key parameter in place of the account key.
TEST(AccountDeleteLinks, EachPartCountsTheRowsItsStatementWrites)
{
    for (const QChar letter : {QLatin1Char('K'), QLatin1Char('T')}) {
        const QString account = QStringLiteral("\"%1\"||:nr").arg(letter);
        const auto links = accountDeleteLinks(letter, account, QStringLiteral("nr"), QStringLiteral("kostenstellen_"));
        const auto dependants = accountDependants(letter);
        ASSERT_EQ(dependantWriteSql(dependants.front()), QStringLiteral("delete from k_buch where ktnr = :KTNR or gktnr = :KTNR"));
        ASSERT_EQ(links.size(), 6u + dependants.size() - 1); // the allocation rows are named by the row's counts
        EXPECT_EQ(links[5].presentField, QStringLiteral("ANLAGE"));
        size_t part = 6;
        for (const AccountDependant& d : dependants) {
            const QString write = dependantWriteSql(d);
            const QString condition = write.mid(write.indexOf(QLatin1String(" where ")));
            if (d.text.isEmpty()) {
                EXPECT_EQ(write, QStringLiteral("delete from k_verrtab where ktnr = :KTNR"));
                continue;
            }
            const DeleteLink& link = links.at(part++);
            EXPECT_EQ(link.text, d.text);
            EXPECT_TRUE(link.text.contains(QLatin1String("(%d)"))) << link.text.toStdString();
            EXPECT_EQ(link.key, QStringLiteral("kostenstellen_") + QString::number(d.key));
            ASSERT_EQ(link.countQueries.size(), 1);
            EXPECT_EQ(link.countQueries[0], QStringLiteral("select count(*) as Anz from ") + d.table +
                                                QString(condition).replace(QLatin1String(":KTNR"), account)
                                                    .replace(QLatin1String(":KEY"), QLatin1String(":nr")));
        }
        EXPECT_EQ(dependantWriteSql(dependants.back()),
                  letter == u'T' ? QStringLiteral("update ktr set ueberktr = null where ueberktr = :KEY")
                                 : QStringLiteral("update kst set ueberkst = null where ueberkst = :KEY"));
    }
}

TEST_F(CostObjectForm, DeletedAccountLeavesNoRowNamingIt)
{
    struct Case {
        const char* ktnr;
        const char* superior;
        QVariant key;
        bool costCentre;
    };
    const Case cases[] = {{"K3000", "UEBERKST", 3000, true}, {"T100", "UEBERKTR", QStringLiteral("100"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ktnr);
        // The demo account is named by postings, quantities, plan lines, presets or allocation rows.
        ASSERT_FALSE(rowsNamingAccount(client, c.ktnr, c.superior, c.key).isEmpty());
        TAccountForm& f = c.costCentre ? static_cast<TAccountForm&>(open()) : openKtr();
        TsTable* table = f.TA_Kst;
        vamo::grid::TsNavBar* bar = f.pNavBar1;
        const QString keyField = c.costCentre ? QStringLiteral("KSTNR") : QStringLiteral("KTRNR");
        ASSERT_TRUE(table->Locate(keyField, c.key));
        answer = mrYes;
        messages.clear();
        clickAccountDelete(*bar);
        ASSERT_GE(messages.size(), 2u); // the bar's question and the list of links
        EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("Folgende Verknüpfungen bestehen noch:")));
        EXPECT_EQ(rowsNamingAccount(client, c.ktnr, c.superior, c.key), QStringList());
        const QString master = c.costCentre ? QStringLiteral("select count(*) from KST where KSTNR = ?")
                                            : QStringLiteral("select count(*) from KTR where KTRNR = ?");
        EXPECT_EQ(client.value(master, {c.key}).toInt(), 0);
        EXPECT_FALSE(table->Locate(keyField, c.key));
        form.reset();
        ktr.reset();
    }
}

TEST_F(CostObjectForm, FailedAccountDeleteKeepsEverything)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    const QString ktnr = QStringLiteral("K3000");
    const QStringList before = rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000);
    const int postings = client.value(QStringLiteral("select count(*) from K_BUCH")).toInt();
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    // Another operator's open change of the row: the row's delete is refused by the server.
    auto other = client.connect();
    {
        TsTransaction otherTr(*other, TsTransactionOptions::readCommittedWrite());
        TsStatement change(*other, QStringLiteral("update KST set BEZEICH2 = 'x' where KSTNR = 3000"));
        change.Execute(otherTr);
        answer = mrYes;
        clickAccountDelete(*f.pNavBar1);
        otherTr.Rollback();
    }
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 1);
    EXPECT_EQ(rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000), before);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), postings);
    // The next delete works.
    messages.clear();
    clickAccountDelete(*f.pNavBar1);
    EXPECT_EQ(rowsNamingAccount(client, ktnr, QStringLiteral("UEBERKST"), 3000), QStringList());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 3000")).toInt(), 0);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Two operators: A deletes cost centre 4000 while B still shows it. B's delete of it is refused ("Kein Löschen
// möglich") and keeps no transaction open: B's next change of another cost centre and B's new cost centre are
// stored, and A changes the same cost centre at once.
TEST_F(CostObjectForm, ADeleteOfAnAccountGoneMeanwhileKeepsNoTransactionAndLaterSavesAreStored)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    TKKostenstellen& f = open();
    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 4000));
    auto operatorA = client.connect();
    const qint64 operatorB = vamo::test::attachmentId(client.db());
    const auto stored = [&](const QString& sql) { return operatorA->SelectRow(sql).value(0).toString(); };
    operatorA->ExecuteImmediate(QStringLiteral("delete from KST where KSTNR = 4000"));

    answer = mrYes;
    messages.clear();
    clickAccountDelete(*f.pNavBar1);
    QStringList shown;
    for (const auto& m : messages)
        shown << m.text;
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Kein Löschen möglich"))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(vamo::test::openWriteTransactions(*operatorA, operatorB), 0);

    ASSERT_TRUE(f.TA_Kst->Locate(QStringLiteral("KSTNR"), 3200));
    typeAndSave(f, "ED_BEZEICH2", QStringLiteral(" Halle 3"));
    EXPECT_EQ(f.TA_Kst->State(), dsBrowse);
    EXPECT_EQ(stored(QStringLiteral("select BEZEICH2 from KST where KSTNR = 3200")), QStringLiteral("Werk 1 Halle 3"));

    clickAccountBar(*f.pNavBar1, "INSERT");
    const int made = int(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsFloat());
    typeAndSave(f, "ED_BEZEICH1", QStringLiteral("Versand"));
    EXPECT_EQ(stored(QStringLiteral("select BEZEICH1 from KST where KSTNR = %1").arg(made)), QStringLiteral("Versand"));
    EXPECT_EQ(vamo::test::openWriteTransactions(*operatorA, operatorB), 0);

    // Nothing of B's holds A up.
    TsTransaction tr(*operatorA, TsTransactionOptions::readCommittedNoWait());
    TsStatement change(*operatorA, QStringLiteral("update KST set BEZEICH1 = 'Montage A' where KSTNR = 3200"));
    EXPECT_NO_THROW(change.Execute(tr));
    tr.Commit();
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// The delete question names every kind of row the delete removes or changes, each with its number of rows: the
// receiver rows in other accounts' distributions and the child accounts that lose their superior account as well
// as postings, quantities and the rest.
TEST_F(CostObjectForm, TheDeleteQuestionNamesEveryRowItRemovesOrChangesWithItsCount)
{
    // The part of the question for the rows of a table (K_VERRTAB: the row's allocation counts by kind).
    const std::map<QString, QString> parts{
        {QStringLiteral("K_BUCH"), QStringLiteral("Buchungen")},
        {QStringLiteral("K_IDENTBUCH"), QStringLiteral("Identbuchungen")},
        {QStringLiteral("K_MENGEN"), QStringLiteral("Mengen")},
        {QStringLiteral("K_LEISTVOR"), QStringLiteral("Leistungsvorgaben")},
        {QStringLiteral("K_PLANVOR"), QStringLiteral("Planvorgaben")},
        {QStringLiteral("K_AUTOBUCH"), QStringLiteral("Kostenwerte")},
        {QStringLiteral("K_VERDICHT"), QStringLiteral("Verdichtete Kosten")},
        {QStringLiteral("K_VERTEIL"), QStringLiteral("Empfänger in Verteilungen")},
        {QStringLiteral("K_BABZUSCH"), QStringLiteral("BAB-Zuschläge")},
        {QStringLiteral("K_BABREPORT"), QStringLiteral("BAB-Auswertungszeilen")},
        {QStringLiteral("IDENT"), QStringLiteral("Identnummern verlieren ihre Kostenstelle")},
        {QStringLiteral("KST"), QStringLiteral("Untergeordnete Kostenstellen verlieren ihre übergeordnete")},
        {QStringLiteral("KTR"), QStringLiteral("Untergeordnete Kostenträger verlieren ihren übergeordneten")},
    };
    const std::map<QString, QString> allocationKinds{{QStringLiteral("A"), QStringLiteral("Abgrenzungen")},
                                                     {QStringLiteral("Z"), QStringLiteral("Zuschläge")},
                                                     {QStringLiteral("R"), QStringLiteral("Verrechnungen")},
                                                     {QStringLiteral("V"), QStringLiteral("Verteilungen")},
                                                     {QStringLiteral("U"), QStringLiteral("Umlagen")}};
    // Cost centre 4000, a receiver of distribution 2, is an ident number's cost centre and has a plan preset too.
    client.exec(QStringLiteral("update IDENT set KTNR = 'K4000' where IDENTNR = (select min(IDENTNR) from IDENT)"));
    client.exec(QStringLiteral("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART) values ('K4000', 4000, 'PLAN', 'M')"));
    struct Case {
        const char* ktnr;
        const char* superior;
        QVariant key;
        bool costCentre;
        QStringList mustName; // parts the demo client gives this account
    };
    const Case cases[] = {
        {"T100", "UEBERKTR", QStringLiteral("100"), false,
         {QStringLiteral("Empfänger in Verteilungen (1)"), QStringLiteral("Untergeordnete Kostenträger verlieren ihren übergeordneten (2)")}},
        {"K4000", "UEBERKST", 4000, true,
         {QStringLiteral("Empfänger in Verteilungen (1)"), QStringLiteral("Identnummern verlieren ihre Kostenstelle (1)"),
          QStringLiteral("Planvorgaben (1)")}},
        {"K3000", "UEBERKST", 3000, true, {QStringLiteral("Untergeordnete Kostenstellen verlieren ihre übergeordnete (2)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ktnr);
        const auto before = rowsNamingAccountByTable(client, c.ktnr, c.superior, c.key);
        QStringList expected;
        for (const auto& [table, n] : before) {
            if (table == QLatin1String("K_VERRTAB")) {
                for (const auto& [kind, text] : allocationKinds)
                    if (const int k = client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = ? and KZVERRECH = ?"),
                                                   {c.ktnr, kind}).toInt())
                        expected << QStringLiteral("%1 (%2)").arg(text).arg(k);
                continue;
            }
            ASSERT_TRUE(parts.count(table)) << "no part of the question for " << table.toStdString();
            expected << QStringLiteral("%1 (%2)").arg(parts.at(table)).arg(n);
        }
        for (const QString& part : c.mustName)
            EXPECT_TRUE(expected.contains(part)) << part.toStdString();

        TAccountForm& f = c.costCentre ? static_cast<TAccountForm&>(open()) : openKtr();
        TsTable* table = f.TA_Kst;
        vamo::grid::TsNavBar* bar = f.pNavBar1;
        ASSERT_TRUE(table->Locate(c.costCentre ? QStringLiteral("KSTNR") : QStringLiteral("KTRNR"), c.key));
        answer = mrYes;
        messages.clear();
        clickAccountDelete(*bar);
        ASSERT_GE(messages.size(), 2u);
        const QString question = messages.back().text;
        ASSERT_TRUE(question.startsWith(QStringLiteral("Folgende Verknüpfungen bestehen noch:\r\n"))) << question.toStdString();
        QStringList named = question.split(QStringLiteral("\r\n"));
        named = named.mid(1, named.size() - 2); // between the heading and "trotzdem löschen?"
        named.sort();
        expected.sort();
        EXPECT_EQ(named, expected) << question.toStdString();
        // What the question named is what went.
        EXPECT_TRUE(rowsNamingAccountByTable(client, c.ktnr, c.superior, c.key).empty());
        form.reset();
        ktr.reset();
    }
}
