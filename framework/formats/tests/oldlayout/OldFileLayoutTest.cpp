// The record layouts against records typed byte by byte from the old files' descriptions, and the layout parser.
#include "framework/formats/OldFileLayout.h"

#include "framework/core/Codec.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace vamo::exchange;

namespace {

// A blank record with texts at 1-based positions (text in the old code page).
QByteArray record(int length, std::initializer_list<std::pair<int, QString>> values)
{
    // Starts from length spaces, so untouched positions read as blank, then overwrites each text's
    // bytes at its 1-based position.
    QByteArray r(length, ' ');
    for (const auto& [pos, text] : values) {
        // The text is converted to code page 850 first, so each character takes one byte and
        // positions count bytes as in the old files.
        const QByteArray bytes = vamo::codec::toIbm850(text);
        r.replace(pos - 1, bytes.size(), bytes);
    }
    return r;
}

// Loads the section, finds the entry by name and converts the record's bytes with oldFieldParam; a
// missing entry returns a marker text naming section and field, which fails the comparison and
// shows what was not found.
QVariant param(const QString& section, const QByteArray& rec, const QString& name)
{
    const LayoutSection s = LayoutSection::load(section);
    const LayoutEntry* e = s.find(name);
    if (!e)
        return QStringLiteral("<missing %1.%2>").arg(section, name);
    return oldFieldParam(rec, *e).value;
}

// One golden case: the file kind, the record length, the layout section, texts placed at 1-based
// positions, and the values expected from named entries.
struct Golden {
    const char* file;
    int length;
    const char* section;
    std::vector<std::pair<int, QString>> bytes;
    std::vector<std::pair<QString, QVariant>> expected;
};

// Midnight on the given day, the form in which parsed dates come back.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

} // namespace

