// "[Abfrage]": the values a report asks for when the call lacks them, periods as `monat` keys.
#include "plugins/reporter/ReportDefinition.h"
#include "plugins/reporter/ReportQuery.h"
#include "plugins/reporter/tests/ReportTestSupport.h"

using namespace vamo::report;
using namespace vamo::report::test;

namespace {

// Four query fields: VON and BIS as Periode with defaults 1 and 12, VERDICHT as Text with default
// N, and ANZAHL as Zahl without a default. The "; Perioden" line inside [Abfrage] must be skipped,
// or the count of four fails.
const char* kDefinition = "[Bericht]\nDaten=SQL\nVorbereitung=BRQ_VAMO_BAB_REF(:VAR_LISTENNR, :VAR_VON, 'N')\n"
                          "[Abfrage]\n; Perioden\nVON=Von Periode;Periode;1\nBIS=Bis Periode;Periode;12\n"
                          "VERDICHT=Verdichtete Werte (J/N);Text;N\nANZAHL=Anzahl;Zahl;\n"
                          "[SQL]\nselect 1 as A from RDB$DATABASE\n[Spalten]\nA=A\n";

// A fixed day makes the fallback fiscal year the calendar year 2026, so the expected keys do not
// move with the clock.
const QDate kToday(2026, 3, 15);

// Gathers the VAR_ values, keyed with the prefix and in upper case. When two names differ only in
// case, the first one is kept. VAR_VonGJahr becomes VAR_VONGJAHR and stays apart from VAR_VON.
QVariantMap vars(const vamo::plugin::Params& p)
{
    QVariantMap out;
    for (const auto& [name, value] : p.withPrefix(QStringLiteral("VAR_")))
        if (!out.contains(name.toUpper()))
            out.insert(name.toUpper(), value);
    return out;
}

} // namespace

TEST(Query, SectionHoldsTheSelectionFields)
{
    const ReportDefinition d = parseReportDefinition(QString::fromUtf8(kDefinition));
    ASSERT_EQ(d.query.fields.size(), 4);
    EXPECT_EQ(d.query.fields[0].name, QStringLiteral("VON"));
    EXPECT_EQ(d.query.fields[0].caption, QStringLiteral("Von Periode"));
    EXPECT_EQ(d.query.fields[0].type, vamo::selection::FieldType::Periode);
    EXPECT_EQ(d.query.fields[1].defaultValue, QStringLiteral("12"));
    EXPECT_EQ(d.query.fields[2].type, vamo::selection::FieldType::Text);
    EXPECT_EQ(d.query.fields[2].defaultValue, QStringLiteral("N"));
    // Without the section (or with comments only) nothing is asked.
    EXPECT_TRUE(parseReportDefinition(QStringLiteral("[Bericht]\nDaten=MEMSET_1\n[Abfrage]\n; nichts\n[Spalten]\nA=A\n"))
                    .query.fields.isEmpty());
}

TEST(Query, PeriodsBecomeMonatKeysOfTheCallsFiscalYear)
{
    // A fiscal year from July 2024 to June 2025.
    const QueryFiscalYear fy = QueryFiscalYear::of(
        params({QStringLiteral("VAR_VonGJahr=01.07.2024"), QStringLiteral("VAR_BisGJahr=30.06.2025")}), kToday);
    // The start key is year*100+month of VonGJahr (01.07.2024 gives 202407); endYear comes from
    // BisGJahr.
    EXPECT_EQ(fy.startMonat, 202407);
    EXPECT_EQ(fy.endYear, 2025);
    const struct {
        const char* value;
        int monat;
    } cases[] = {{"1", 202407},  {" 6 ", 202412}, {"7", 202501}, {"12", 202506},     {"13", 202513},
                 {"202503", 202503}, {"202513", 202513}, {"03 (09.2024)", 202409}, {"13 (06.2025)", 202513}};
    for (const auto& c : cases)
        EXPECT_EQ(periodMonat(QString::fromUtf8(c.value), fy, QStringLiteral("Von")), c.monat) << c.value;
    // Each one is out of range (period 0 or 14, month 00, 13 or 14), signed, not a whole number,
    // or a malformed label.
    for (const char* bad : {"", "0", "14", "-1", "abc", "202514", "202500", "1,5", "99 (14.2025)",
                            "13 (13.2025)", "00 (07.2024)"}) {
        try {
            periodMonat(QString::fromUtf8(bad), fy, QStringLiteral("Von Periode"));
            ADD_FAILURE() << bad;
        } catch (const ReportError& e) {
            // The error text must begin with the caption passed in and ": ", which is how the
            // caller's field gets named.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Von Periode: "))) << e.text().toStdString();
        }
    }
    // Without the settings: the calendar year of today; a start in January ends in the same year.
    const QueryFiscalYear none = QueryFiscalYear::of(params({}), kToday);
    EXPECT_EQ(none.startMonat, 202601);
    EXPECT_EQ(periodMonat(QStringLiteral("13"), none, QString()), 202613);
    // A two-digit year is read as 2025, and a January start ends in that same year.
    EXPECT_EQ(QueryFiscalYear::of(params({QStringLiteral("VAR_VonGJahr=1.1.25")}), kToday).endYear, 2025);
}

