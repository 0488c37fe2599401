// The cost-type form shows the texts of its codes: the combos of the master page show their whole item without
// being opened, and the list column "Kontenart" the kind's name instead of its number.
#include "CostTypeFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "masterdata/kostenarten/TKKostenarten.h"

#include <QAbstractItemModel>

using namespace vamo::masterdata;

namespace {

class CostTypeTexts : public vamo::masterdata::test::MasterDataClient {};

TEST_F(CostTypeTexts, CombosAndTheListShowTheTextsOfTheCodes)
{
    auto& f = show<TKKostenarten>(QStringLiteral("TKKostenarten"));
    // The list: the column of KONTENART shows the names.
    QAbstractItemModel* model = f.GR_Auswahl->model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().contains(QStringLiteral("Kontenart")))
            column = c;
    ASSERT_GE(column, 0);
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown << model->index(r, column).data().toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1-Primärkosten"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("3-Abgrenzung"))) << shown.join(u'|').toStdString();
    for (const QString& s : shown)
        EXPECT_GT(s.size(), 1) << shown.join(u'|').toStdString();

    // The master page: every combo shows the whole item of the stored code.
    struct Case {
        double koartnr;
        TsEdit* combo;
        const char* text;
    } cases[] = {{4110.5, f.ED_Kontenart, "1-Primärkosten"}, {4900, f.ED_Kontenart, "3-Abgrenzung"},
                 {4110.5, f.ED_KZGEZUORD, "G-Gemeinkosten"}, {4110.5, f.ED_KzKostauft, "3-fix"},
                 {4400, f.ED_KzKostauft, "2-nach Variator"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(f.TA_Koart->Locate(QStringLiteral("KOARTNR"), c.koartnr));
        f.ShowTab(1);
        EXPECT_FALSE(c.combo->DroppedDown());
        EXPECT_EQ(c.combo->text(), QString::fromUtf8(c.text)) << c.combo->objectName().toStdString() << " " << c.koartnr;
    }
}

} // namespace