// Each case places texts at 1-based byte positions and reads the section's entries back: "1,50 "
// gives 1.5 and "   12" gives 12, blanks trimmed; the trailing part of BEMERKUNG is kept, 9
// letters plus 21 blanks; a blank ABSCHDATUM is NULL; "31.12.95" becomes 1995-12-31.
TEST(OldFileLayout, GoldenRecordPerFileKind)
{
    // Account keys lose inner blanks ("T  AUF" gives TAUF), and IDENT's bare "  4711      " gains
    // the letter K; BETRAG "1234,567" rounds to 1234.57; the K_SAISON text stops after 30
    // characters and loses its trailing blank, leaving 29; IST of ALT_MENGEN stays untrimmed at
    // 195 characters.
    const std::vector<Golden> cases = {
        {"KBASI020", 1024, "FA1", {{1, "Müller GmbH"}, {31, "Maschinenbau"}, {61, "Hauptstr. 1"}, {91, "12345 Ort"}, {121, " 12"}},
         {{"F1", "Müller GmbH"}, {"F2", "Maschinenbau"}, {"F3", "Hauptstr. 1"}, {"F4", "12345 Ort"}, {"W1", "12"}}},
        {"KBASI020", 1024, "KO1", {{140, "06.95"}, {145, "12.94"}, {423, "0004711"}, {664, "1,50 "}, {125, "I"}, {126, "3"}, {669, "M"}},
         {{"W3", "06.95"}, {"W4", "12.94"}, {"W5", "0004711"}, {"F1", "1,50"}, {"B2", "I"}, {"B1", "3"}, {"K6", "M"}}},
        {"KBASI020", 1024, "K_BASIS", {{124, "J"}, {423, "0004711"}, {664, "1,50 "}, {789, "   12"}, {432, "2"}},
         {{"ILVUMLVERTEI", "J"}, {"AKTBELEGNR", "0004711"}, {"PVARIATOR", 1.5}, {"PSAISON", 12}, {"ILVGRUNDLAGE", "2"}}},
        {"KSTAM020 K", 256, "KST",
         {{1, "K"}, {2, "        4711"}, {14, "        4700"}, {26, "SUCH"}, {36, "Fertigung"}, {157, "S"}, {159, "ABCDE"},
          {204, "   42"}, {214, "ADMIN"}, {219, "Bemerkung"}, {249, "31.12.95"}},
         {{"KSTNR", 4711.0}, {"UEBERKST", 4700.0}, {"SUCHNAME", "SUCH"}, {"BEZEICH1", "Fertigung"}, {"KZSPERREN", "S"},
          {"SELEKTION", "ABCDE"}, {"LEISTNR", 42}, {"ANLBED", "ADMIN"}, {"ANLDATUM", day(1995, 12, 31)},
          {"BEMERKUNG", QStringLiteral("Bemerkung") + QString(21, QLatin1Char(' '))}}},
        {"KSTAM020 T", 256, "KTR", {{1, "T"}, {2, "AUFTRAG1"}, {66, "Zweite Zeile"}, {172, "01.01.05"}, {180, "        "}},
         {{"KTRNR", "AUFTRAG1"}, {"BEZEICH2", "Zweite Zeile"}, {"EROEFDATUM", day(2005, 1, 1)}, {"ABSCHDATUM", QVariant()}}},
        {"KSTAM020 A", 256, "KOART", {{1, "A"}, {2, "4711.50"}, {14, "          17"}, {126, "H"}, {133, "0,5  "}},
         {{"KOARTNR", 4711.5}, {"BABNR", 17}, {"KZSH", "H"}, {"VARIATOR", 0.5}}},
        {"KSTAM020 G", 256, "K_BAB", {{1, "G"}, {2, "    120"}, {36, "Material"}, {157, "J"}, {160, "N"}},
         {{"BABNR", 120}, {"BEZEICH", "Material"}, {"KZSUMMEN", "J"}, {"KZLEERZEIL", "N"}}},
        {"KSTAM020 A", 256, "K_BABKOART", {{1, "A"}, {2, "   4000"}, {14, "         120"}},
         {{"KOARTNR", 4000.0}, {"BABNR", 120}}},
        {"KSTAM020 I", 256, "IDENT", {{1, "I"}, {2, "ID-1"}, {172, "    7"}, {207, "V"}, {219, "  4711      "}},
         {{"IDENTNR", "ID-1"}, {"LEISTNR", 7}, {"VIP", "V"}, {"KTNR", "K4711"}}},
        {"KPOSI020 Z", 128, "K_BABZUSCH",
         {{1, "Z"}, {3, "    120"}, {22, "K     4711  "}, {35, "10,00"}, {50, "20.00"}, {65, "30"}, {80, "40"}},
         {{"BABNR", 120}, {"KTNR", "K4711"}, {"PLANFIX", 10.0}, {"ISTFIX", 20.0}, {"PLANVAR", 30.0}, {"ISTVAR", 40.0}}},
        {"KPOSI020", 128, "ALT_POSI", {{2, "K4711"}, {15, "   4000"}, {22, "T  AUF"}, {35, "50"}, {80, "1,25"}},
         {{"KTNR", "K4711"}, {"KOARTNR", 4000.0}, {"EMPKTNR", "TAUF"}, {"WERT1", 50.0}, {"WERT4", 1.25}}},
        {"KSAIS020", 100, "K_SAISON",
         {{2, "    3"}, {7, "1,00"}, {11, "2,00"}, {51, "9,99"}, {55, "12,000"}, {61, "Saison mit langer Bezeichnung über 30"}},
         {{"SAISONNR", 3}, {"PERIODE1", 1.0}, {"PERIODE2", 2.0}, {"PERIODE12", 9.99}, {"GESAMT", 12.0},
          {"BEZEICH", "Saison mit langer Bezeichnung"}}},
        {"KTABL020 L", 256, "K_LEISTUNG", {{1, "L"}, {15, "     42"}, {22, "Maschinenstunde"}, {90, "12,5"}, {101, "Std"}, {191, "S"}},
         {{"LEISTNR", 42}, {"BEZEICH", "Maschinenstunde"}, {"PREISISTFIX", 12.5}, {"EINHEIT", "Std"}, {"SUMANZEIGE", "S"}}},
        {"KTABL020 K", 256, "VERR_KONTIER", {{1, "K"}, {8, "  5"}, {22, "Schlüssel"}, {82, "P"}},
         {{"KONTIERNR", 5}, {"BEZEICH", "Schlüssel"}, {"KZAUFTEIL", "P"}}},
        {"KTABL020 P", 256, "VERR_ZUSCHLAG", {{1, "P"}, {2, "K4711"}, {91, "10,5"}, {116, "2,25"}, {121, "   4000"}},
         {{"KENNUNG", "P"}, {"KTNR", "K4711"}, {"PROZPLANFIX", 10.5}, {"PROZAPLANVAR", 2.25}, {"SENDEKOART", 4000.0}}},
        {"KTABL020 R", 256, "VERR_VERRECHNUNG", {{1, "R"}, {83, "     42"}, {101, "Std"}, {122, "2"}, {156, "3,5"}},
         {{"LART", 42}, {"EINHEIT", "Std"}, {"KZPREISE", "2"}, {"PREISAPLANVAR", 3.5}}},
        {"KTABL020 V", 256, "VERR_VERTEILUNG", {{1, "V"}, {52, "100"}, {67, "200"}, {189, "4000-4999"}},
         {{"ISTGES", 100.0}, {"PLANGES", 200.0}, {"REFKOART", "4000-4999"}}},
        {"KTABL020 M", 256, "VERR_UMLAGE", {{1, "M"}, {89, "4000-4100"}, {189, "5000"}},
         {{"SENDEKOART", "4000-4100"}, {"REFKOART", "5000"}}},
        {"FILTER", 400, "VERR_FILTER", {{1, "V"}, {2, "K4711"}, {22, "1000-2000"}, {172, "A*"}, {322, "E"}, {323, "A"}},
         {{"KTNR", "K4711"}, {"KSTFILTER", "1000-2000"}, {"KTRFILTER", "A*"}, {"KZKST", "E"}, {"KZKTR", "A"}}},
        {"KLART020", 512, "ALT_MENGEN",
         {{1, "0"}, {2, "L"}, {3, "K4711"}, {16, "     42"}, {23, "T  AUF"}, {41, "           1,5"}, {431, " 1"}, {433, "12"},
          {435, "V"}, {440, "100"}, {455, "90"}},
         {{"JAHR", 0}, {"SATZART", "L"}, {"KTNR", "K4711"}, {"LEISTNR", 42}, {"EMPFKTNR", "TAUF"},
          {"IST", QStringLiteral("           1,5") + QString(195 - 14, QLatin1Char(' '))}, {"VONMON", 1}, {"BISMON", 12},
          {"VERTART", "V"}, {"PLANVORG", 100.0}, {"ISTVORG", 90.0}}},
        {"KBUCH020", 110, "ALT_BUCH",
         {{1, "J"}, {2, "M"}, {3, "K4711"}, {16, "   4000"}, {23, "150695"}, {29, "Text"}, {49, "S"}, {50, "1234,567"},
          {95, "A"}, {96, " 6"}, {98, "ADMIN"}, {103, "160695"}, {109, " 6"}},
         {{"JOURNALKZ", "J"}, {"HERKUNFT", "M"}, {"KTNR", "K4711"}, {"KOARTNR", 4000.0}, {"BUCHDATUM", "150695"}, {"BUTEXT", "Text"},
          {"KZSH", "S"}, {"BETRAG", 1234.57}, {"KZIMPORT", "A"}, {"PERMORVA", 6}, {"AENDBED", "ADMIN"}, {"AENDDATUM", "160695"},
          {"PERIODE", 6}}},
        {"KKOST020", 1300, "ALT_KOST",
         {{1, "1"}, {2, "T  AUF"}, {15, "   4000"}, {22, "A"}, {413, " 1"}, {419, "500"}, {1275, "99"}, {1290, "    3"}, {1295, "    4"}},
         {{"JAHR", 1}, {"KTNR", "TAUF"}, {"KOARTNR", 4000.0}, {"HERKUNFT", "A"}, {"PVONPER", 1}, {"PFIX", 500.0}, {"SUMAUFVJ", 99.0},
          {"PSAISON", 3}, {"ASAISON", 4}}},
        {"KLABU020", 110, "K_IDENTBUCH",
         {{3, "ID-1"}, {18, "   42"}, {29, "Menge"}, {50, "2,5"}, {63, "T  AUF"}, {76, "K4711"}},
         {{"IDENTNR", "ID-1"}, {"LEISTNR", 42}, {"BUCHTEXT", "Menge"}, {"BUCHMENGE", 2.5}, {"EMPFKTNR", "TAUF"}, {"KTNR", "K4711"}}},
    };
    for (const Golden& c : cases) {
        // Each case starts from a blank record of its length and overlays its texts the same way
        // record() does.
        QByteArray r = record(c.length, {});
        for (const auto& [pos, text] : c.bytes) {
            const QByteArray b = vamo::codec::toIbm850(text);
            r.replace(pos - 1, b.size(), b);
        }
        // Checks that the overlays kept the record at its stated length, so every position in the
        // table lies inside it.
        ASSERT_EQ(r.size(), c.length) << c.file;
        for (const auto& [name, want] : c.expected) {
            const QVariant got = param(QString::fromLatin1(c.section), r, name);
            // Doubles are compared within 1e-9 because converted decimals need not be exact; other
            // values use QVariant equality, and the message shows the text actually read.
            if (want.typeId() == QMetaType::Double)
                EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9) << c.file << " " << c.section << "." << name.toStdString();
            else
                EXPECT_EQ(got, want) << c.file << " " << c.section << "." << name.toStdString() << " = "
                                     << got.toString().toStdString();
        }
    }
}

