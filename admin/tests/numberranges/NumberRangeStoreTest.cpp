// Saving the number ranges and reorganising their additional fields on a client database of the shipped structure.
#include "admin/numberranges/NumberRangeStore.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/Errors.h"
#include "framework/table/WriteSql.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

namespace vamo::numberranges {
namespace {

class NummernkreiseStore : public ::testing::Test {
protected:
    // Two ranges, KST with empty sub-indexes and BELEG/V/RE, plus one EML mail template keyed to
    // BELEG/V/RE with a single address.
    void SetUp() override
    {
        addRange("KST", "", "", "Kostenstellen", "5");
        addRange("BELEG", "V", "RE", "Rechnung", "100");
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, M1) values ('EML', 'BELEG', 'V', 'RE', 'AN=a@x.de')"));
    }

    // Adds a TI row with W1 1, W2 9999 and W4 1; only W3, the number later tests change as
    // "drawn", varies between ranges.
    void addRange(const char* ind1, const char* ind2, const char* ind3, const char* f1, const char* w3)
    {
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, W1, W2, W3, W4) "
                                   "values ('TI', ?, ?, ?, ?, '1', '9999', ?, '1')"),
                    {QString::fromLatin1(ind1), QString::fromLatin1(ind2), QString::fromLatin1(ind3), QString::fromUtf8(f1),
                     QString::fromLatin1(w3)});
    }

    // The rows of a kind as "IND1/IND2/IND3 F1 W3".
    QStringList rows(const char* satzart)
    {
        QStringList out;
        // The fixed order makes the result comparable with literal lists; empty IND2 and IND3 show
        // as "KST//".
        for (const QVariantList& r : client.rows(QStringLiteral("select IND1, IND2, IND3, F1, W3 from BRQDEF where SATZART = ? "
                                                                "order by IND1, IND2, IND3"),
                                                 {QString::fromLatin1(satzart)}))
            out << QStringLiteral("%1/%2/%3 %4 %5").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString());
        return out;
    }

    // Returns a reference so the caller edits the row inside the vector, and throws if the range
    // is missing so a test cannot go on without it.
    RangeRow& find(std::vector<RangeRow>& ranges, const char* ind1)
    {
        for (RangeRow& r : ranges)
            if (r.value(QStringLiteral("IND1")).toString() == QLatin1String(ind1))
                return r;
        throw std::runtime_error("range missing");
    }

    QString domainOf(const char* table, const char* field)
    {
        // Firebird stores system names as padded CHAR, so the domain name is trimmed before
        // comparing.
        return client.value(QStringLiteral("select RDB$FIELD_SOURCE from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ? "
                                           "and RDB$FIELD_NAME = ?"),
                            {QString::fromLatin1(table), QString::fromLatin1(field)})
            .toString()
            .trimmed();
    }

    test::ClientDb client;
};

TEST_F(NummernkreiseStore, ARemovedRangeLosesItsRangeAndTemplateRows)
{
    const std::vector<RangeRow> loaded = loadRanges(client.db());
    const std::vector<EmailTemplate> templates = loadTemplates(client.db());
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].an, QStringLiteral("a@x.de"));
    std::vector<RangeRow> working = loaded;
    working.erase(std::remove_if(working.begin(), working.end(),
                                 [](const RangeRow& r) { return r.value(QStringLiteral("IND1")) == QStringLiteral("BELEG"); }),
                  working.end());
    // saveRanges gets the ranges as loaded and as edited, the templates as loaded and as changed,
    // and the user name; BELEG appears only in the loaded list, so it is deleted.
    saveRanges(client.db(), loaded, working, templates, {}, QStringLiteral("MAI"));
    EXPECT_EQ(rows("TI"), (QStringList{"KST// Kostenstellen 5"}));
    // The EML row keyed to BELEG goes with its range, although no changed templates were passed.
    EXPECT_TRUE(rows("EML").isEmpty());
}

