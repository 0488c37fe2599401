// The copy of a master row and its dialog on the demo client: the left-out rule, the number typed or drawn, a
// taken number, the audit columns of the copy, record kinds, and a copy that fails as a whole.
#include "../kostenarten/CostTypeFixture.h"

#include "framework/controls/TsEdit.h"
#include "masterdata/copy/MasterCopy.h"
#include "masterdata/copy/TStammKopieren.h"
#include "tests/TestApplication.h"

using namespace vamo::masterdata;
using vamo::masterdata::test::MasterDataClient;

// Tests the copy of a single master row, first through its pure helpers, then through
// TStammKopieren and copyMasterRow. The MasterCopy fixture opens the dialog on KOART with source
// 4000, the left-out list and an edit mask. Each test reads the outcome from NewNumber,
// ModalResult, ReturnValue, the collected messages and the table itself. The W3 value of the KOART
// range row in BRQDEF, 8000 before any copy, shows whether a drawn number was kept.
TEST(MasterCopyRules, LeftOutIsAnyPartOfTheList)
{
    const QString list = QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM");
    // The check looks for the column as a case-insensitive piece of the list text, not as a whole
    // entry: BED is found in UEBBED, ANLBED is found nowhere, and an empty name is never left out.
    struct Case {
        const char* column;
        bool leftOut;
    } cases[] = {{"ANLAGE", true},  {"anzzusch", true}, {"UEBBED", true},     {"BED", true}, // part of UEBBED
                 {"ANLBED", false}, {"BEMERKUNG", false}, {"SELEKTION", false}, {"KOARTNR", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isLeftOut(QLatin1String(c.column), list), c.leftOut) << c.column;
    // A decimal comma becomes a point.
    EXPECT_EQ(numberText(QStringLiteral("4010,5")), QStringLiteral("4010.5"));
    // Pairs are split at ';' and each pair at its first '=', so the value of SA keeps its own
    // equals sign.
    const std::vector<RecordType> types = parseRecordTypes(QStringLiteral("KZVERRECH=Z;SA=a=b"));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].first, QStringLiteral("SA"));
    EXPECT_EQ(types[1].second.toString(), QStringLiteral("a=b"));
}

class MasterCopy : public MasterDataClient {
protected:
    TStammKopieren& dialog(const QString& number)
    {
        auto& d = show<TStammKopieren>(QStringLiteral("TStammKopieren"));
        d.TableName = QStringLiteral("KOART");
        d.KeyColumn = QStringLiteral("KOARTNR");
        d.CaptionWord = QStringLiteral("Kostenart");
        d.LeftOut = QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM");
        d.SourceNumber = QStringLiteral("4000");
        d.ED_Nr->SetEditMask(QStringLiteral("N7.2"));
        d.ED_Nr->SetText(number);
        return d;
    }
    // Counts all cost types, to show that a refused copy adds no row.
    int koartRows() { return client.value(QStringLiteral("select count(*) from KOART")).toInt(); }
};

// An empty number draws 8001; copied columns follow the source, left-out ones stay empty, and the
// audit columns carry the copier and today's date.
TEST_F(MasterCopy, EmptyNumberCopiesUnderTheNextNumberWithTheCopiersStamps)
{
    // Fills left-out columns and old audit values on the source, so the copy shows which of them
    // it drops or replaces.
    client.exec(QStringLiteral("update KOART set ANLAGE = 'Dok', ANZZUSCH = 3, UEBBED = 'FIBU', BEZEICH2 = 'Zeitlohn', "
                               "SELEKTION = 'A', ANLBED = 'ALT', AENDBED = 'ALT', ANLDATUM = '01.01.2020' where KOARTNR = 4000"));
    // The copier's name, expected later in ANLBED and AENDBED of the new row.
    BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("KOPIE"));
    TStammKopieren& d = dialog(QString());
    EXPECT_TRUE(d.BT_OKClick());
    EXPECT_EQ(d.NewNumber, QStringLiteral("8001"));
    EXPECT_EQ(d.ModalResult(), 1);
    EXPECT_EQ(d.ReturnValue, QStringLiteral("ModalResult=True\r\nKOARTNR=8001"));
    const auto row = client.rows(QStringLiteral("select BEZEICH1, BEZEICH2, SELEKTION, KZKOSTAUFT, ANLAGE, ANZZUSCH, UEBBED, "
                                                "ANLBED, AENDBED, extract(year from ANLDATUM) from KOART where KOARTNR = 8001"));
    ASSERT_EQ(row.size(), 1u);
    const QVariantList& r = row[0];
    EXPECT_EQ(r[0].toString(), QStringLiteral("Löhne"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("Zeitlohn"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("A"));
    // KZKOSTAUFT comes unchanged from the source row.
    EXPECT_EQ(r[3].toString(), QStringLiteral("4"));
    EXPECT_TRUE(r[4].isNull() || r[4].toString().isEmpty());
    // ANZZUSCH was 3 on the source and is 0 on the copy.
    EXPECT_EQ(r[5].toInt(), 0);
    EXPECT_TRUE(r[6].isNull() || r[6].toString().isEmpty());
    EXPECT_EQ(r[7].toString(), QStringLiteral("KOPIE"));
    EXPECT_EQ(r[8].toString(), QStringLiteral("KOPIE"));
    // The source's ANLDATUM was in 2020; the copy is stamped with today.
    EXPECT_EQ(r[9].toInt(), QDate::currentDate().year());
    // The range row moves on to the drawn number.
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'KOART'")).toString(),
              QStringLiteral("8001"));
}

