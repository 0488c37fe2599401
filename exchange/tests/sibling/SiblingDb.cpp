/*
 * Builds a sibling product's database for the reader tests on a copy of a template database,
 * through one embedded connection that the object owns and opens on demand. The constructor
 * creates BRQDEF and ECHO and writes a foreign "VI" row plus, optionally, the product's own
 * version row. It then builds the kind's source: for Morva a row table and a procedure over it,
 * for Teska the AVAMOEX table with five rows, for Quila a row table, a mark table and a procedure.
 * exec and rows each run one statement in a transaction of their own that they commit. release
 * closes the connection so another process or server can open the file; db() reopens it.
 */
#include "SiblingDb.h"

#include "tests/DbFixture.h"

namespace vamo::exchange::test {

namespace {

// Only SATZART, IND1, IND2 and F1 exist here; the constructor's version rows use SATZART, IND1 and
// F1.
const char* const kBrqdef = "create table BRQDEF (SATZART varchar(3), IND1 varchar(40), IND2 varchar(40), F1 varchar(40))";

// The arguments' echo row is returned while ECHO holds a row.
const char* const kEcho = "create table ECHO (AN smallint)";

// NR serves only for ordering: the procedure reads the rows ordered by NR but does not return NR.
const char* const kMorvaRows =
    "create table MORVA_ROWS (NR integer, KST varchar(12), KTR varchar(12), GEGENKST varchar(12), GEGENKTR "
    "varchar(12), KONTIEREXT varchar(3), KOART double precision, BELEGNR varchar(20), BUCHDATUM date, BUCHTEXT "
    "varchar(60), BUCHSEITE varchar(1), BUCHBETRAG double precision, GEGENKONTO double precision, PERIODE smallint)";

// The four pieces go into the template in arg order. period fills %1 (the returns list),
// periodInto fills %2 (the into list), periodSelect fills %3 (the select list) and periodNull
// fills %4 (the echo row's nulls). With withPeriod false, PERIODE is left out of all four. While
// ECHO holds a row, one more row follows the table rows: all its columns are null except BUCHTEXT.
// For arguments 1 to 6, BUCHTEXT is "1|2|3|4|5|6".
QString morvaProcedure(bool withPeriod)
{
    const QString period = withPeriod ? QStringLiteral(", PERIODE smallint") : QString();
    const QString periodInto = withPeriod ? QStringLiteral(", :PERIODE") : QString();
    const QString periodSelect = withPeriod ? QStringLiteral(", PERIODE") : QString();
    const QString periodNull = withPeriod ? QStringLiteral(" PERIODE = null;") : QString();
    return QStringLiteral(
               "create procedure BRQ_MORVA_VAMOEXPORT (A1 integer, A2 integer, A3 integer, A4 smallint, A5 smallint, "
               "A6 smallint) returns (KST varchar(12), KTR varchar(12), GEGENKST varchar(12), GEGENKTR varchar(12), "
               "KONTIEREXT varchar(3), KOART double precision, BELEGNR varchar(20), BUCHDATUM date, BUCHTEXT "
               "varchar(60), BUCHSEITE varchar(1), BUCHBETRAG double precision, GEGENKONTO double precision%1) as "
               "begin for select KST, KTR, GEGENKST, GEGENKTR, KONTIEREXT, KOART, BELEGNR, BUCHDATUM, BUCHTEXT, "
               "BUCHSEITE, BUCHBETRAG, GEGENKONTO%3 from MORVA_ROWS order by NR into :KST, :KTR, :GEGENKST, "
               ":GEGENKTR, :KONTIEREXT, :KOART, :BELEGNR, :BUCHDATUM, :BUCHTEXT, :BUCHSEITE, :BUCHBETRAG, "
               ":GEGENKONTO%2 do suspend; "
               "if (exists(select * from ECHO)) then begin KST = null; KTR = null; GEGENKST = null; GEGENKTR = null; "
               "KONTIEREXT = null; KOART = null; BELEGNR = null; BUCHDATUM = null; BUCHSEITE = null; BUCHBETRAG = "
               "null; GEGENKONTO = null;%4 BUCHTEXT = A1 || '|' || A2 || '|' || A3 || '|' || A4 || '|' || A5 || '|' "
               "|| A6; suspend; end end")
        .arg(period, periodInto, periodSelect, periodNull);
}

// The constructor fills %1 with ", GEGENKONTO double precision", or with nothing for
// MissingColumn. GEGENKONTO therefore sits between HABEN and KZVAMO.
const char* const kAvamoex =
    "create table AVAMOEX (SATZART varchar(2), ANLAGENR integer, LFDMONAT integer, ART varchar(2), KORRNR integer, "
    "BUCHNR integer, KST varchar(12), KTR varchar(12), KONTO double precision, BELEGNR varchar(20), DATUM date, "
    "TEXT varchar(20), SOLL double precision, HABEN double precision%1, KZVAMO varchar(1), VAMOBED varchar(20), "
    "VAMODAT date)";

const char* const kQuilaRows =
    "create table QUILA_ROWS (NR integer, RKST varchar(12), RKTR varchar(12), RKART double precision, RBELEGTYP "
    "varchar(1), RBELEGART varchar(5), RBELEGNR integer, RBELEGDAT date, RTEXT varchar(200), RGESAMT double precision)";

// Each call first inserts one QUILA_MARKS row, so the mark lives in the caller's transaction. A
// row whose RTEXT is 'Fehler' divides by zero, which fails the call after the mark is written. The
// echo row wraps the optional varchar arguments in coalesce, because one null in a || chain makes
// the whole text null.
const char* const kQuilaProcedure =
    "create procedure BRQ_VAMO_EXPORT (A1 varchar(10), A2 varchar(10), A3 integer, A4 integer, A5 varchar(12), A6 "
    "varchar(12), A7 varchar(12), A8 varchar(12), A9 numeric(9,2), A10 numeric(9,2), A11 varchar(9), A12 varchar(5)) "
    "returns (RKST varchar(12), RKTR varchar(12), RKART double precision, RBELEGTYP varchar(1), RBELEGART varchar(5), "
    "RBELEGNR integer, RBELEGDAT date, RTEXT varchar(200), RGESAMT double precision) as "
    "begin insert into QUILA_MARKS (AN) values (1); for select RKST, RKTR, RKART, RBELEGTYP, RBELEGART, RBELEGNR, RBELEGDAT, RTEXT, RGESAMT from QUILA_ROWS "
    "order by NR into :RKST, :RKTR, :RKART, :RBELEGTYP, :RBELEGART, :RBELEGNR, :RBELEGDAT, :RTEXT, :RGESAMT do begin "
    "if (RTEXT = 'Fehler') then RGESAMT = RGESAMT / 0; suspend; end "
    "if (exists(select * from ECHO)) then begin RKST = null; RKTR = null; RKART = null; RBELEGTYP = null; RBELEGART = "
    "null; RBELEGNR = null; RBELEGDAT = null; RGESAMT = null; RTEXT = A1 || '|' || A2 || '|' || A3 || '|' || A4 || "
    "'|' || coalesce(A5, '') || '|' || coalesce(A6, '') || '|' || coalesce(A7, '') || '|' || coalesce(A8, '') || '|' "
    "|| A9 || '|' || A10 || '|' || coalesce(A11, '') || '|' || coalesce(A12, ''); suspend; end end";

// A procedure of the same name without the amount column.
const char* const kQuilaProcedureShort =
    "create procedure BRQ_VAMO_EXPORT (A1 varchar(10), A2 varchar(10), A3 integer, A4 integer, A5 varchar(12), A6 "
    "varchar(12), A7 varchar(12), A8 varchar(12), A9 numeric(9,2), A10 numeric(9,2), A11 varchar(9), A12 varchar(5)) "
    "returns (RKST varchar(12), RKTR varchar(12), RKART double precision, RBELEGTYP varchar(1), RBELEGART varchar(5), "
    "RBELEGNR integer, RBELEGDAT date, RTEXT varchar(200)) as begin suspend; end";

} // namespace

SiblingDb::SiblingDb(SiblingKind kind, const QString& versionRow, SiblingVariant variant)
{
    // The template copy lives in this object's temporary folder.
    path_ = vamo::test::copyTemplateDatabase(dir_.path(), QStringLiteral("BRQ.GDB"));
    db();
    exec(QString::fromLatin1(kBrqdef));
    exec(QString::fromLatin1(kEcho));
    // ECHO holds one row by default, so both procedures append their echo row. Tests that want
    // only the fixture rows delete it first.
    exec(QStringLiteral("insert into ECHO (AN) values (1)"));
    // Every kind other than Morva and Teska, that is Quila, writes "Lomira".
    const char* code = kind == SiblingKind::Morva ? "Morva" : kind == SiblingKind::Teska ? "Teska" : "Lomira";
    // This foreign row is always written, so the database holds a "VI" row of another product
    // besides the product's own.
    exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, F1) values ('VI', 'Fremd', '99.0')"));
    // Only a null QString skips the product's row. An empty but non-null string still writes a row
    // with an empty F1.
    if (!versionRow.isNull())
        exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, F1) values ('VI', ?, ?)"),
             {QString::fromLatin1(code), versionRow});
    switch (kind) {
    case SiblingKind::Morva:
        exec(QString::fromLatin1(kMorvaRows));
        if (variant != SiblingVariant::WithoutProcedure)
            db_->ExecuteImmediate(morvaProcedure(variant != SiblingVariant::MissingColumn), false);
        // The dates are written as dd.mm.yyyy strings. Row 1 is a cost-centre debit ('100', 'S',
        // 100.5) and row 2 a cost-unit credit ('A1', 'H', 20).
        exec(QStringLiteral("insert into MORVA_ROWS values (1, '100', null, null, null, 'K', 4711, 'B1', '15.01.2024', "
                            "'Miete Januar', 'S', 100.5, 1200, 1)"));
        exec(QStringLiteral("insert into MORVA_ROWS values (2, null, 'A1', null, null, 'T', 4711, 'B2', '10.02.2024', "
                            "'Gutschrift', 'H', 20, 1200, 2)"));
        break;
    case SiblingKind::Teska:
        exec(QString::fromLatin1(kAvamoex)
                 .arg(variant == SiblingVariant::MissingColumn ? QString() : QStringLiteral(", GEGENKONTO double precision")));
        // MissingColumn also gets no rows, because every insert below names GEGENKONTO.
        if (variant != SiblingVariant::MissingColumn) {
            // LFDMONAT runs 1 to 5, with dates from 31.12.2023 to 01.04.2024. The import test over
            // 202401 to 202403 books the middle three: amounts 11, 12 (credit) and 13. Row 3
            // starts marked 'A' and row 4 starts with 'X'.
            const char* const rows[] = {
                "insert into AVAMOEX (SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KTR, KONTO, BELEGNR, DATUM, "
                "TEXT, SOLL, HABEN, GEGENKONTO, KZVAMO, VAMOBED) values ('AF', 1, 1, 'A', 0, 1, '100', null, 4711, "
                "'AfA 12', '31.12.2023', 'Dezember', 10, 0, 200, null, null)",
                "insert into AVAMOEX (SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KTR, KONTO, BELEGNR, DATUM, "
                "TEXT, SOLL, HABEN, GEGENKONTO, KZVAMO, VAMOBED) values ('AF', 1, 2, 'A', 0, 2, '100', null, 4711, "
                "'AfA 01', '31.01.2024', 'Januar', 11, 0, 200, null, null)",
                "insert into AVAMOEX (SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KTR, KONTO, BELEGNR, DATUM, "
                "TEXT, SOLL, HABEN, GEGENKONTO, KZVAMO, VAMOBED) values ('AF', 1, 3, 'A', 0, 3, null, 'A1', 4711, "
                "'AfA 02', '29.02.2024', 'Februar', 0, 12, 200, 'A', 'ALT')",
                "insert into AVAMOEX (SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KTR, KONTO, BELEGNR, DATUM, "
                "TEXT, SOLL, HABEN, GEGENKONTO, KZVAMO, VAMOBED) values ('AF', 1, 4, 'A', 0, 4, '100', null, 4711, "
                "'AfA 03', '01.03.2024', 'März', 13, 0, 200, 'X', null)",
                "insert into AVAMOEX (SATZART, ANLAGENR, LFDMONAT, ART, KORRNR, BUCHNR, KST, KTR, KONTO, BELEGNR, DATUM, "
                "TEXT, SOLL, HABEN, GEGENKONTO, KZVAMO, VAMOBED) values ('AF', 1, 5, 'A', 0, 5, '100', null, 4711, "
                "'AfA 04', '01.04.2024', 'April', 14, 0, 200, null, null)",
            };
            for (const char* sql : rows)
                exec(QString::fromUtf8(sql));
        }
        break;
    case SiblingKind::Quila:
        exec(QString::fromLatin1(kQuilaRows));
        // What the procedure writes (in the caller's transaction).
        exec(QStringLiteral("create table QUILA_MARKS (AN smallint)"));
        // MissingColumn installs the short procedure without RGESAMT, whose body returns one row
        // of nulls. WithoutProcedure installs none.
        if (variant == SiblingVariant::Complete)
            db_->ExecuteImmediate(QString::fromLatin1(kQuilaProcedure), false);
        else if (variant == SiblingVariant::MissingColumn)
            db_->ExecuteImmediate(QString::fromLatin1(kQuilaProcedureShort), false);
        exec(QStringLiteral("insert into QUILA_ROWS values (1, '100', null, 4711, 'R', 'RE', 501, '15.01.2024', "
                            "'Ware', 50.25)"));
        // The second row has a negative amount and a cost unit instead of a cost centre.
        exec(QStringLiteral("insert into QUILA_ROWS values (2, null, 'A1', 4711, 'G', 'GU', 502, '20.01.2024', "
                            "'Rücknahme', -5)"));
        break;
    }
}