TEST_F(NummernkreiseStore, ANumberDrawnByAnotherConnectionMeanwhileSurvivesTheSave)
{
    const std::vector<RangeRow> loaded = loadRanges(client.db());
    std::vector<RangeRow> working = loaded;
    find(working, "KST").insert(QStringLiteral("F1"), QStringLiteral("Kostenstellen neu"));
    // Another desktop draws the next cost-centre number while the form is open.
    const auto other = client.connect();
    // A second connection moves the current number from 5 to 6 after the form loaded 5.
    other->SelectRow(QStringLiteral("update BRQDEF set W3 = '6' where SATZART = 'TI' and IND1 = 'KST'"));
    saveRanges(client.db(), loaded, working, loadTemplates(client.db()), loadTemplates(client.db()), QStringLiteral("MAI"));
    // The edited description is written but W3 stays at 6, so the save does not write back the
    // loaded current number.
    EXPECT_EQ(rows("TI"), (QStringList{"BELEG/V/RE Rechnung 100", "KST// Kostenstellen neu 6"}));
    // AENDBED takes the user name passed to saveRanges.
    EXPECT_EQ(client.value(QStringLiteral("select AENDBED from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")).toString(),
              QStringLiteral("MAI"));
}

TEST_F(NummernkreiseStore, NewRangesAndChangedTemplatesAreWrittenTogether)
{
    const std::vector<RangeRow> loaded = loadRanges(client.db());
    const std::vector<EmailTemplate> templates = loadTemplates(client.db());
    std::vector<RangeRow> working = loaded;
    RangeRow fresh = newRange();
    fresh.insert(QStringLiteral("IND1"), QStringLiteral("KTR"));
    fresh.insert(QStringLiteral("F1"), QStringLiteral("Kostenträger"));
    working.push_back(fresh);
    std::vector<EmailTemplate> changed = templates;
    changed[0].betreff = QStringLiteral("Ihre Rechnung");
    saveRanges(client.db(), loaded, working, templates, changed, QStringLiteral("MAI"));
    // A range from newRange starts at current number 1, as the KTR row shows.
    EXPECT_EQ(rows("TI"), (QStringList{"BELEG/V/RE Rechnung 100", "KST// Kostenstellen 5", "KTR// Kostenträger 1"}));
    EXPECT_EQ(loadTemplates(client.db())[0].betreff, QStringLiteral("Ihre Rechnung"));
    // Changing the subject leaves the template's address as it was.
    EXPECT_EQ(loadTemplates(client.db())[0].an, QStringLiteral("a@x.de"));
}

TEST_F(NummernkreiseStore, AFailingStatementLeavesEveryRowAsItWas)
{
    const std::vector<RangeRow> loaded = loadRanges(client.db());
    const QStringList before = rows("TI");
    std::vector<RangeRow> working;
    // The const_cast only lets find search the loaded list; the KST row is copied before it is
    // edited.
    RangeRow kst = find(const_cast<std::vector<RangeRow>&>(loaded), "KST");
    kst.insert(QStringLiteral("F1"), QStringLiteral("geändert"));
    working.push_back(kst); // BELEG V RE removed
    RangeRow fresh = newRange();
    fresh.insert(QStringLiteral("IND1"), QStringLiteral("KTR"));
    working.push_back(fresh);
    // Another desktop created the same range meanwhile: the insert fails.
    client.connect()->SelectRow(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1) values ('TI', 'KTR', '', '', 'x')"));
    EXPECT_THROW(saveRanges(client.db(), loaded, working, loadTemplates(client.db()), {}, QStringLiteral("MAI")), EVamo);
    // Nothing of the save remains: BELEG is not deleted and KST keeps its description. The only
    // new row is the one the other connection inserted, whose empty W3 shows as the trailing
    // space.
    EXPECT_EQ(rows("TI"), before + QStringList{"KTR// x "});
    // The BELEG template also survives, so the template delete was undone together with the range
    // changes.
    EXPECT_EQ(rows("EML").size(), 1);
}

