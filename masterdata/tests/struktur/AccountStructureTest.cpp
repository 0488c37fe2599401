// The account structure: parents from the levels of a depth-first list, accounts the server's tree does not reach
// shown once at the first level, the tree of the demo client with orphans and a cycle, names read for painted rows
// only, and the structure reports.
#include "../kostenstellen/KostenstellenFixture.h"
#include "../kostentraeger/AccountMenu.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/struktur/StructureRows.h"
#include "masterdata/struktur/TKKstStruktur.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <algorithm>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostCentreForm;

TEST(AccountStructureRows, ParentIsTheNearestEarlierRowOneLevelUp)
{
    struct Case {
        std::vector<int> levels, parents;
    } cases[] = {
        {{}, {}},
        {{1, 1, 1}, {-1, -1, -1}},
        {{1, 2, 3, 2, 3, 1, 2}, {-1, 0, 1, 0, 3, -1, 5}},
        {{1, 2, 3, 3, 1}, {-1, 0, 1, 1, -1}},
        {{2, 3, 1, 3}, {-1, 0, -1, -1}}, // a deeper row after a shallower one finds no parent above it
    };
    for (const Case& c : cases)
        EXPECT_EQ(parentsFromLevels(c.levels), c.parents);
}

TEST(AccountStructureRows, UnreachedAccountsFollowTheirHalfOnceUnderTheirSuperiors)
{
    // 6000 under a missing 9999 with 6100 below it; 7000 and 7100 over each other with 6900 below 7000 and 7200
    // below 7100; 8000 its own superior.
    const std::vector<StructureRow> rows = structureRows(
        {{"K10", 1}, {"K5000", 2}, {"K10", 1}}, {{"T100", 1}, {"T110", 2}},
        {{"K10", ""}, {"K5000", "K10"}, {"K6000", "K9999"}, {"K6100", "K6000"}, {"K6900", "K7000"}, {"K7000", "K7100"},
         {"K7100", "K7000"}, {"K7200", "K7100"}, {"K8000", "K8000"}},
        {{"T100", ""}, {"T110", "T100"}, {"T300", "T310"}, {"T310", "T300"}});
    const std::vector<StructureRow> expected = {
        {"K10", 1001, 1000, 1, 0},    {"K5000", 1002, 1001, 2, 1},   {"K6000", 1001, 1000, 3, 0},
        {"K6100", 1002, 1001, 4, 3},  {"K8000", 1001, 1000, 5, 0},   {"K7000", 1001, 1000, 6, 0},
        {"K6900", 1002, 1001, 7, 6},  {"K7100", 1002, 1001, 8, 6},   {"K7200", 1003, 1002, 9, 8},
        {"T100", 2001, 2000, 10, 0},  {"T110", 2002, 2001, 11, 10}, {"T300", 2001, 2000, 12, 0},
        {"T310", 2002, 2001, 13, 12}};
    EXPECT_EQ(rows, expected);
}

TEST(AccountStructureRows, ReportStartEndsEachLine)
{
    EXPECT_EQ(structureReportStart(QStringLiteral("Kostenstellen &Liste")),
              QStringLiteral("Reportname=KKostenstellen Liste*.fr4\r\nDialogseitenNichtDrucken=1,2\r\n"));
}

namespace {

class AccountStructureForm : public CostCentreForm {
protected:
    void SetUp() override
    {
        CostCentreForm::SetUp();
        // 10 over 5000; 6000 under a missing 9999 and over 6100; 7000 and 7100 over each other.
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (10, 'Zehn', 0)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, BEZEICH2, ABTEILUNG, UEBERKST) values (5000, 'Fuenf', 'Tausend', 'Abt', 10)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (6000, 'Waise', 9999)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (6100, 'Unter Waise', 6000)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (7000, 'Kreis A', 7100)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (7100, 'Kreis B', 7000)"));
    }
    void TearDown() override
    {
        structure.reset();
        CostCentreForm::TearDown();
    }
    TKKstStruktur& openStructure(int height)
    {
        registerMasterDataForms();
        structure.reset(qobject_cast<TKKstStruktur*>(vamo::forms::formClassFactory(QStringLiteral("TKKstStruktur"))(nullptr, {})));
        structure->resize(640, height);
        structure->show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return *structure;
    }
    std::unique_ptr<TKKstStruktur> structure;
};