TEST(OldFileLayout, EverySectionInOrderAndEveryFieldInsideItsRecord)
{
    // All 32 sections in file order with their record lengths; length 0 allows only unpositioned
    // entries, since any positioned one would end beyond 0 and fail the bound check.
    const std::vector<std::pair<const char*, int>> sections = {
        {"FA1", 1024}, {"KO1", 1024}, {"K_BASIS", 1024}, {"KST", 256}, {"KTR", 256}, {"KOART", 256}, {"K_BAB", 256},
        {"K_BABKOART", 256}, {"K_BABZUSCH", 128}, {"IDENT", 256}, {"K_SAISON", 100}, {"K_LEISTUNG", 256},
        {"VERR_KONTIER", 256}, {"VERR_ZUSCHLAG", 256}, {"VERR_VERTEILUNG", 256}, {"VERR_UMLAGE", 256}, {"VERR_FILTER", 400},
        {"VERR_VERRECHNUNG", 256}, {"ALT_POSI", 128}, {"K_Verteil", 0}, {"ALT_MENGEN", 512}, {"K_MENGEN", 0},
        {"K_LEISTVOR", 0}, {"K_VERRTAB", 0}, {"K_VERRECH", 0}, {"ALT_BUCH", 110}, {"K_BUCH", 0}, {"ALT_KOST", 1300},
        {"K_AUTOBUCH", 0}, {"K_PLANVOR", 0}, {"K_IDENTBUCH", 110}, {"K_IMPORT", 0}};
    QStringList order;
    // A header "[NAME.Beginn]" yields NAME: mid(1, size - 9) drops the opening bracket and the 8
    // characters of ".Beginn]"; "[FA1.Beginn]" has 12 characters and gives mid(1, 3) = FA1.
    for (const QString& line : OldFileLayoutLines())
        if (line.endsWith(QLatin1String(".Beginn]")))
            order << line.mid(1, line.size() - 9);
    QStringList want;
    for (const auto& [name, length] : sections)
        want << QString::fromLatin1(name);
    EXPECT_EQ(order, want);
    for (const auto& [name, length] : sections) {
        const LayoutSection s = LayoutSection::load(QString::fromLatin1(name));
        EXPECT_FALSE(s.isEmpty()) << name;
        for (const LayoutEntry& e : s.entries()) {
            // Every type code must be known, and a positioned entry must end inside its record:
            // start + length - 1 <= record length.
            EXPECT_NE(oldFieldType(e.type).kind, OldFieldKind::Unknown) << name << "." << e.name.toStdString();
            if (e.positioned()) {
                EXPECT_LE(e.start + e.length - 1, length) << name << "." << e.name.toStdString();
            }
        }
    }
}