// Another administrator deleted a range while it was edited here: the save says so and writes nothing.
TEST_F(NummernkreiseStore, AnEditToARangeDeletedMeanwhileIsReported)
{
    const std::vector<RangeRow> loaded = loadRanges(client.db());
    std::vector<RangeRow> working = loaded;
    find(working, "KST").insert(QStringLiteral("F1"), QStringLiteral("Kostenstellen neu"));
    find(working, "BELEG").insert(QStringLiteral("F1"), QStringLiteral("Rechnung neu"));
    // KST is deleted by another connection after loading but before the save.
    client.connect()->SelectRow(QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'KST'"));
    try {
        saveRanges(client.db(), loaded, working, loadTemplates(client.db()), {}, QStringLiteral("MAI"));
        FAIL() << "the lost edit was not reported";
    } catch (const table::ERowNotFound& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Kein Ändern möglich"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("KST"))) << e.text().toStdString();
    }
    // The BELEG edit is not written either: the stored description is still "Rechnung".
    EXPECT_EQ(rows("TI"), (QStringList{"BELEG/V/RE Rechnung 100"}));
}

TEST_F(NummernkreiseStore, FieldsAreAddedWithTheirDomainAndHostileOrShippedNamesAlterNothing)
{
    std::vector<RangeRow> ranges = loadRanges(client.db());
    // The definition lives in M1 of the range row; here it adds ZUSATZ1, touches the shipped
    // BEZEICH1, and carries a name with a space and comma, the keyword WHERE and a NOT NULL type.
    find(ranges, "KST").insert(QStringLiteral("M1"),
                               QStringLiteral("ZUSATZ1=\"Zusatz\",BRQ_CHAR20,20,,EDIT,\r\n"
                                              "BEZEICH1=\"Bezeichnung\",BRQ_CHAR100,100,,EDIT,\r\n"
                                              "X BRQ_CHAR1, Y=\"x\",BRQ_CHAR1,1,,EDIT,\r\n"
                                              "WHERE=\"x\",BRQ_CHAR1,1,,EDIT,\r\n"
                                              "ZUSATZ2=\"x\",BRQ_CHAR1 NOT NULL,1,,EDIT,"));
    RangeRow hostile = newRange();
    // A range whose IND1 is not a plain table name; its field must be refused under that table
    // name.
    hostile.insert(QStringLiteral("IND1"), QStringLiteral("KST ADD X BRQ_CHAR1"));
    hostile.insert(QStringLiteral("M1"), QStringLiteral("ZUSATZ3=\"x\",BRQ_CHAR1,1,,EDIT,"));
    ranges.push_back(hostile);
    const int columnsBefore = client.value(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'KST'")).toInt();
    QStringList failures;
    // The callback receives table, field and reason for each refused field; the test records
    // "table.field" in the order reported.
    reorganizeFields(client.db(), ranges, metadaten::metaDatenFolder(),
                     [&failures](const QString& table, const QString& field, const QString&) { failures << table + u'.' + field; });
    EXPECT_EQ(domainOf("KST", "ZUSATZ1"), QStringLiteral("BRQ_CHAR20"));
    // BEZEICH1 keeps its shipped domain BRQ_CHAR30 although the definition asked for BRQ_CHAR100.
    EXPECT_EQ(domainOf("KST", "BEZEICH1"), QStringLiteral("BRQ_CHAR30"));
    // Only ZUSATZ1 is added: the table gains exactly one column.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'KST'")).toInt(),
              columnsBefore + 1);
    EXPECT_EQ(failures, (QStringList{"KST.BEZEICH1", "KST.X BRQ_CHAR1, Y", "KST.WHERE", "KST.ZUSATZ2",
                                     "KST ADD X BRQ_CHAR1.ZUSATZ3"}));
    // A second run changes an added field's type in place.
    find(ranges, "KST").insert(QStringLiteral("M1"), QStringLiteral("ZUSATZ1=\"Zusatz\",BRQ_CHAR40,40,,EDIT,"));
    failures.clear();
    // Only the KST range is passed, so the refused hostile range is not tried again.
    reorganizeFields(client.db(), {find(ranges, "KST")}, metadaten::metaDatenFolder(),
                     [&failures](const QString& table, const QString& field, const QString&) { failures << table + u'.' + field; });
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(domainOf("KST", "ZUSATZ1"), QStringLiteral("BRQ_CHAR40"));
}

} // namespace
} // namespace vamo::numberranges