TEST_F(AccountStructureForm, TheTreeNestsTheAccountsAndShowsTheUnreachedOnce)
{
    TKKstStruktur& f = openStructure(600);
    TMemTable& t = *f.TA_Struktur;
    QHash<QString, int> node, count;
    QHash<QString, QVariant> parent;
    t.SetTreeMode(false);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString k = t.FieldByName(QStringLiteral("KTNR")).AsString();
        node.insert(k, t.FieldByName(QStringLiteral("NODE")).AsInteger());
        parent.insert(k, t.FieldByName(QStringLiteral("PARENT")).Value());
        count[k] += 1;
    }
    t.SetTreeMode(true);
    for (const char* k : {"K1000", "K3000", "K3100", "K3200", "K10", "K5000", "K6000", "K6100", "K7000", "K7100", "T100",
                          "T110", "T120", "T200"})
        EXPECT_EQ(count.value(QString::fromLatin1(k)), 1) << k;
    EXPECT_EQ(parent.value("K3100").toInt(), node.value("K3000"));
    EXPECT_EQ(parent.value("K3200").toInt(), node.value("K3000"));
    EXPECT_EQ(parent.value("K5000").toInt(), node.value("K10"));
    EXPECT_EQ(parent.value("T110").toInt(), node.value("T100"));
    // Below an orphan and in a cycle the accounts stay under their superiors, the first of each once at the top.
    EXPECT_EQ(parent.value("K6100").toInt(), node.value("K6000"));
    EXPECT_EQ(parent.value("K7100").toInt(), node.value("K7000"));
    for (const char* k : {"K3000", "K10", "K6000", "K7000", "T100"})
        EXPECT_TRUE(parent.value(QString::fromLatin1(k)).isNull()) << k;
    // Cost centres first, then the cost objects.
    EXPECT_LT(node.value("K7100"), node.value("T100"));
}

// The server's tree: depth first, children by number (a cost centre's numerically, a cost object's as text), the
// level growing by one to the children, nothing unreachable, a start on a cycle not entered again.
TEST_F(AccountStructureForm, TheTreeProcedureListsDepthFirstInNumberOrder)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (9, 'Neun', 10)"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, UEBERKST) values (7200, 'Kreis C', 7100)"));
    client.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1, UEBERKTR) values ('A9', 'Neun', '100')"));
    client.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1, UEBERKTR) values ('A10', 'Zehn', '100')"));
    const auto tree = [this](const char* start, int level) {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral("select RKTNR, REBENE from BRQ_VAMO_KT_TREE(?, ?, 0)"),
                                                 {QString::fromLatin1(start), level}))
            out << r.at(0).toString().trimmed() + u'/' + r.at(1).toString();
        return out;
    };
    const QStringList centres = tree("K0", 0);
    ASSERT_GE(centres.size(), 3);
    EXPECT_EQ(centres.mid(0, 3), (QStringList{"K10/1", "K9/2", "K5000/2"}));
    for (const char* gone : {"K6000", "K7000", "K7100", "K7200"})
        EXPECT_FALSE(centres.join(u',').contains(QLatin1String(gone) + u'/')) << gone;
    QList<double> roots;
    for (const QString& row : centres)
        if (row.endsWith(QLatin1String("/1")))
            roots << row.mid(1, row.indexOf(u'/') - 1).toDouble();
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    const qsizetype k3000 = centres.indexOf(QStringLiteral("K3000/1"));
    ASSERT_GE(k3000, 0);
    EXPECT_EQ(centres.mid(k3000, 3), (QStringList{"K3000/1", "K3100/2", "K3200/2"}));
    // From a start on a cycle: its accounts below it once, the start itself not again; levels from the given one.
    EXPECT_EQ(tree("K7000", 0), (QStringList{"K7100/1", "K7200/2"}));
    EXPECT_EQ(tree("k7100", 5), (QStringList{"K7000/6", "K7200/6"}));
    const QStringList objects = tree("T", 0);
    const qsizetype t100 = objects.indexOf(QStringLiteral("T100/1"));
    ASSERT_GE(t100, 0);
    EXPECT_EQ(objects.mid(t100 + 1, 4), (QStringList{"T110/2", "T120/2", "TA10/2", "TA9/2"}));
}

TEST_F(AccountStructureForm, NamesAreReadForPaintedRowsOnly)
{
    TKKstStruktur& f = openStructure(140);
    f.grab(); // paints the rows in view
    const int painted = f.NameReads();
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, f.TA_Struktur->RecordCount());
    EXPECT_EQ(f.AccountNames(QStringLiteral("K5000")), (QStringList{"Fuenf", "Tausend", "Abt"}));
    EXPECT_EQ(f.AccountNames(QStringLiteral("T100")), (QStringList{"Standardprodukt", "", ""}));
    EXPECT_EQ(f.AccountNames(QStringLiteral("K9999")), (QStringList{"", "", ""})); // gone: empty
    const int reads = f.NameReads();
    f.AccountNames(QStringLiteral("K5000"));
    EXPECT_EQ(f.NameReads(), reads); // once per load
}

