/*
 * Checks the number-range rules as plain functions on hand-built values, with no database: which
 * customer and supplier ranges the company bounds allow, how an additional field is normalised or
 * refused, how field definitions turn into text and back, which ALTER TABLE steps a definition may
 * yield, and how attachment paths and e-mail template lines are stored. Most tests run a table of
 * cases in a loop and tag each failure with that case's inputs. The step-planning test describes
 * the table through a TableFacts value, so a refusal there depends only on the definition text and
 * the listed columns.
 */
#include "admin/numberranges/AdditionalFields.h"
#include "admin/numberranges/Attachments.h"
#include "admin/numberranges/FieldReorganization.h"
#include "admin/numberranges/NumberRangeStore.h"
#include "admin/numberranges/RangeChecks.h"

#include <gtest/gtest.h>

namespace vamo::numberranges {
namespace {

TEST(NummernkreiseRules, CustomerAndSupplierRangesStayWithinTheCompanyBounds)
{
    // Settings arrive as "key=value" lines: customers may use 10000 to 69999 and suppliers 70000
    // to 99999.
    const QStringList bounds{"VonDebitor=10000", "BisDebitor=69999", "VonKreditor=70000", "BisKreditor=99999"};
    struct Case {
        const char* table;
        const char* from;
        const char* to;
        QStringList settings;
        const char* refusedWith; // nullptr: taken over
    };
    // Traced refusals: 9999-20000 starts below VonDebitor, 10000-70000 ends above BisDebitor, and
    // 30000-20000 is reversed. With no settings, 0-20000 is still refused while 1-999999 is
    // accepted. "kunden" is checked like "KUNDEN", and "BisDebitor=" with no value sets no bound.
    const std::vector<Case> cases{
        {"KUNDEN", "10000", "69999", bounds, nullptr},
        {"kunden", "20000", "30000", bounds, nullptr},
        {"KUNDEN", "9999", "20000", bounds, "sNummernkereise_246"},
        {"KUNDEN", "10000", "70000", bounds, "sNummernkereise_246"},
        {"KUNDEN", "30000", "20000", bounds, "sNummernkereise_246"},
        {"KUNDEN", "0", "20000", {}, "sNummernkereise_246"},
        {"KUNDEN", "1", "999999", {}, nullptr}, // empty settings set no bound
        {"KUNDEN", "1", "999999", {"BisDebitor="}, nullptr},
        {"LIEFER", "70000", "99999", bounds, nullptr},
        {"LIEFER", "10000", "20000", bounds, "sNummernkereise_255"},
        {"KST", "0", "-5", bounds, nullptr}, // other tables are not checked here
    };
    for (const Case& c : cases) {
        const auto refusal = checkPartnerRange(QLatin1String(c.table), QLatin1String(c.from), QLatin1String(c.to), c.settings);
        if (!c.refusedWith) {
            EXPECT_FALSE(refusal) << c.table << " " << c.from << "-" << c.to;
        } else {
            ASSERT_TRUE(refusal) << c.table << " " << c.from << "-" << c.to;
            EXPECT_EQ(refusal->key, QLatin1String(c.refusedWith));
        }
    }
    // The refusal carries its message arguments as numbers in this order: from, to, lower bound,
    // upper bound, here 5, 7, 10000, 69999.
    const auto r = checkPartnerRange(QStringLiteral("KUNDEN"), QStringLiteral("5"), QStringLiteral("7"), bounds);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->args, (QVariantList{5, 7, 10000, 69999}));
}

TEST(NummernkreiseRules, FieldsAreNormalisedBeforeTheyAreTakenOver)
{
    struct Case {
        AdditionalField in;
        std::optional<FieldRefusal> refusal;
        QString breite, nk, typ;
    };
    // Traced: BRQ_DATE with width 12 and 2 decimals becomes width 10 with none, while width 19 is
    // kept. brq_char30 is upper-cased and loses its decimals; BRQ_FLOAT keeps 12 and 2.
    // VARCHAR(10) and BRQ_CHAR21 are not field domains and are refused as InvalidType. "bem"
    // clashes with the existing BEM regardless of case and is refused as Duplicate.
    const std::vector<Case> cases{
        {{"Datum", "LIEFDAT", "BRQ_DATE", "12", "2", "EDIT", ""}, std::nullopt, "10", "", "BRQ_DATE"},
        {{"Datum", "LIEFDAT", "BRQ_DATE", "19", "", "EDIT", ""}, std::nullopt, "19", "", "BRQ_DATE"},
        {{"Text", "BEM", "brq_char30", "30", "2", "EDIT", ""}, std::nullopt, "30", "", "BRQ_CHAR30"},
        {{"Preis", "PREIS", "BRQ_FLOAT", "12", "2", "EDIT", ""}, std::nullopt, "12", "2", "BRQ_FLOAT"},
        {{"X", "X", "VARCHAR(10)", "10", "", "EDIT", ""}, FieldRefusal::InvalidType, "10", "", "VARCHAR(10)"},
        {{"X", "X", "BRQ_CHAR21", "10", "", "EDIT", ""}, FieldRefusal::InvalidType, "10", "", "BRQ_CHAR21"},
        {{"Doppelt", "bem", "BRQ_CHAR10", "10", "", "EDIT", ""}, FieldRefusal::Duplicate, "10", "", "BRQ_CHAR10"},
    };
    const std::vector<AdditionalField> others{{"Bemerkung", "BEM", "BRQ_CHAR30", "30", "", "EDIT", ""}};
    for (const Case& c : cases) {
        AdditionalField f = c.in;
        // A case whose own name is BEM is checked against no other fields, so it is not refused as
        // a duplicate of itself.
        const std::vector<AdditionalField> rest = c.in.feldname == QLatin1String("BEM") ? std::vector<AdditionalField>{} : others;
        EXPECT_EQ(normaliseField(f, rest), c.refusal) << c.in.feldname.toStdString() << " " << c.in.typ.toStdString();
        if (!c.refusal) {
            EXPECT_EQ(f.breite, c.breite) << c.in.typ.toStdString();
            EXPECT_EQ(f.nk, c.nk) << c.in.typ.toStdString();
            EXPECT_EQ(f.typ, c.typ);
        }
    }
    // Pins the number of known field domains, so adding or removing a domain breaks this check.
    EXPECT_EQ(fieldDomains().size(), 36);
}

TEST(NummernkreiseRules, TheDefinitionKeepsQuotesCommasAndLineBreaksOfItsValues)
{
    const std::vector<AdditionalField> fields{
        {"Art, Sorte", "ART", "BRQ_CHAR10", "10", "", "COMBO", "A\r\nB 'x'\r\nC \"y\""},
        {"Menge", "MENGE", "BRQ_FLOAT", "12", "3", "EDIT", ""}};
    const QString text = formatAdditionalFields(fields);
    // Two fields give exactly two CRLF-separated lines, so the CRLFs inside the COMBO value must
    // be stored in some other form. The label containing a comma is written in double quotes.
    EXPECT_EQ(text.split(QStringLiteral("\r\n")).size(), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ART=\"Art, Sorte\",BRQ_CHAR10,10,,COMBO,"))) << text.toStdString();
    // Parsing the text gives back equal fields, including the quotes and line breaks of the
    // values.
    EXPECT_EQ(parseAdditionalFields(text), fields);
    // A column the table already has gives its domain.
    const auto live = parseAdditionalFields(text, {{QStringLiteral("MENGE"), QStringLiteral("BRQ_LONG")}});
    EXPECT_EQ(live[1].typ, QStringLiteral("BRQ_LONG"));
}