SiblingDb::~SiblingDb() { release(); }

TsDatabase& SiblingDb::db()
{
    // The connection opens lazily, so a call after release() reopens it with the embedded
    // parameters.
    if (!db_) {
        db_ = std::make_unique<TsDatabase>();
        db_->Open(path_, vamo::test::embeddedParams());
    }
    return *db_;
}

void SiblingDb::release()
{
    // A second release, or the destructor after one, finds db_ null and does nothing.
    if (db_)
        db_->Close();
    db_.reset();
}

void SiblingDb::exec(const QString& sql, const QVariantList& params)
{
    // Each call commits its own transaction, so a change is visible to later statements and other
    // connections as soon as exec returns. Parameters bind by position from 0, in list order.
    TsTransaction tr(db());
    TsStatement st(db(), sql);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    st.Close();
    tr.Commit();
}

std::vector<QVariantList> SiblingDb::rows(const QString& sql, const QVariantList& params)
{
    std::vector<QVariantList> out;
    // The transaction is read-committed and read-only; committing it only ends it.
    TsTransaction tr(db(), TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db(), sql);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    while (st.Next())
        out.push_back(st.Row());
    tr.Commit();
    return out;
}

void SiblingDb::addGeneratedRows(int count)
{
    // One block on the engine: the count is a number of the test, not outside input.
    const QString n = QString::number(count);
    // Only a database that has MORVA_ROWS gets rows; for the other kinds the call changes nothing.
    // Row i gets NR i+10, so the generated rows sort after fixture rows 1 and 2. For i=3 the row
    // is NR 13, KST 'K3', KOART 4003, BELEGNR 'B3' and BUCHBETRAG 3.75.
    if (rows(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'MORVA_ROWS'"))[0][0].toInt() > 0)
        db().ExecuteImmediate(
            QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin insert into "
                           "MORVA_ROWS values (:i + 10, 'K' || mod(:i, 1000), null, null, null, 'K', 4000 + mod(:i, "
                           "100), 'B' || :i, '15.01.2024', 'Text ' || :i, 'S', :i * 1.25, 1200, 1); i = i + 1; end end")
                .arg(n),
            false);
}

} // namespace vamo::exchange::test