TEST(Query, PeriodLabelsAsTheListsShowThemGiveTheirKeys)
{
    // The labels of the period lists (fiscal period, then its calendar month; period 13 with its fiscal year's last
    // month) on a January, a July and an October client.
    const struct {
        const char* label;
        int monat;
    } cases[] = {{"01 (01.2026)", 202601}, {"12 (12.2026)", 202612}, {"13 (12.2026)", 202613},
                 {"01 (07.2028)", 202807}, {"06 (12.2028)", 202812}, {"07 (01.2029)", 202901},
                 {"12 (06.2029)", 202906}, {"13 (06.2029)", 202913}, {"01 (10.2025)", 202510},
                 {"04 (01.2026)", 202601}, {"13 (09.2026)", 202613}};
    // The fiscal year here is only the calendar year 2026. The labels still map to 2028 and 2029
    // keys, so a label's own month and year win over the call's fiscal year.
    const QueryFiscalYear fy = QueryFiscalYear::of(params({}), kToday);
    for (const auto& c : cases)
        EXPECT_EQ(periodMonat(QString::fromUtf8(c.label), fy, QStringLiteral("Bis")), c.monat) << c.label;

    // The sheet's query over a July fiscal year from its first period to its closing period: the range ends with
    // the closing key, so the sum takes period 13 in.
    const ReportDefinition d = parseReportDefinition(QString::fromUtf8(kDefinition));
    // No callback, so nothing is asked. Every value is given and only the period labels are
    // rewritten to keys.
    const auto filled = withQueryValues(
        d.query,
        params({QStringLiteral("VAR_VonGJahr=01.07.2028"), QStringLiteral("VAR_BisGJahr=30.06.2029"),
                QStringLiteral("VAR_VON=01 (07.2028)"), QStringLiteral("VAR_BIS=13 (06.2029)"),
                QStringLiteral("VAR_VERDICHT=N"), QStringLiteral("VAR_ANZAHL=1")}),
        {}, kToday);
    ASSERT_TRUE(filled);
    const QVariantMap v = vars(*filled);
    EXPECT_EQ(v.value(QStringLiteral("VAR_VON")), QStringLiteral("202807"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_BIS")), QStringLiteral("202913"));
}

TEST(Query, OnlyWhatTheCallLacksIsAskedAndEveryValueIsChecked)
{
    const ReportDefinition d = parseReportDefinition(QString::fromUtf8(kDefinition));
    // BIS is given, so only VON, VERDICHT and ANZAHL are missing. "VERDICHT.Liste" supplies the
    // J/N list of the asked field.
    const auto call = params({QStringLiteral("VAR_VonGJahr=01.01.2025"), QStringLiteral("VAR_BIS=202506"),
                              QStringLiteral("VAR_LISTENNR=1"), QStringLiteral("VERDICHT.Liste=J;N")});
    QStringList asked;
    QStringList askedDefaults;
    // The outer lambda copies the answers. The returned callback records the asked names and the
    // defaults it was handed, then replaces them with the answers and reports acceptance.
    const auto answer = [&](const QStringList& values) {
        return [&, values](const ReportQuery& missing, QStringList& v) {
            for (const auto& f : missing.fields)
                asked << f.name;
            askedDefaults = v;
            // Index 1 of the missing fields is VERDICHT, since BIS was left out.
            EXPECT_EQ(missing.fields.value(1).list, (QStringList{QStringLiteral("J"), QStringLiteral("N")}));
            v = values;
            return true;
        };
    };
    // "3" in a fiscal year from January 2025 should become 202503, and "1.234,5" should become
    // "1234.5" with the thousands dot dropped and a decimal point.
    auto filled = withQueryValues(d.query, call, answer({QStringLiteral("3"), QStringLiteral("J"), QStringLiteral("1.234,5")}),
                                  kToday);
    ASSERT_TRUE(filled);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("VON"), QStringLiteral("VERDICHT"), QStringLiteral("ANZAHL")}));
    // ANZAHL has no default, so it is handed in empty.
    EXPECT_EQ(askedDefaults, (QStringList{QStringLiteral("1"), QStringLiteral("N"), QString()}));
    QVariantMap v = vars(*filled);
    EXPECT_EQ(v.value(QStringLiteral("VAR_VON")), QStringLiteral("202503"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_BIS")), QStringLiteral("202506"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_VERDICHT")), QStringLiteral("J"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_ANZAHL")), QStringLiteral("1234.5"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_LISTENNR")), QStringLiteral("1"));

    // Unattended: the defaults, periods 1 to 12 of the fiscal year; a given period number is turned into its key.
    filled = withQueryValues(d.query, params({QStringLiteral("VAR_VonGJahr=01.01.2025"), QStringLiteral("VAR_VON=2")}),
                             {}, kToday);
    ASSERT_TRUE(filled);
    v = vars(*filled);
    EXPECT_EQ(v.value(QStringLiteral("VAR_VON")), QStringLiteral("202502"));
    // A second VAR_VON line instead of a replaced one would make this 3.
    EXPECT_EQ(filled->withPrefix(QStringLiteral("VAR_VON")).size(), 2) // VAR_VON and VAR_VonGJahr
        << filled->lines().join(u'|').toStdString();
    EXPECT_EQ(v.value(QStringLiteral("VAR_BIS")), QStringLiteral("202512"));
    EXPECT_EQ(v.value(QStringLiteral("VAR_VERDICHT")), QStringLiteral("N"));

    // Cancelled: nothing runs.
    EXPECT_FALSE(withQueryValues(d.query, call, [](const ReportQuery&, QStringList&) { return false; }, kToday));
    // A value its type does not take ends the report with the caption named.
    try {
        // "viele" is not a number for the Zahl field ANZAHL.
        withQueryValues(d.query, call, answer({QStringLiteral("3"), QStringLiteral("N"), QStringLiteral("viele")}), kToday);
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Anzahl"))) << e.text().toStdString();
    }
    try {
        // "Mai" is neither a period number, a key nor a label.
        withQueryValues(d.query, call, answer({QStringLiteral("Mai"), QStringLiteral("N"), QString()}), kToday);
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Von Periode"))) << e.text().toStdString();
    }
}
