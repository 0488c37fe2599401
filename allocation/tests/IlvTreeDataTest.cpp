// The tree tables of the allocation form as data, on a client database with calculations.
#include "allocation/ilv/IlvTreeData.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

using namespace vamo::allocation;

namespace {

// The database holds one calculation and two assignment rows. Row 10 distributes through
// distribution 11 (kzverteil F). Row 11 allocates by activity quantities (kzverteil T, activity
// 2).
struct IlvTreeDataTest : ::testing::Test {
    vamo::test::ClientDb client;
    TBasisDefs defs;
    std::unique_ptr<vamo::datamodule::TDM_Vamo> dm;
    // Declared after dm, so it is destroyed before the data module it is built from.
    std::unique_ptr<IlvDbServices> services;
    // ver receives the full tree including detail rows; ilv receives the run selection, with the
    // detail rows folded into the row before them.
    TMemTable ver, ilv;

    void SetUp() override
    {
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Muster')"));
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, verteilnr) "
                                   "values ('V', 1, 'Energie', 'F', 11)"));
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, refleistnr) "
                                   "values ('U', 1, 'Stunden', 'T', '2')"));
        client.exec(QStringLiteral("insert into koart (koartnr, bezeich1) values (4100, 'Energie')"));
        // posnr takes count+1 at each insert, so K300 gets posnr 1 and K400 gets posnr 2.
        for (const char* ktnr : {"K300", "K400"})
            client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) "
                                       "values (11, (select count(*) + 1 from k_verteil), ?, 1, 1)"),
                        {QString::fromLatin1(ktnr)});
        client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                                   "values (1, 10, 'V', 1, 'K100', 4100)"));
        client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                                   "values (1, 11, 'U', 1, 'K200', 4100)"));
        // An activity quantity from K200, activity 2, to the receiver K300 in 202501; this is the
        // one child that UK1Z11 gets.
        client.exec(QStringLiteral("insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, istmenge, "
                                   "planmenge) values ('L', 'K200', 2, 'K300', 202501, 0, 40, 45)"));
        dm = std::make_unique<vamo::datamodule::TDM_Vamo>(defs, &client.db());
        services = std::make_unique<IlvDbServices>(*dm);
    }
};

// Reads the owner column through readIlvRows, which reads every record, including those under
// collapsed nodes.
QStringList owners(TMemTable& t)
{
    QStringList out;
    for (const IlvRow& r : readIlvRows(t))
        out << r.owner;
    return out;
}

TEST_F(IlvTreeDataTest, LoadsTheTreeAndFoldsTheRunSelection)
{
    IlvTreeData data(*services, ver, ilv);
    data.load(202501, 202512, QStringLiteral("TEST"));
    // ver keeps the detail rows VK1Z10I and UK1Z11I. ilv drops them, so its index 5 is VK1Z10,
    // which carries the folded text.
    EXPECT_EQ("C1|AK1|ZK1|RK1|VK1|VK1Z10|VK1Z10I|UK1|UK1Z11|UK1Z11I", owners(ver).join(QLatin1Char('|')).toStdString());
    EXPECT_EQ("C1|AK1|ZK1|RK1|VK1|VK1Z10|UK1|UK1Z11", owners(ilv).join(QLatin1Char('|')).toStdString());
    EXPECT_EQ("4100 Energie", readIlvRows(ilv)[5].bezeichner.toStdString());
    EXPECT_TRUE(ver.TreeMode());
    EXPECT_TRUE(ilv.TreeMode());
}

TEST_F(IlvTreeDataTest, ChildrenLoadOnceAndTRowsTakeTheActivityQuantities)
{
    IlvTreeData data(*services, ver, ilv);
    data.load(202501, 202512, QStringLiteral("TEST"));
    // The first call for an owner loads its children and returns true. A second call for the same
    // owner returns false, as does an owner that is not in the tree.
    EXPECT_TRUE(data.loadChildren(QStringLiteral("VK1Z10"), 202501, 202512, QStringLiteral("TEST")));
    EXPECT_FALSE(data.loadChildren(QStringLiteral("VK1Z10"), 202501, 202512, QStringLiteral("TEST")));
    EXPECT_TRUE(data.loadChildren(QStringLiteral("UK1Z11"), 202501, 202512, QStringLiteral("TEST")));
    const auto rows = readIlvRows(ver);
    QStringList children;
    for (const IlvRow& r : rows)
        if (r.ebene == 4 && r.detailInfo != QLatin1String("1"))
            children << r.parent + QLatin1Char(':') + r.funktion;
    EXPECT_EQ("VK1Z10:Kst. 300|VK1Z10:Kst. 400|UK1Z11:Kst. 300", children.join(QLatin1Char('|')).toStdString());
    EXPECT_FALSE(data.loadChildren(QStringLiteral("nobody"), 202501, 202512, QStringLiteral("TEST")));
}

} // namespace
