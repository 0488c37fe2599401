// The edit keys of the group lists and of the personnel list at "3 - Nur Lesen": Ctrl+V, Ctrl+X and Ctrl+Del in a
// cell, then Down to the next row, change nothing, neither on screen nor in the database (the table's edit is
// refused by the form's level, so the row never goes into edit and the move stores nothing).
#include "GroupClient.h"

#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/gruppen/TKGruppen.h"
#include "masterdata/personal/TKAdressentabelle.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace vamo::masterdata;

namespace {

struct CellKeyCase {
    const char* formClass;
    const char* keyField; // the row: key field and value
    int key;
    const char* field; // the cell's column
    Qt::Key pressed;   // with Ctrl
    const char* row;   // the statement that reads the row as stored
};

const CellKeyCase cellKeyCases[] = {
    {"TKAdressentabelle", "PERSONALNR", 2, "NAME1", Qt::Key_X,
     "select NAME1, ORT, AENDBED, AENDDATUM from PERSONAL where PERSONALNR = 2"},
    {"TKAdressentabelle", "PERSONALNR", 1, "ORT", Qt::Key_Delete,
     "select NAME1, ORT, AENDBED, AENDDATUM from PERSONAL where PERSONALNR = 1"},
    {"TKAdressentabelle", "PERSONALNR", 1, "NAME2", Qt::Key_V,
     "select NAME2, AENDBED, AENDDATUM from PERSONAL where PERSONALNR = 1"},
    {"TKKostenstellenGruppen", "GRUPPENNR", 1, "BEZEICHNUNG", Qt::Key_V,
     "select BEZEICHNUNG, AENDBED, AENDDATUM from K_GRUPPEN where SATZART = 'K' and GRUPPENNR = 1"},
    {"TKKostentraegerGruppen", "GRUPPENNR", 1, "BEZEICHNUNG", Qt::Key_X,
     "select BEZEICHNUNG, AENDBED, AENDDATUM from K_GRUPPEN where SATZART = 'T' and GRUPPENNR = 1"},
    {"TKKostenartenGruppen", "GRUPPENNR", 1, "BEZEICHNUNG", Qt::Key_Delete,
     "select BEZEICHNUNG, AENDBED, AENDDATUM from K_GRUPPEN where SATZART = 'A' and GRUPPENNR = 1"},
    {"TKLeistungsartenGruppen", "GRUPPENNR", 1, "BEZEICHNUNG", Qt::Key_V,
     "select BEZEICHNUNG, AENDBED, AENDDATUM from K_GRUPPEN where SATZART = 'L' and GRUPPENNR = 1"},
};

class ReadOnlyCellKeys : public vamo::masterdata::test::GroupClient {
protected:
    void SetUp() override
    {
        GroupClient::SetUp();
        for (const auto& [kind, name] : {std::pair{"T", "Träger"}, std::pair{"L", "Leistungen"}})
            client.exec(QStringLiteral("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values (?, 1, ?)"),
                        {QString::fromLatin1(kind), QString::fromUtf8(name)});
        for (const auto& [kind, name] : {std::pair{"T", "Zweite"}, std::pair{"L", "Zweite"}, std::pair{"A", "Zweite"}})
            client.exec(QStringLiteral("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values (?, 2, ?)"),
                        {QString::fromLatin1(kind), QString::fromUtf8(name)});
        BasisDefs().SetValue(QStringLiteral("BedName"), QStringLiteral("LESER"));
        level = 3;
    }
};

// The grid, table and bar of a list form.
struct ListParts {
    vamo::grid::TsGrid* grid = nullptr;
    TsTable* table = nullptr;
    vamo::grid::TsNavBar* bar = nullptr;
};

ListParts partsOf(vamo::forms::TsForm& f)
{
    if (auto* p = qobject_cast<TKAdressentabelle*>(&f))
        return {p->GR_Personal, p->TA_PERSONAL, p->pNavBar1};
    if (auto* g = qobject_cast<TKGruppen*>(&f))
        return {g->GR_Gruppen, g->TA_Gruppen, g->pNavBar1};
    return {};
}

TEST_F(ReadOnlyCellKeys, PasteCutAndDeleteInACellChangeNothingAtReadOnly)
{
    for (const CellKeyCase& c : cellKeyCases) {
        SCOPED_TRACE(testing::Message() << c.formClass << " " << c.field << " key " << c.pressed);
        const std::vector<QVariantList> before = client.rows(QString::fromLatin1(c.row));
        ASSERT_EQ(before.size(), 1);
        vamo::forms::TsForm* f = create(QString::fromLatin1(c.formClass));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->GetRecht(), 3);
        const ListParts p = partsOf(*f);
        ASSERT_TRUE(p.grid && p.table && p.table->Active());
        ASSERT_TRUE(p.table->Locate(QLatin1String(c.keyField), c.key));
        const QString shownBefore = p.table->FieldByName(QLatin1String(c.field)).AsString();
        QApplication::setActiveWindow(f);
        p.grid->setFocus();
        settle();
        for (int col = 0; col < p.grid->model()->columnCount(); ++col)
            if (const auto* column = p.grid->ShownColumn(col);
                column && column->FieldName.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
                p.grid->SetSelectedIndex(col);
        ASSERT_EQ(p.grid->SelectedField(), p.table->FindField(QLatin1String(c.field)));
        QApplication::clipboard()->setText(QStringLiteral("2"));
        QTest::keyClick(p.grid, c.pressed, Qt::ControlModifier);
        settle();
        // Nothing claims a change: the row is not in edit, the bar's save stays grey, the cell shows its value.
        EXPECT_EQ(p.table->State(), dsBrowse);
        EXPECT_FALSE(p.bar->ButtonEnabled(QStringLiteral("SAVE")));
        EXPECT_EQ(p.table->FieldByName(QLatin1String(c.field)).AsString(), shownBefore);
        QTest::keyClick(p.grid, Qt::Key_Down);
        settle();
        EXPECT_EQ(client.rows(QString::fromLatin1(c.row)), before);
        messages.clear();
        f->close();
        settle();
        EXPECT_TRUE(messages.empty());
        shown.reset();
    }
}

} // namespace