TEST(NummernkreiseRules, OnlyPlainNamesAndFieldDomainsReachAStatementAndShippedColumnsAreNeverTouched)
{
    TableFacts kst;
    kst.exists = true;
    kst.liveColumns = {"KSTNR", "BEZEICH1", "ZUSATZ1"};
    kst.declaredColumns = {"KSTNR", "BEZEICH1"};
    const QString definition = QStringLiteral(
        "NEU1=\"a\",BRQ_CHAR20,20,,EDIT,\r\n"
        "zusatz1=\"b\",BRQ_LONG,,,EDIT,\r\n"
        "BEZEICH1=\"c\",BRQ_CHAR100,100,,EDIT,\r\n"
        "X BRQ_CHAR1; drop table KST=\"d\",BRQ_CHAR1,1,,EDIT,\r\n"
        "SELECT=\"e\",BRQ_CHAR1,1,,EDIT,\r\n"
        "LANG=\"f\",BRQ_CHAR1 NOT NULL,1,,EDIT,\r\n"
        "A23456789012345678901234567890XX=\"g\",BRQ_CHAR1,1,,EDIT,\r\n"
        "_X=\"h\",BRQ_CHAR1,1,,EDIT,");
    // Steps follow the order of the definition. NEU1 is not in the table and gets an Add. zusatz1
    // is live but not declared, so its type is changed and its name upper-cased. BEZEICH1 is
    // declared and is refused. A name holding a statement, the keyword SELECT, a type carrying NOT
    // NULL, a 32-character name and a name starting with "_" are refused too.
    const std::vector<FieldStep> steps = planFieldSteps(QStringLiteral("kst"), definition, kst);
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].sql, QStringLiteral("Alter Table KST Add NEU1 BRQ_CHAR20"));
    EXPECT_EQ(steps[1].sql, QStringLiteral("Alter Table KST Alter COLUMN ZUSATZ1 TYPE BRQ_LONG"));
    for (size_t i = 2; i < steps.size(); ++i) {
        EXPECT_TRUE(steps[i].sql.isEmpty()) << steps[i].field.toStdString();
        EXPECT_FALSE(steps[i].refusal.isEmpty()) << steps[i].field.toStdString();
    }
    TableFacts missing;
    // A default TableFacts stands for a table that does not exist. A table name that is not a
    // plain name is refused even though its facts say it exists.
    for (const QString& table : {QStringLiteral("NOPE"), QStringLiteral("KST; drop table KST")}) {
        const auto refused = planFieldSteps(table, QStringLiteral("NEU1=\"a\",BRQ_CHAR20,20,,EDIT,"),
                                            table == QLatin1String("NOPE") ? missing : kst);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_TRUE(refused[0].sql.isEmpty()) << table.toStdString();
    }
}

