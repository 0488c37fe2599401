/*
 * Checks how metadata files are read and written. A file is blocks separated by "--" lines, each a
 * SQL statement or a bracketed section of a table's columns or indexes, stored as windows-1252
 * with CR LF. The tests load text into a MetaCatalog, look objects up by kind and name, write the
 * catalog back and compare bytes, merge the files of a folder, and expect EMetaFileError naming
 * file and line for refused blocks or names. One test loads every file under VAMO_SOURCE_DIR and
 * checks its blocks against the catalog; the last tests the name, literal and column-definition
 * helpers directly.
 */
#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/MetaFileWriter.h"
#include "framework/core/Codec.h"
#include "tests/TestSupport.h"
#include "admin/tests/reorg/QStringPrint.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace vamo::reorg;

namespace {

// Text with "\n" line ends as the windows-1252 bytes of a file with CR LF line ends.
QByteArray fileBytes(const QString& text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return vamo::codec::toWin1252(crlf);
}

// A realistic metadata file in the writer's layout.
const char* const kFullFile = R"(CREATE DOMAIN BRQ_CHAR20 AS VARCHAR(20);
--
CREATE DOMAIN BRQ_CHAR40 AS VARCHAR(40) DEFAULT '' NOT NULL;
--
CREATE DOMAIN BRQ_DATE AS DATE;
--
CREATE DOMAIN BRQ_FLOAT AS DOUBLE PRECISION DEFAULT 0;
--
CREATE DOMAIN BRQ_LONG AS INTEGER NOT NULL;
--
CREATE EXCEPTION E_KONTO 'Konto ''%'' fehlt; bitte prüfen';
--
DECLARE EXTERNAL FUNCTION INTTOSTR
INTEGER, CSTRING(20)
RETURNS CSTRING(20) FREE_IT
ENTRY_POINT 'IntToStr' MODULE_NAME 'brq_udf';
--
CREATE GENERATOR GEN_BUCHUNG;
--
CREATE PROCEDURE P_SALDO 
(KONTO VARCHAR(20))
RETURNS 
(SALDO DOUBLE PRECISION)
as
DECLARE VARIABLE T VARCHAR(40);
BEGIN
  /* Saldo; über alle Buchungen – "Ω" bleibt */
  T = 'it''s; "quoted"';
  SELECT SUM(BETRAG) FROM BUCHUNG WHERE KONTO = :KONTO INTO :SALDO;
  SUSPEND;
END
--
CREATE TRIGGER BUCHUNG_BI FOR BUCHUNG 
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.NR IS NULL) THEN NEW.NR = GEN_ID(GEN_BUCHUNG, 1);
END
--
CREATE VIEW V_KONTO_SALDO (KONTO, SALDO) AS
SELECT KONTO, SUM(BETRAG) FROM BUCHUNG GROUP BY KONTO
--
[BUCHUNG.FELDER]
NR=BRQ_LONG
KONTO=BRQ_CHAR20
BETRAG=BRQ_FLOAT
DATUM=BRQ_DATE
TEXT=VARCHAR(80)
NOTIZ=BLOB SUB_TYPE 1 SEGMENT SIZE 80
BRUTTO=COMPUTED BY (BETRAG * 1.19)
ERFASST=TIMESTAMP DEFAULT 'NOW' NOT NULL
--
[BUCHUNG.INDIZES]
BUCHUNG_DATUM=,-,DATUM
BUCHUNG_KONTO=,+,KONTO,DATUM
FK_BUCHUNG_KONTO=,+,KONTO
PK_BUCHUNG=*,+,NR
--
[KONTO.FELDER]
KONTO=BRQ_CHAR20
NAME=BRQ_CHAR40
--
[KONTO.INDIZES]
PK_KONTO=*,+,KONTO
UQ_KONTO_NAME=*,+,NAME
--
)";

} // namespace

