/*
 * Exercises the reorganisation comparison layer with table-driven checks: the SQL tokenizer,
 * statement equality, the rules for changing a field's domain, the fixed-column layout of
 * difference lines, a full CompareStructure pass over a MetaCatalog, and the field-type and
 * trigger-event texts. The CompareStructure test fills one catalog with paired target and live
 * objects and runs the comparison once. It then reads back the Changed and Alter state left on
 * each object and the protocol lines handed to the callback, so the catalog is only inspected
 * after the call.
 */
#include "admin/reorg/FieldTypeText.h"
#include "admin/reorg/SqlTokenizer.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/tests/reorg/QStringPrint.h"

#include <gtest/gtest.h>

using namespace vamo::reorg;

TEST(SqlTokenizer, Tokens)
{
    // Each case pairs an input with its exact token list. Keywords come back upper-cased, but a
    // word directly followed by a quote keeps its case. Quoted strings of either kind come back
    // wrapped in double quotes, with inner quote characters shown as double quotes. Both comment
    // forms and braces, stray closing ones included, are dropped. An unclosed string ends at the
    // line break, and an unclosed comment swallows the rest of the text.
    struct Case {
        const char* text;
        QStringList tokens;
    } cases[] = {
        {"select a,b from t;", {"SELECT", "A", ",", "B", "FROM", "T", ";"}},
        {"x := y<>z >= 1", {"X", ":=", "Y", "<>", "Z", ">=", "1"}},
        {"'it''s' \"a'b\"", {"\"it\"s\"", "\"a\"b\""}},
        {"a /* c; d */ b // e f\r\nc { g } d", {"A", "B", "C", "D"}},
        {"Wort'x'", {"Wort", "\"x\""}},
        {"'offen\r\nweiter", {"\"offen\"", "WEITER"}},
        {"a } b", {"A", "B"}},
        {"/* nie zu", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokenize(QString::fromLatin1(c.text)), c.tokens) << c.text;
}

TEST(StructureCompare, StatementsEqualDespiteLayoutCaseCommentsDateAndFinalSemicolon)
{
    // With the third argument true, a CREATE and an ALTER of one procedure match despite line
    // breaks, case, a comment and a trailing semicolon. The last case, run with it false, finds
    // ALTER and CREATE TRIGGER different.
    EXPECT_TRUE(sameStatement(QStringLiteral("CREATE PROCEDURE P\nAS\nBEGIN\n  /* x */ SUSPEND;\nEND"),
                              QStringLiteral("alter procedure p as begin suspend; end;"), true));
    // DATE and TIMESTAMP compare equal, but a different domain name or a change of case inside a
    // quoted string does not.
    EXPECT_TRUE(sameStatement(QStringLiteral("CREATE DOMAIN BRQ_DATE AS DATE;"),
                              QStringLiteral("CREATE DOMAIN BRQ_DATE AS TIMESTAMP;"), false));
    EXPECT_FALSE(sameStatement(QStringLiteral("CREATE DOMAIN BRQ_DATE AS DATE;"),
                               QStringLiteral("CREATE DOMAIN BRQ_TIMESTAMP AS DATE;"), false));
    EXPECT_FALSE(sameStatement(QStringLiteral("CREATE EXCEPTION E 'Abc';"), QStringLiteral("CREATE EXCEPTION E 'abc';"),
                               false));
    EXPECT_FALSE(sameStatement(QStringLiteral("ALTER TRIGGER T"), QStringLiteral("CREATE TRIGGER T"), false));
}

// Each case gives the live domain, the target domain and whether that change is accepted. In these
// cases only widening among BRQ_ domains passes: a longer BRQ_CHAR, SHORT to LONG to FLOAT, or a
// number or date to a BRQ_CHAR long enough for it (24 for FLOAT, 11 for LONG and SHORT, 25 for
// DATE). The same size, narrowing and names without the prefix are refused. The prefix matches in
// any case, so brq_char5 may become BRQ_CHAR1000.
TEST(StructureCompare, DomainChangeAllowed)
{
    struct Case {
        const char* live;
        const char* target;
        bool allowed;
    } cases[] = {
        {"BRQ_CHAR20", "BRQ_CHAR40", true},   {"BRQ_CHAR40", "BRQ_CHAR20", false},
        {"BRQ_CHAR20", "BRQ_CHAR20", false},  {"brq_char5", "BRQ_CHAR1000", true},
        {"BRQ_FLOAT", "BRQ_CHAR24", true},    {"BRQ_FLOAT", "BRQ_CHAR20", false},
        {"BRQ_LONG", "BRQ_CHAR11", true},     {"BRQ_LONG", "BRQ_CHAR10", false},
        {"BRQ_SHORT", "BRQ_CHAR11", true},    {"BRQ_LONG", "BRQ_FLOAT", true},
        {"BRQ_SHORT", "BRQ_LONG", true},      {"BRQ_SHORT", "BRQ_FLOAT", true},
        {"BRQ_DATE", "BRQ_CHAR25", true},     {"BRQ_DATE", "BRQ_CHAR20", false},
        {"BRQ_FLOAT", "BRQ_LONG", false},     {"BRQ_LONG", "BRQ_SHORT", false},
        {"LONG", "BRQ_FLOAT", false},         {"VARCHAR(20)", "VARCHAR(40)", false},
        {"BRQ_CHAR20", "BRQ_FLOAT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DomainChangeAllowed(QString::fromLatin1(c.live), QString::fromLatin1(c.target)), c.allowed)
            << c.live << " -> " << c.target;
}

TEST(StructureCompare, DifferenceLineColumns)
{
    // The padding of this expectation puts the columns at offsets 0, 12, 38, 51 and 72, and the
    // last text is not padded. In the next case a 40-character name keeps 37 characters, offsets
    // 12 to 48, and the field F written at offset 38 replaces its 27th character.
    EXPECT_EQ(differenceLine(QStringLiteral("TABLE"), QStringLiteral("KONTO"), QStringLiteral("NAME"),
                             QStringLiteral("BRQ_CHAR40"), QStringLiteral("BRQ_CHAR20")),
              QStringLiteral("TABLE       KONTO                     NAME         BRQ_CHAR40           BRQ_CHAR20"));
    // Long texts are cut to their column; a later column overwrites the tail of a long name.
    EXPECT_EQ(differenceLine(QString(), QString(40, QLatin1Char('N')), QStringLiteral("F"), QString(), QString()),
              QString(12, QLatin1Char(' ')) + QString(26, QLatin1Char('N')) + QLatin1Char('F') +
                  QString(10, QLatin1Char('N')));
    // With all columns empty the result is an empty string, not a line of blanks.
    EXPECT_EQ(differenceLine(QString(), QString(), QString(), QString(), QString()), QString());
}

TEST(StructureCompare, FlagsOnlyWhatMustChange)
{
    MetaCatalog c;
    // Registers the same kind and name once as a target object with a source location and once as
    // a live object, so both sides exist for the comparison.
    auto both = [&](const char* kind, const char* name, const char* target, const char* live) {
        c.addMetaObject(QString::fromLatin1(kind), QString::fromLatin1(name), QStringLiteral("t.meta/Zeile:1"),
                        QString::fromLatin1(target));
        c.addLiveObject(QString::fromLatin1(kind), QString::fromLatin1(name), QString(), QString(),
                        QString::fromLatin1(live));
    };
    both("PROCEDURE", "P_SAME", "CREATE PROCEDURE P_SAME AS\nBEGIN\n  EXIT; /* nichts */\nEND",
         "ALTER PROCEDURE P_SAME as begin exit; end");
    // Tables are given as one NAME=domain line per column. D differs only as DATE against
    // TIMESTAMP, B widens, C narrows, N exists only in the target and ALT only in the database.
    both("TABLE", "T", "A=BRQ_LONG\nD=DATE\nB=BRQ_CHAR40\nC=BRQ_CHAR20\nN=BRQ_CHAR20",
         "A=BRQ_LONG\nD=TIMESTAMP\nB=BRQ_CHAR20\nC=BRQ_CHAR40\nALT=BRQ_LONG");
    // The two IX_SAME texts differ only in blanks, so they match. IX_CHG changes its second entry
    // from + to -.
    both("INDEX", "IX_SAME", "IX_SAME=*, +, A", "IX_SAME=*,+,A");
    both("INDEX", "IX_CHG", "IX_CHG=,-,A", "IX_CHG=,+,A");
    // This table name is what appears in the field column of the IX_CHG protocol line.
    c.findOrAppend(QStringLiteral("INDEX"), QStringLiteral("IX_CHG")).Tablename = QStringLiteral("T");
    c.addLiveObject(QStringLiteral("GENERATOR"), QStringLiteral("ONLY_LIVE"), QString(), QString(),
                    QStringLiteral("CREATE GENERATOR ONLY_LIVE;"));
    // A procedure only in the target gets an Alter text of its tokens joined by single blanks,
    // with the body reduced to EXIT. It is listed with X against -.
    c.addMetaObject(QStringLiteral("PROCEDURE"), QStringLiteral("P_NEW"), QStringLiteral("t.meta/Zeile:9"),
                    QStringLiteral("CREATE PROCEDURE P_NEW (A INTEGER)\nRETURNS (B VARCHAR(10))\nAS\nBEGIN SUSPEND; END"));

    QStringList lines;
    // Every protocol line is expected at level 1. The count returned here is 3: IX_CHG, T and
    // P_NEW.
    const int flagged = CompareStructure(c, [&](const QString& t, int level) {
        EXPECT_EQ(level, 1);
        lines << t;
    });
    EXPECT_EQ(flagged, 3);
    EXPECT_FALSE(c.find(QStringLiteral("PROCEDURE"), QStringLiteral("P_SAME"))->Changed);
    EXPECT_FALSE(c.find(QStringLiteral("INDEX"), QStringLiteral("IX_SAME"))->Changed);
    EXPECT_FALSE(c.find(QStringLiteral("GENERATOR"), QStringLiteral("ONLY_LIVE"))->Changed);
    EXPECT_TRUE(c.find(QStringLiteral("INDEX"), QStringLiteral("IX_CHG"))->Changed);
    const MetaObject* t = c.find(QStringLiteral("TABLE"), QStringLiteral("T"));
    EXPECT_TRUE(t->Changed);
    // DATE against TIMESTAMP is no change; narrowing C is refused; the column only in the database stays.
    EXPECT_EQ(t->Alter, QStringLiteral("*B=BRQ_CHAR40\n+N=BRQ_CHAR20"));
    const MetaObject* p = c.find(QStringLiteral("PROCEDURE"), QStringLiteral("P_NEW"));
    EXPECT_TRUE(p->Changed);
    EXPECT_EQ(p->Alter,
              QStringLiteral("CREATE PROCEDURE P_NEW ( A INTEGER ) RETURNS ( B VARCHAR ( 10 ) ) AS BEGIN EXIT; END"));

    // A title, a blank line, the column header and a rule of 81 dashes come first. Each flagged
    // object follows after a blank line, here in the order INDEX, PROCEDURE, TABLE. Table columns
    // continue on indented lines, the refused narrowing of C is marked with ** and the new column
    // N with +.
    const QStringList expected = {
        QStringLiteral("Vergleich der Datenbankstruktur"),
        QString(),
        QStringLiteral("Typ         Name                      Feld         Vorgabe              Datenbank        "),
        QString(81, QLatin1Char('-')),
        QString(),
        QStringLiteral("INDEX       IX_CHG                    T            ,-,A                 ,+,A"),
        QString(),
        QStringLiteral("PROCEDURE   P_NEW                                  X                    -"),
        QString(),
        QStringLiteral("TABLE       T                         B            BRQ_CHAR40           BRQ_CHAR20"),
        QStringLiteral("                                      C            BRQ_CHAR20           BRQ_CHAR40  **"),
        QStringLiteral("                                      N            BRQ_CHAR20           +"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(FieldTypeText, TypeTexts)
{
    // The second argument decides whether the default and NOT NULL texts are appended. The code 99
    // gives an empty text.
    EXPECT_EQ(FieldTypeText({37, 0, 20, 0, {}, 0}, false), QStringLiteral("VARCHAR(20)"));
    EXPECT_EQ(FieldTypeText({261, 5, 8, 80, {}, 0}, false), QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80"));
    EXPECT_EQ(FieldTypeText({261, 0, 8, 80, {}, 0}, false), QStringLiteral("BLOB SEGMENT SIZE 80"));
    EXPECT_EQ(FieldTypeText({8, 0, 4, 0, QStringLiteral("DEFAULT 0"), 1}, true),
              QStringLiteral("INTEGER DEFAULT 0 NOT NULL"));
    EXPECT_EQ(FieldTypeText({8, 0, 4, 0, QStringLiteral("DEFAULT 0"), 1}, false), QStringLiteral("INTEGER"));
    EXPECT_EQ(FieldTypeText({99, 0, 4, 0, {}, 0}, false), QString());
    // Event codes not handled, such as 7, give an empty text.
    EXPECT_EQ(triggerEventText(17), QStringLiteral("BEFORE INSERT OR UPDATE"));
    EXPECT_EQ(triggerEventText(114), QStringLiteral("AFTER INSERT OR UPDATE OR DELETE"));
    EXPECT_EQ(triggerEventText(7), QString());
}