// Start, end and length of every positioned shipped entry agree: end = start + length - 1.
TEST(OldFileLayout, EveryShippedEntryEndsWhereItsLengthSays)
{
    int checked = 0;
    for (const QString& line : OldFileLayoutLines()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Section headers and lines without '=' hold no entry.
        if (eq < 0 || line.startsWith(QLatin1Char('[')))
            continue;
        // After the name the fields are type, start, end and length, so index 0 is the type and 1
        // to 3 are the numbers.
        const QStringList f = splitLayoutFields(line.mid(eq + 1));
        bool okStart = false, okEnd = false, okLength = false;
        const int start = f.value(1).toInt(&okStart);
        const int end = f.value(2).toInt(&okEnd);
        const int length = f.value(3).toInt(&okLength);
        // Entries without numeric positions, or with start or length not above zero, are
        // unpositioned and have nothing to check.
        if (!okStart || !okEnd || !okLength || start <= 0 || length <= 0)
            continue;
        EXPECT_EQ(end, start + length - 1) << line.toStdString();
        ++checked;
    }
    // More than 250 checked entries shows the loop really went through the shipped layout and was
    // not skipping everything.
    EXPECT_GT(checked, 250);
}

TEST(OldFileLayout, ValueFieldsSplitLikeTheConverterAlwaysDid)
{
    // Fields split at commas and at runs of blanks or tabs: the blanks after BRQ_CHAR30 separate
    // it from 22, leading blanks vanish, empty fields between commas are kept, and the description
    // "Kosten stelle" becomes two fields.
    EXPECT_EQ(splitLayoutFields(QStringLiteral("BRQ_CHAR30   22,51,30,Bezeichnung")),
              (QStringList{"BRQ_CHAR30", "22", "51", "30", "Bezeichnung"}));
    EXPECT_EQ(splitLayoutFields(QStringLiteral("BRQ_LONG,,,,")), (QStringList{"BRQ_LONG", "", "", "", ""}));
    EXPECT_EQ(splitLayoutFields(QStringLiteral(" \tBRQ_FLOAT , 2 ,13,12,Kosten stelle")),
              (QStringList{"BRQ_FLOAT", "2", "13", "12", "Kosten", "stelle"}));
    EXPECT_EQ(splitLayoutFields(QStringLiteral("CHAR3")), QStringList{"CHAR3"});

    const LayoutSection kontier = LayoutSection::load(QStringLiteral("verr_kontier")); // names without regard to case
    const LayoutEntry* bez = kontier.find(QStringLiteral("bezeich"));
    ASSERT_NE(bez, nullptr);
    // BEZEICH in VERR_KONTIER starts at byte 22 and is 30 long, so it ends at 51.
    EXPECT_EQ(bez->start, 22);
    EXPECT_EQ(bez->length, 30);

    const LayoutSection verteil = LayoutSection::load(QStringLiteral("K_Verteil"));
    const LayoutEntry* nr = verteil.find(QStringLiteral("VERTEILNR"));
    ASSERT_NE(nr, nullptr);
    // VERTEILNR has no position; its preset, taken from its type, is the integer 0.
    EXPECT_FALSE(nr->positioned());
    EXPECT_EQ(oldFieldPreset(oldFieldType(nr->type)), QVariant(0));

    // The first entry of a name counts; a name without its section gives nothing.
    const LayoutSection twice(QStringList{"A=CHAR1,1,1,1", "a=CHAR5,2,6,5"});
    EXPECT_EQ(twice.find(QStringLiteral("A"))->length, 1);
    EXPECT_TRUE(LayoutSection::load(QStringLiteral("NOSUCH")).isEmpty());
    // Lines without the requested section's header give no lines.
    EXPECT_TRUE(layoutSectionLines(QStringList{"[X.Beginn]", "A=CHAR1"}, QStringLiteral("Y")).isEmpty());
}

