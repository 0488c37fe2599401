// The import-table step, the cost-centre managers, the plan split of the cost types and the re-run ledger.
#include "converter/data/TDataModule1.h"
#include "converter/steps/CostCentreManagerConversion.h"
#include "converter/steps/ImportTableConversion.h"
#include "converter/steps/RerunLedger.h"
#include "converter/tests/steps/StepFixture.h"
#include "framework/core/Errors.h"

#include <gtest/gtest.h>

using namespace vamo::converter;

namespace {

// Renders each K_IMPORT row as SATZART|IMPORTNR|BEZEICHUNG|TABELLE|IMPORTDATEI in key order. Only
// TABELLE is trimmed, so the padded ten-character names of old definitions stay visible. A NULL
// file becomes an empty last field.
QStringList importRows(test::StepFixture& f)
{
    QStringList list;
    for (const auto& r : f.rows("select SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTDATEI from K_IMPORT "
                                "order by SATZART, IMPORTNR"))
        list << QStringLiteral("%1|%2|%3|%4|%5").arg(r[0].toString(), r[1].toString(), r[2].toString(),
                                                      r[3].toString().trimmed(), r[4].toString());
    return list;
}

} // namespace

// Old definitions from the basis ini meet two rows already present and two fixed definitions. The
// ini's K 3 replaces the existing Alt row under that key, K 21 with a blank name gets the default
// name, and identgrid gives I 4 on K_IDENTBUCH. The S row is left alone. Of the fixed ones, K 22
// is added and the one that also wants K 21 is skipped, so four rows are converted.
TEST(stepsImportTables, DefinitionsOfBasisIniAndTheFixedOnes)
{
    test::StepFixture f;
    vamo::test::writeBasisIni(f.folder(), {QStringLiteral("dialoggrid.0=03 Lohn5     /import/lohn.dat"),
                                           QStringLiteral("dialoggrid.1=21           /import/rechnung.std"),
                                           QStringLiteral("identgrid.0=04 Zeiten")});
    f.exec("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE) values ('S', 1, 'Stamm', 'KST')");
    f.exec("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE) values ('K', 3, 'Alt', 'K_BUCH')");
    // invoicePostingsFound asks for the fixed Lomira definition on K 21, and externalPostingsFound
    // for Extern on K 22.
    f.c.values.invoicePostingsFound = true;
    f.c.values.externalPostingsFound = true;
    ASSERT_TRUE(f.step([&] { return ImportImportTables(f.c, f.folder()); }));
    EXPECT_EQ(importRows(f), (QStringList{"I|4|Zeiten|K_IDENTBUCH|", "K|3|Lohn5     |K_BUCH|/import/lohn.dat",
                                          "K|21|Alte Importbuchungen Vers. 2.x|K_BUCH|/import/rechnung.std",
                                          "K|22|BRQLine-Extern|K_BUCH|", "S|1|Stamm|KST|"}));
    // The fixed definition on the key of an old one is skipped with a line.
    EXPECT_TRUE(f.protocol.contains(
        QStringLiteral("Importdefinition K 21 \"BRQLine-Lomira\" nicht übernommen: Nummer schon vergeben")));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("4 importiert"));
    // Converted rows carry KONV in AENDBED.
    EXPECT_EQ(f.value("select trim(AENDBED) from K_IMPORT where SATZART = 'I'").toString(), QStringLiteral("KONV"));

    // A second run gives the same rows.
    ASSERT_TRUE(f.step([&] { return ImportImportTables(f.c, f.folder()); }));
    // Still five rows: the first run's rows are found again rather than added.
    EXPECT_EQ(importRows(f).size(), 5);
}

TEST(stepsImportTables, WithoutBasisIniOnlyTheFixedDefinitions)
{
    test::StepFixture f;
    f.c.values.invoiceIdentPostingsFound = true;
    ASSERT_TRUE(f.step([&] { return ImportImportTables(f.c, f.folder()); }));
    EXPECT_EQ(importRows(f), QStringList{"I|21|BRQLine-Lomira|K_IDENTBUCH|"});
    EXPECT_EQ(f.protocol, QStringList{"1 importiert"});
}