// A file in the writer's own layout, loaded and written again, must give the same bytes, including
// CR LF ends, the doubled quotes of the exception, the blanks after the procedure and trigger
// headers and the non-ASCII letters of the procedure comment.
TEST(MetaFile, ReadThenWriteGivesTheSameBytes)
{
    vamo::test::TempDir dir;
    const QString fullText = QString::fromUtf8(kFullFile);
    // "Ω" is outside windows-1252: keep the fixture encodable.
    QString text = fullText;
    text.replace(QStringLiteral("Ω"), QStringLiteral("©"));
    const QByteArray bytes = fileBytes(text);
    const QString in = dir.write(QStringLiteral("BASIS.META"), bytes);

    MetaCatalog catalog;
    QStringList protocol;
    // The callback puts the level before the text, so the expected "1 BASIS.META" is one message
    // at level 1 whose text starts with a blank and names the file.
    loadMetaFile(catalog, in, [&](const QString& t, int level) { protocol << QString::number(level) + t; });
    EXPECT_EQ(protocol, QStringList{QStringLiteral("1 BASIS.META")});

    const QString out = dir.file(QStringLiteral("neu.meta"));
    writeMetaFile(catalog, out);
    EXPECT_EQ(vamo::test::readAll(out), bytes);

    const MetaObject* proc = catalog.find(QStringLiteral("procedure"), QStringLiteral("p_saldo"));
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->Herkunft, QStringLiteral("BASIS.META/Zeile:20"));
    EXPECT_TRUE(proc->RDB.contains(QStringLiteral("über alle Buchungen")));
    EXPECT_TRUE(catalog.find(QStringLiteral("FUNCTION"), QStringLiteral("INTTOSTR")));
    EXPECT_TRUE(catalog.find(QStringLiteral("VIEW"), QStringLiteral("V_KONTO_SALDO")));
    const MetaObject* ix = catalog.find(QStringLiteral("INDEX"), QStringLiteral("BUCHUNG_KONTO"));
    ASSERT_TRUE(ix);
    EXPECT_EQ(ix->Tablename, QStringLiteral("BUCHUNG"));
    EXPECT_EQ(ix->RDB, QStringLiteral("BUCHUNG_KONTO=,+,KONTO,DATUM"));
}

// The procedure is added with two texts and the expected output comes from the second, with ALTER
// turned into CREATE; the table and the trigger get only the second. The trigger's existing CR LF
// stays a single CR LF, and the blocks come out as procedure, trigger, then the table section.
TEST(MetaFile, WriterTurnsLiveAlterIntoCreateAndFallsBackToLiveText)
{
    MetaCatalog catalog;
    catalog.addLiveObject(QStringLiteral("PROCEDURE"), QStringLiteral("P"), QString(),
                          QStringLiteral("ALTER PROCEDURE P \nas\nBEGIN EXIT; END"),
                          QStringLiteral("ALTER PROCEDURE P \nas\nBEGIN\n  SUSPEND;\nEND"));
    catalog.addLiveObject(QStringLiteral("TABLE"), QStringLiteral("T"), QString(), QString(),
                          QStringLiteral("A=BRQ_LONG"));
    catalog.addLiveObject(QStringLiteral("TRIGGER"), QStringLiteral("T_BI"), QString(), QString(),
                          QStringLiteral("/* \nCREATE TRIGGER T_BI FOR T \r\nINACTIVE BEFORE INSERT POSITION 0\n */"));
    EXPECT_EQ(metaFileText(catalog),
              QStringLiteral("CREATE PROCEDURE P \r\nas\r\nBEGIN\r\n  SUSPEND;\r\nEND\r\n--\r\n"
                             "/* \r\nCREATE TRIGGER T_BI FOR T \r\nINACTIVE BEFORE INSERT POSITION 0\r\n */\r\n--\r\n"
                             "[T.FELDER]\r\nA=BRQ_LONG\r\n--\r\n"));
}

TEST(MetaFile, WriterRefusesTextOutsideWindows1252)
{
    vamo::test::TempDir dir;
    MetaCatalog catalog;
    catalog.addLiveObject(QStringLiteral("EXCEPTION"), QStringLiteral("E"), QString(), QString(),
                          QStringLiteral("CREATE EXCEPTION E 'Ω';"));
    EXPECT_THROW(writeMetaFile(catalog, dir.file(QStringLiteral("x.meta"))), EFileError);
}