TEST(NummernkreiseRules, AttachmentsFromTheDocumentFolderAreStoredByName)
{
    const QString folder = QStringLiteral("/daten/Mandanten/M1/Dokument");
    // The folder is matched regardless of case, and a file directly inside it is stored by name
    // alone.
    EXPECT_EQ(addAttachments(QString(), {QStringLiteral("/daten/mandanten/m1/dokument/AGB.pdf")}, folder),
              QStringLiteral("AGB.pdf"));
    // A file from elsewhere keeps its full path and is appended to the existing list after a CRLF.
    EXPECT_EQ(addAttachments(QStringLiteral("AGB.pdf"), {QStringLiteral("/tmp/Preise.pdf")}, folder),
              QStringLiteral("AGB.pdf\r\n/tmp/Preise.pdf"));
    // A file in a subfolder of the document folder also keeps its full path.
    EXPECT_EQ(addAttachments(QString(), {QStringLiteral("/daten/Mandanten/M1/Dokument/alt/x.pdf")}, folder),
              QStringLiteral("/daten/Mandanten/M1/Dokument/alt/x.pdf"));
}

TEST(NummernkreiseRules, TemplateLinesMaskEverythingButTheSubjectAndLeaveEmptyValuesOut)
{
    EmailTemplate t;
    t.an = QStringLiteral("a@x.de\r\nb@x.de");
    t.betreff = QStringLiteral("Rechnung 'neu'");
    t.meldung = QStringLiteral("1");
    // The two addresses in "an" are one value: three lines in all means the CRLF between them is
    // encoded, the subject is written as typed, and the empty CC gets no line.
    const QString m1 = templateLines(t);
    EXPECT_EQ(m1.split(QStringLiteral("\r\n")).size(), 3) << m1.toStdString();
    EXPECT_TRUE(m1.contains(QStringLiteral("BETREFF=Rechnung 'neu'")));
    EXPECT_FALSE(m1.contains(QStringLiteral("CC=")));
    EmailTemplate back;
    // Reading the lines back restores each value, so whatever encoding "an" received is undone.
    readTemplateLines(back, m1);
    EXPECT_EQ(back.an, t.an);
    EXPECT_EQ(back.betreff, t.betreff);
    EXPECT_EQ(back.meldung, t.meldung);
}

} // namespace
} // namespace vamo::numberranges