// Manager names of cost centres become persons. Names equal after trimming share one person, and
// an empty name gets none. New numbers follow the highest existing PERSONALNR, 7.
TEST(stepsManagers, ManagersBecomePersons)
{
    test::StepFixture f;
    for (int p = 1; p <= 7; ++p)
        f.exec("insert into PERSONAL (PERSONALNR, NAME1) values (?, ?)", {p, QStringLiteral("Person %1").arg(p)});
    // Three spellings of Meier that differ only in spaces, plus a second plain one, all link to
    // person 8.
    const QStringList managers = {"Meier", "Meier   ", " Meier", "Schulz", "", "Meier"};
    for (int i = 0; i < managers.size(); ++i)
        f.exec("insert into KST (KSTNR, BEZEICH1, KSTLEITER) values (?, 'Kst', ?)", {1000 + i, managers[i]});
    ASSERT_TRUE(f.step([&] { return ConvertCostCentreManagers(f.c); }));
    const auto persons = f.rows("select PERSONALNR, NAME1, AENDBED from PERSONAL where PERSONALNR > 7 order by 1");
    // Two persons, Meier and Schulz, not one per cost centre.
    ASSERT_EQ(persons.size(), 2u);
    EXPECT_EQ(persons[0][0].toInt(), 8);
    EXPECT_EQ(persons[0][1].toString().trimmed(), QStringLiteral("Meier"));
    EXPECT_EQ(persons[0][2].toString().trimmed(), QStringLiteral("KONV"));
    EXPECT_EQ(persons[1][1].toString().trimmed(), QStringLiteral("Schulz"));
    QStringList links;
    // Every KSTLEITER is emptied. coalesce turns the missing link of the empty name into 0.
    for (const auto& r : f.rows("select KSTNR, coalesce(PERSONALNR, 0), KSTLEITER from KST order by KSTNR")) {
        links << r[1].toString();
        EXPECT_EQ(r[2].toString().trimmed(), QString());
    }
    EXPECT_EQ(links, (QStringList{"8", "8", "8", "9", "0", "8"}));
}

// A cost type with KZKOSTAUFT 2, VARIATOR 6 and KZFIXVAR V comes out as 3, 0 and F.
TEST(stepsManagers, CostTypesBecomeFixedUnlessPlannedFlexibly)
{
    test::StepFixture f;
    f.exec("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR, KZFIXVAR) values (4000, 'Löhne', '2', 6, 'V')");
    ASSERT_TRUE(f.step([&] { return ResetCostTypePlanning(f.c); }));
    const auto row = f.rows("select KZKOSTAUFT, VARIATOR, KZFIXVAR from KOART");
    EXPECT_EQ(row.at(0)[0].toString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(row.at(0)[1].toDouble(), 0);
    EXPECT_EQ(row.at(0)[2].toString(), QStringLiteral("F"));
}

// Blocks are kept per table and per year: ledger (1997) and other (1996) record on the same table
// without seeing each other's blocks.
TEST(stepsRerunLedger, BlocksAreRecordedDeletedAndForgotten)
{
    test::StepFixture f;
    for (int p = 1; p <= 10; ++p)
        f.exec("insert into PERSONAL (PERSONALNR, NAME1) values (?, 'x')", {p});
    f.db.dm.BeginStep();
    RerunLedger ledger(f.c, 1997), other(f.c, 1996);
    // Ranges are inclusive: 3 to 5 and 9 to 9 cover four persons.
    ledger.Record("K_BUCH", {"PERSONALNR", 3, 5});
    ledger.Record("K_BUCH", {"PERSONALNR", 9, 9});
    other.Record("K_BUCH", {"PERSONALNR", 1, 1});
    EXPECT_EQ(ledger.Blocks("K_BUCH"), (std::vector<LedgerBlock>{{"PERSONALNR", 3, 5}, {"PERSONALNR", 9, 9}}));
    // Deletes the PERSONAL rows whose PERSONALNR lies in a block recorded under that key: 3, 4, 5
    // and 9.
    EXPECT_EQ(ledger.DeleteRecorded("K_BUCH", "PERSONALNR", "PERSONAL", "PERSONALNR"), 4);
    // No block was recorded under ANDERE, so nothing is deleted.
    EXPECT_EQ(ledger.DeleteRecorded("K_BUCH", "ANDERE", "PERSONAL", "PERSONALNR"), 0);
    // A table argument holding more than a plain name throws EVamo.
    EXPECT_THROW(ledger.DeleteRecorded("K_BUCH", "PERSONALNR", "PERSONAL; drop table KST", "PERSONALNR"), EVamo);
    // Forget drops only this year's blocks of the table; the 1996 block stays.
    ledger.Forget("K_BUCH");
    EXPECT_TRUE(ledger.Blocks("K_BUCH").empty());
    EXPECT_EQ(other.Blocks("K_BUCH").size(), 1u);
    // After EndStep(true) the four deletions remain, leaving 6 of the 10 persons.
    f.db.dm.EndStep(true);
    EXPECT_EQ(f.value("select count(*) from PERSONAL").toInt(), 6);
}