TEST_F(AccountStructureForm, AReportSetsTheAccountVariablesAndRemovesThem)
{
    TKKstStruktur& f = openStructure(600);
    ASSERT_TRUE(f.TA_Struktur->Locate(QStringLiteral("KTNR"), QStringLiteral("K5000")));
    QStringList varsSeen;
    f.Report(QStringLiteral("Kostenstellen &Liste"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("zqReporter4.dll"));
    EXPECT_EQ(commands.back().start, structureReportStart(QStringLiteral("Kostenstellen Liste")));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("ktnr")), QStringLiteral("K5000"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("Bezeich1")), QStringLiteral("Fuenf"));
    EXPECT_EQ(reportVar(commands.back().reportVars, QStringLiteral("Bezeich2")), QStringLiteral("Tausend"));
    EXPECT_EQ(reportVar(BasisDefs().List(QStringLiteral("ReportVar")), QStringLiteral("ktnr")), QString());
}

// The accounts of the tree in its order, and the parent of each by key.
struct TreeRows {
    QStringList keys;
    QHash<QString, QString> parentOf;
};

TreeRows treeRows(TMemTable& t)
{
    TreeRows out;
    QHash<int, QString> byNode;
    QHash<QString, QVariant> parent;
    t.SetTreeMode(false);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString k = t.FieldByName(QStringLiteral("KTNR")).AsString();
        out.keys << k;
        byNode.insert(t.FieldByName(QStringLiteral("NODE")).AsInteger(), k);
        parent.insert(k, t.FieldByName(QStringLiteral("PARENT")).Value());
    }
    t.SetTreeMode(true);
    for (auto it = parent.cbegin(); it != parent.cend(); ++it)
        out.parentOf.insert(it.key(), it.value().isNull() ? QString() : byNode.value(it.value().toInt()));
    return out;
}

void typeFilter(TKKstStruktur& f, const QString& words)
{
    QTest::mouseClick(f.ED_Filter, Qt::LeftButton);
    f.ED_Filter->setFocus();
    QTest::keyClick(f.ED_Filter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.ED_Filter, Qt::Key_Delete);
    QTest::keyClicks(f.ED_Filter, words);
    // Leaving the line applies the filter.
    QTest::mouseClick(f.GR_Auswahl->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    f.GR_Auswahl->setFocus();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST_F(AccountStructureForm, TheHiddenFilterLineNarrowsBothHalvesAndCtrlSChangesNothing)
{
    vamo::masterdata::test::AccountMenu menu;
    TreeRows byK3, by00, cleared;
    bool hidden = false;
    TDataSetState afterCtrlS = dsInactive;
    int rowsBefore = -1, rowsAfter = -1;
    ASSERT_TRUE(menu.choose(QStringLiteral("Kostenstellen Struktur"), QStringLiteral("TKKstStruktur"), [&](vamo::forms::TsForm& form) {
        auto* f = qobject_cast<TKKstStruktur*>(&form);
        ASSERT_NE(f, nullptr);
        QApplication::setActiveWindow(f);
        hidden = !f->PAN_Filter->isVisible();
        // Ctrl+S on the read-only tree saves nothing and asks nothing.
        rowsBefore = f->TA_Struktur->RecordCount();
        f->GR_Auswahl->setFocus();
        QTest::keyClick(f->GR_Auswahl, Qt::Key_S, Qt::ControlModifier);
        afterCtrlS = f->TA_Kst->State();
        rowsAfter = f->TA_Struktur->RecordCount();
        // The line shows when its panel is made visible.
        f->PAN_Filter->setVisible(true);
        typeFilter(*f, QStringLiteral("+k3"));
        byK3 = treeRows(*f->TA_Struktur);
        typeFilter(*f, QStringLiteral("00"));
        by00 = treeRows(*f->TA_Struktur);
        typeFilter(*f, QString());
        cleared = treeRows(*f->TA_Struktur);
    }));
    EXPECT_TRUE(menu.opened);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(afterCtrlS, dsBrowse);
    EXPECT_EQ(rowsAfter, rowsBefore);
    EXPECT_TRUE(messages.empty());
    // A word with "+" matches at the beginning, upper-cased; the tree keeps its nesting.
    EXPECT_EQ(byK3.keys, (QStringList{"K3000", "K3100", "K3200"}));
    EXPECT_EQ(byK3.parentOf.value("K3100"), QStringLiteral("K3000"));
    EXPECT_EQ(byK3.parentOf.value("K3200"), QStringLiteral("K3000"));
    // Any other word matches anywhere, in the cost centres and the cost objects the server's tree lists.
    QStringList sorted = by00.keys;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"K1000", "K2000", "K3000", "K3100", "K3200", "K4000", "K5000", "T100", "T200", "T300"}));
    EXPECT_TRUE(by00.keys.indexOf("K5000") < by00.keys.indexOf("T100"));
    EXPECT_EQ(by00.parentOf.value("K5000"), QString()); // its superior 10 is filtered out
    // An empty line shows the whole tree again, the unreached accounts included.
    EXPECT_EQ(cleared.keys.size(), rowsBefore);
}

} // namespace