// A typed comma number is stored as 4010.5; a number that already exists stops the copy with a
// message while the dialog stays open.
TEST_F(MasterCopy, TypedNumberWithADecimalCommaAndATakenNumber)
{
    TStammKopieren& d = dialog(QStringLiteral("4010,5"));
    EXPECT_TRUE(d.BT_OKClick());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KOART where KOARTNR = 4010.5")).toInt(), 1);

    const int before = koartRows();
    TStammKopieren& again = dialog(QStringLiteral("4100"));
    messages.clear();
    // 4100 is already a cost type, so OK refuses.
    EXPECT_FALSE(again.BT_OKClick());
    EXPECT_EQ(again.ModalResult(), 0); // the dialog stays open
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Kostenart schon vorhanden!"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("KOPIEREN"));
    EXPECT_EQ(koartRows(), before);
}

TEST_F(MasterCopy, ANumberTakenAfterTheCheckIsReportedNotCopied)
{
    // The check of the dialog found nothing; another operator takes the number before the insert.
    MasterCopyRequest r;
    r.table = QStringLiteral("KOART");
    r.keyColumn = QStringLiteral("KOARTNR");
    r.sourceNumber = QStringLiteral("4000");
    // numberExists finds nothing yet, just as the dialog's check would.
    EXPECT_FALSE(numberExists(client.db(), r, QStringLiteral("4711")));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Fremd')"));
    QString number = QStringLiteral("4711");
    // copyMasterRow checks again when it inserts and reports NumberTaken.
    EXPECT_EQ(copyMasterRow(client.db(), r, number), CopyOutcome::NumberTaken);
    // The other operator's row keeps its name.
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICH1 from KOART where KOARTNR = 4711")).toString(), QStringLiteral("Fremd"));
}

// Record-kind columns such as KZVERRECH pick the source row and go into the copy.
TEST_F(MasterCopy, RecordKindsComeWithTheCopy)
{
    MasterCopyRequest r;
    r.table = QStringLiteral("K_VERRECH");
    r.keyColumn = QStringLiteral("verrechnr");
    // The key column itself is left out, so the new number takes its place.
    r.leftOut = QStringLiteral("verrechnr");
    r.sourceNumber = QStringLiteral("1");
    r.recordTypes = {{QStringLiteral("KZVERRECH"), QStringLiteral("Z")}};
    QString number;
    ASSERT_EQ(copyMasterRow(client.db(), r, number), CopyOutcome::Copied);
    // An empty number draws the next one, 2, and hands it back through the reference.
    EXPECT_EQ(number, QStringLiteral("2"));
    EXPECT_EQ(client.value(QStringLiteral("select BEZEICH from K_VERRECH where KZVERRECH = 'Z' and VERRECHNR = 2")).toString(),
              QStringLiteral("Gemeinkostenzuschlag Fertigung"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRECH where KZVERRECH = 'Z' and VERRECHNR = 2")).toInt(), 1);
    // Unknown names never reach a statement.
    r.recordTypes = {{QStringLiteral("KZVERRECH = KZVERRECH or 1"), QStringLiteral("Z")}};
    number.clear();
    // copyMasterRow throws here rather than returning an outcome.
    EXPECT_ANY_THROW(copyMasterRow(client.db(), r, number));
}

// A failure after the insert rolls the copy back and leaves the range's last number at 8000.
TEST_F(MasterCopy, AFailingPostLeavesNoRow)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("update KOART set BEZEICH2 = 'FEHLER' where KOARTNR = 4000"));
    client.db().ExecuteImmediate(QStringLiteral("create exception E_COPY_TEST 'Kopie abgelehnt'"));
    // The copied row carries BEZEICH2 FEHLER, so the update the copy makes to it is rejected.
    client.db().ExecuteImmediate(QStringLiteral("create trigger T_COPY_TEST for KOART before update as begin "
                                                "if (new.BEZEICH2 = 'FEHLER') then exception E_COPY_TEST; end"));
    const int before = koartRows();
    TStammKopieren& d = dialog(QString());
    messages.clear();
    EXPECT_FALSE(d.BT_OKClick());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Neuer Datensatz konnte nicht angelgt werden!"))) << messages[0].text.toStdString();
    EXPECT_EQ(koartRows(), before);
    // The drawn 8001 was not kept.
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'KOART'")).toString(),
              QStringLiteral("8000"));
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Enter asks KSTMCPY_106 first: No copies nothing, and Yes copies.
TEST_F(MasterCopy, EnterAsksBeforeCopying)
{
    TStammKopieren& d = dialog(QStringLiteral("4020"));
    answer = mrNo;
    d.ED_NrEnter();
    EXPECT_EQ(messages.back().key, QStringLiteral("KSTMCPY_106"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KOART where KOARTNR = 4020")).toInt(), 0);
    answer = mrYes;
    d.ED_NrEnter();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KOART where KOARTNR = 4020")).toInt(), 1);
}