// Only names ending in .meta, in any case, are kept, sorted as upper case: b.meta lands between
// A.META and c.Meta, and readme.txt is left out.
TEST(MetaFile, FilesAreReadInUpperCaseNameOrderAndMerged)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("b.meta"), fileBytes(QStringLiteral("\n[T.felder]\n; Kommentar\nY=BRQ_CHAR40\n"
                                                                  "Z=BRQ_FLOAT\n--\nCREATE PROCEDURE P AS BEGIN END\n")));
    dir.write(QStringLiteral("A.META"), fileBytes(QStringLiteral("[T.FELDER]\nX=BRQ_LONG\nY=BRQ_CHAR20\n--\n"
                                                                  "CREATE PROCEDURE P AS BEGIN SUSPEND; END\n--\n")));
    dir.write(QStringLiteral("c.Meta"), fileBytes(QStringLiteral("\n\nCREATE PROCEDURE P(A INTEGER) AS BEGIN EXIT; END;\n"
                                                                  "--\n[T.IDX]\nT_X=*,+,X\n--\n")));
    dir.write(QStringLiteral("readme.txt"), "x");
    EXPECT_EQ(metaFileNames(dir.path()),
              (QStringList{QStringLiteral("A.META"), QStringLiteral("b.meta"), QStringLiteral("c.Meta")}));

    MetaCatalog catalog;
    loadMetaFolder(catalog, dir.path());
    // T is in A.META (X, and Y as BRQ_CHAR20) and in b.meta (Y as BRQ_CHAR40, and Z). The expected
    // columns are b.meta's Y and Z, with Y keeping A.META's type, then A.META's X.
    const MetaObject* t = catalog.find(QStringLiteral("TABLE"), QStringLiteral("T"));
    ASSERT_TRUE(t);
    // The first file's definitions win for common columns, the later file's extra columns are added.
    EXPECT_EQ(t->RDB, QStringLiteral("Y=BRQ_CHAR20\nZ=BRQ_FLOAT\nX=BRQ_LONG"));
    EXPECT_EQ(t->Herkunft, QStringLiteral("b.meta/Zeile:2"));
    const MetaObject* p = catalog.find(QStringLiteral("PROCEDURE"), QStringLiteral("P"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RDB, QStringLiteral("CREATE PROCEDURE P(A INTEGER) AS BEGIN EXIT; END;"));
    EXPECT_EQ(p->Herkunft, QStringLiteral("c.Meta/Zeile:3"));
    const MetaObject* ix = catalog.find(QStringLiteral("INDEX"), QStringLiteral("T_X"));
    ASSERT_TRUE(ix);
    EXPECT_EQ(ix->Tablename, QStringLiteral("T"));
}