TEST(OldFileLayout, TypeCodes)
{
    // The width is the number after CHAR or MFE; the BRQ_ prefix is optional, char5 in lower case
    // still gives Char, and a doubled prefix still gives Long.
    EXPECT_EQ(oldFieldType(QStringLiteral("BRQ_CHAR30")).width, 30);
    EXPECT_EQ(oldFieldType(QStringLiteral("char5")).kind, OldFieldKind::Char);
    EXPECT_EQ(oldFieldType(QStringLiteral("BRQ_MFE255")).width, 255);
    EXPECT_EQ(oldFieldType(QStringLiteral("KSTKTR")).kind, OldFieldKind::KstKtr);
    EXPECT_EQ(oldFieldType(QStringLiteral("short")).kind, OldFieldKind::Unknown); // only CHAR and MFE ignore case
    EXPECT_EQ(oldFieldType(QStringLiteral("BRQ_BRQ_LONG")).kind, OldFieldKind::Long);
}

TEST(OldFileLayout, FieldConversions)
{
    // Builds a positioned entry named F with the given type, start and length.
    const auto entry = [](const char* type, int start, int length) {
        LayoutEntry e;
        e.name = QStringLiteral("F");
        e.type = QString::fromLatin1(type);
        e.start = start;
        e.length = length;
        return e;
    };
    // Commercial rounding to two decimals, comma or point.
    for (const auto& [text, want] : std::vector<std::pair<const char*, double>>{
             {"12,345", 12.35}, {"12.345", 12.35}, {"12.344", 12.34}, {"-1,005", -1.01}, {"     ", 0.0}})
        EXPECT_DOUBLE_EQ(oldFieldParam(record(20, {{1, text}}), entry("BRQ_FLOAT", 1, 10)).value.toDouble(), want) << text;

    // Dates: blank is NULL without a line; an impossible date is NULL with a line; two-digit years.
    const OldParam blank = oldFieldParam(record(20, {}), entry("BRQ_DATE", 1, 10));
    EXPECT_TRUE(blank.value.isNull());
    EXPECT_TRUE(blank.warning.isEmpty());
    const OldParam bad = oldFieldParam(record(20, {{1, "31.02.1995"}}), entry("BRQ_DATE", 1, 10));
    EXPECT_TRUE(bad.value.isNull());
    // The warning quotes the field name F and the raw text of the date.
    EXPECT_EQ(bad.warning, QStringLiteral(" => Fehlerhaftes Datum nicht übernommen F = 31.02.1995"));
    // Two-digit years switch century between 70 and 71: 70 becomes 2070 and 71 becomes 1971; a
    // time after the date is kept; 29.02.1900 fails because 1900 is no leap year.
    EXPECT_EQ(parseOldDate(QStringLiteral("01.01.70")).date(), QDate(2070, 1, 1));
    EXPECT_EQ(parseOldDate(QStringLiteral("01.01.71")).date(), QDate(1971, 1, 1));
    EXPECT_EQ(parseOldDate(QStringLiteral("29.02.2000 12:30")), QDateTime(QDate(2000, 2, 29), QTime(12, 30)));
    EXPECT_FALSE(parseOldDate(QStringLiteral("29.02.1900")).isValid());

    // Account keys: the kind letter stays, the number is trimmed; KSTNR gets its letter only in parameters.
    const QByteArray acc = record(20, {{1, "K     4711  "}});
    // BRQ_KSTKTR drops inner blanks, giving K4711 both as parameter and as key text; BRQ_KSTNR
    // gives K4711 as parameter but bare 4711 as key text; BRQ_KTRNR's staging value gets the
    // letter T.
    EXPECT_EQ(oldFieldParam(acc, entry("BRQ_KSTKTR", 1, 13)).value, QVariant("K4711"));
    EXPECT_EQ(oldFieldKeyText(acc, entry("BRQ_KSTKTR", 1, 13)), QStringLiteral("K4711"));
    const QByteArray kst = record(20, {{1, "  4711"}});
    EXPECT_EQ(oldFieldParam(kst, entry("BRQ_KSTNR", 1, 12)).value, QVariant("K4711"));
    EXPECT_EQ(oldFieldKeyText(kst, entry("BRQ_KSTNR", 1, 12)), QStringLiteral("4711"));
    EXPECT_EQ(oldFieldStagingValue(kst, entry("BRQ_KTRNR", 1, 12)), QVariant("T4711"));
    // The key text of a blank date is a pair of double quotes.
    EXPECT_EQ(oldFieldKeyText(record(20, {}), entry("BRQ_DATE", 1, 8)), QStringLiteral("\"\""));

    // SHORT holds 16 bits: beyond, the value is not taken over and a line says so.
    EXPECT_EQ(oldFieldParam(record(20, {{1, "32767"}}), entry("BRQ_SHORT", 1, 5)).value, QVariant(32767));
    const OldParam big = oldFieldParam(record(20, {{1, "40000"}}), entry("BRQ_SHORT", 1, 5));
    EXPECT_EQ(big.value, QVariant(0));
    EXPECT_FALSE(big.warning.isEmpty());

    // MEMO goes untrimmed into a blob; CHAR cut to its width; OEM text converted.
    const OldParam memo = oldFieldParam(record(20, {{1, "Größe"}}), entry("BRQ_MEMO", 1, 8));
    EXPECT_TRUE(memo.blob);
    EXPECT_EQ(memo.value, QVariant(QStringLiteral("Größe   ")));
    EXPECT_EQ(oldFieldParam(record(20, {{1, "ABCDEF"}}), entry("CHAR2", 1, 6)).value, QVariant("AB"));
    EXPECT_EQ(LfdDatToMonthNumber(QStringLiteral("03.1995")), QStringLiteral("23943"));

    // Unknown types and MEMO keys fail with the converter's text.
    try {
        oldFieldParam(record(20, {}), entry("BRQ_BLOB", 1, 2));
        FAIL();
    } catch (const EOldField& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unbekannter Feldtyp BRQ_BLOB"));
    }
    EXPECT_THROW(oldFieldKeyText(record(20, {}), entry("BRQ_MEMO", 1, 2)), EOldField);
    // stagingToParam checks staged values as well: a text that is no date throws, 70000 beyond
    // SHORT becomes 0 with a warning, and a QDate passes through.
    EXPECT_THROW(stagingToParam(QStringLiteral("kein Datum"), entry("BRQ_DATE", 1, 2)), EOldField);
    EXPECT_EQ(stagingToParam(QVariant(70000), entry("BRQ_SHORT", 1, 2)).value, QVariant(0));
    EXPECT_FALSE(stagingToParam(QVariant(70000), entry("BRQ_SHORT", 1, 2)).warning.isEmpty());
    EXPECT_EQ(stagingToParam(QVariant(QDate(1995, 3, 1)), entry("BRQ_DATE", 1, 2)).value.toDate(), QDate(1995, 3, 1));
}

TEST(OldFileLayout, Calendar)
{
    // Leap years: divisible by 400 is leap (2000), otherwise divisible by 100 is not (1900),
    // otherwise divisible by 4 is (1996); February has 29 or 28 days accordingly.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(1996));
    EXPECT_EQ(DaysInMonthOf(1996, 2), 29);
    EXPECT_EQ(DaysInMonthOf(1995, 2), 28);
    EXPECT_EQ(DaysInMonthOf(1995, 11), 30);
}