TEST(MetaFile, BlocksThatNameNoObjectAreReportedWithTheirLine)
{
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"SELECT * FROM T\n--\n", 1},
        {"CREATE GENERATOR G;\n--\n\nCREATE PROCEDUR P AS BEGIN END\n--\n", 4},
        {"CREATE OR ALTER PROCEDURE P AS BEGIN END\n--\n", 1},
        {"CREATE MAIN X AS INTEGER\n--\n", 1},
        {"CREATE DOMAIN\n--\n", 1},
        {"CREATE DOMAIN D AS INTEGER;\n--\n[T.FELDER\nA=BRQ_LONG\n--\n", 3},
        {"[T.INDIZES\nIX=,+,A\n--\n", 1},
        {"\n\nDECLARE EXTERNL FUNCTION F\nRETURNS INTEGER\n--\n", 3},
        {"CREAT PROCEDURE P AS BEGIN END\n--\n", 1},
    };
    // Each case gets a fresh catalog. A case that loads is a failure, and an exception of another
    // type ends the test with an error.
    for (const auto& c : cases) {
        MetaCatalog catalog;
        try {
            loadMetaText(catalog, QStringLiteral("fehler.meta"), QString::fromLatin1(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EMetaFileError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Metadatendatei fehler.meta, Zeile %1:").arg(c.line)))
                << e.text().toStdString();
        }
    }
}

TEST(MetaFile, CommentedOutBlocksAreLeftOut)
{
    MetaCatalog catalog;
    loadMetaText(catalog, QStringLiteral("x.meta"),
                 QStringLiteral("/* \nCREATE TRIGGER T_BI FOR T\nINACTIVE BEFORE INSERT POSITION 0\nAS BEGIN END\n */\n--\n"
                                "CREATE GENERATOR G;\n--\n"));
    EXPECT_EQ(catalog.size(), 1u);
    EXPECT_TRUE(catalog.find(QStringLiteral("GENERATOR"), QStringLiteral("G")));
}

// Every shipped metadata file reads without a complaint, and every block of it is an object of the catalog.
TEST(MetaFile, ShippedFilesReadCompletely)
{
    // If VAMO_SOURCE_DIR is unset, the path becomes relative to the working directory. The lower
    // bound of 10 files keeps an empty or wrong folder from passing.
    const QString folder =
        QDir(QString::fromLocal8Bit(qgetenv("VAMO_SOURCE_DIR"))).filePath(QStringLiteral("db/MetaDaten"));
    const QStringList files = metaFileNames(folder);
    ASSERT_GE(files.size(), 10);
    MetaCatalog catalog;
    int statements = 0;
    QSet<QString> tables;
    for (const QString& name : files) {
        const QString text = vamo::codec::fromWin1252(vamo::test::readAll(QDir(folder).filePath(name)));
        ASSERT_NO_THROW(loadMetaText(catalog, name, text)) << name.toStdString();
        // An independent count: a block is the trimmed non-empty lines up to a "--" line. A block
        // opening with "[" adds its table name, upper-cased and cut at the first dot, so FELDER
        // and INDIZES of one table count once. Every other block counts as one statement, and the
        // call after the loop catches a last block without "--".
        QStringList block;
        const auto count = [&] {
            if (block.isEmpty())
                return;
            if (block.front().startsWith(u'['))
                tables.insert(block.front().mid(1).section(u'.', 0, 0).toUpper());
            else
                ++statements;
            block.clear();
        };
        for (const QString& line : vamo::reorg::textLines(text)) {
            if (line.trimmed() == QStringLiteral("--"))
                count();
            else if (!line.trimmed().isEmpty())
                block << line.trimmed();
        }
        count();
    }
    // Index lines become INDEX objects of their own and are left out. Each statement must give one
    // object and each table one more, so two statements merged into one catalog object would make
    // the totals differ.
    size_t objects = 0;
    for (const MetaObject* o : catalog.byKindAndName())
        if (o->Typ != QStringLiteral("INDEX"))
            ++objects;
    EXPECT_GT(statements, 100);
    EXPECT_EQ(objects, size_t(statements) + size_t(tables.size()));
}

TEST(MetaFile, InvalidNamesAreRefusedWithFileAndLine)
{
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"CREATE PROCEDURE \"Weird Name\" AS BEGIN END", 1},
        {"\n\nCREATE GENERATOR 1GEN;", 3},
        {"CREATE EXCEPTION E_ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 'x';", 1},
        {"CREATE DOMAIN BRQ-X AS INTEGER;", 1},
        {"DECLARE EXTERNAL FUNCTION", 1},
        {"[BAD-NAME.FELDER]\nA=BRQ_LONG", 1},
        {"[T.FELDER]\nA=BRQ_LONG\nA B=BRQ_LONG", 3},
        {"[T.FELDER]\nA=BRQ_LONG; DROP TABLE Y", 2},
        {"[T.FELDER]\n\nA=VARCHAR(20) DEFAULT 'x' NOT NULL\nB=COMPUTED BY (A || ';')\nC=COMPUTED BY (A)); DROP TABLE Y", 5},
        {"[T.FELDER]\nNOEQUALS", 2},
        {"[T.INDIZES]\nIX=,+,A;B", 2},
        {"[T.INDIZES]\nIX=?,+,A", 2},
        {"[T.INDIZES]\nIX=,+,", 2},
        {"[T.INDIZES]\nI\xC4X=,+,A", 2},
    };
    for (const auto& c : cases) {
        MetaCatalog catalog;
        try {
            loadMetaText(catalog, QStringLiteral("fehler.meta"), QString::fromLatin1(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EMetaFileError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Metadatendatei fehler.meta, Zeile %1:").arg(c.line)))
                << e.text().toStdString();
        }
    }
}

TEST(MetaNames, IdentifiersLiteralsAndColumnDefinitions)
{
    // With 1, QuoteIdentifier trims and upper-cases a plain name and leaves it unquoted. With 3,
    // it keeps the case and wraps the name in double quotes, doubling the inner one. QuoteLiteral
    // doubles an apostrophe the same way.
    EXPECT_EQ(QuoteIdentifier(1, QStringLiteral(" konto ")), QStringLiteral("KONTO"));
    EXPECT_EQ(QuoteIdentifier(3, QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // A valid identifier starts with a letter and holds letters, digits, "_" and "$", up to 31
    // characters: the 31-character name passes and the 32-character one fails.
    for (const char* ok : {"A", "rdb$primary1", "BRQ_CHAR20", "A234567890123456789012345678901"})
        EXPECT_TRUE(isValidIdentifier(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "_A", "1A", "A B", "A-B", "\"A\"", "A2345678901234567890123456789012", "\xC4"})
        EXPECT_FALSE(isValidIdentifier(QString::fromLatin1(bad))) << bad;
    // A definition may hold blanks, brackets, DEFAULT and NOT NULL, and ";" only inside a string
    // literal. It is refused with a trailing ";", a comma outside brackets, unbalanced brackets or
    // quotes, or two bare words such as "BRQ LONG".
    for (const char* ok : {"BRQ_LONG", "VARCHAR(20)", "DOUBLE PRECISION", "BLOB SUB_TYPE 1 SEGMENT SIZE 80",
                           "NUMERIC(15, 2)", "BRQ_CHAR20 NOT NULL", "INTEGER DEFAULT 0 NOT NULL",
                           "VARCHAR(10) DEFAULT 'a;b'", "COMPUTED BY (A || ';' || B)",
                           "DOUBLE PRECISION COMPUTED BY (BETRAG * (1 + SATZ))"})
        EXPECT_TRUE(isValidColumnDefinition(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "BRQ_LONG;", "INTEGER, B INTEGER", "VARCHAR(20)) ", "COMPUTED BY (A)) , X INT",
                            "COMPUTED BY (A; DROP TABLE T)", "COMPUTED BY ('x)", "BRQ LONG"})
        EXPECT_FALSE(isValidColumnDefinition(QString::fromLatin1(bad))) << bad;
}
