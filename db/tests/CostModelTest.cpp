// The cost model of the client database (db/README.md) against a temporary database with the shipped structure.
#include "admin/reorg/FieldTypeText.h"
#include "admin/reorg/SqlTokenizer.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "db/tests/ClientDatabase.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <cmath>

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;
using vamo::reorg::MetaCatalog;
using vamo::reorg::MetaObject;

namespace {

// Converts a QString for gtest's stream output, which takes std::string but not QString.
std::string str(const QString& s)
{
    return s.toStdString();
}

double num(const QVariant& v)
{
    // A null column, such as a sum over no rows, counts as 0.0, so a missing amount compares equal
    // to a zero one.
    return v.isNull() ? 0.0 : v.toDouble();
}

QString text(const QVariant& v)
{
    // Trimmed so that blank-padded fixed-width key columns compare equal to the literals written
    // in the tests.
    return v.toString().trimmed();
}

// Key of a value line: account, cost type (as text), month.
QString lineKey(const QVariant& ktnr, const QVariant& koartnr, const QVariant& monat)
{
    // Example: ("K100", 4000, 202401) gives "K100|4000.00|202401". The cost type goes through num
    // and two decimals, so 4000 read as an integer and 4000.0 read as a double give the same key;
    // a null cost type gives "0.00".
    return text(ktnr) + QLatin1Char('|') + QString::number(num(koartnr), 'f', 2) + QLatin1Char('|') +
           QString::number(monat.toInt());
}

using Sums = QMap<QString, double>;

void add(Sums& sums, const QString& key, double amount)
{
    // QMap's operator[] inserts 0.0 for a new key, so the first amount starts the sum from zero.
    sums[key] += amount;
}

void expectSameSums(const Sums& expected, const Sums& actual, const char* kind)
{
    // Uses the union of both key sets, so a key present on only one side is still compared;
    // value() returns 0.0 for the absent side, so a sum of exactly 0 on one side matches no key on
    // the other.
    QStringList keys = expected.keys() + actual.keys();
    keys.removeDuplicates();
    // ADD_FAILURE does not abort, so every differing key beyond the 1e-6 tolerance is reported,
    // not just the first.
    for (const QString& k : keys)
        if (std::abs(expected.value(k) - actual.value(k)) > 1e-6)
            ADD_FAILURE() << kind << " " << str(k) << ": postings " << expected.value(k) << ", lines "
                          << actual.value(k);
}

// The invariant of the derivation, computed from the postings as they stand: per account, cost type and month the
// signed amounts on the account as KTNR minus those on it as GKTNR equal its derived lines, for IST, STAT and PLANU.
void expectDerivationInvariant(ClientDatabase& db)
{
    // One expected sum per derived kind, each keyed by lineKey.
    Sums ist, stat, planu;
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select herkunft, ktnr, gktnr, koartnr, monat, kzsh, betrag from k_buch"))) {
        // The origin is compared in upper case, so lower-case origins fall into the same groups.
        const QString origin = text(r[0]).toUpper();
        // A credit side "H" negates the amount. Example: p2 (MU, K100, counter TA1, H 200) gives a
        // = -200 on K100 and +200 on TA1.
        const double a = (text(r[5]).toUpper() == QLatin1String("H") ? -1 : 1) * num(r[6]);
        const QString onK = lineKey(r[1], r[3], r[4]);
        // A counter account exists only if gktnr is non-empty after trimming; a null gktnr reads
        // as an empty string here.
        const bool counter = !text(r[2]).isEmpty();
        const QString onG = lineKey(r[2], r[3], r[4]);
        // M, E, MU and EU book IST on both sides. MS and ES book IST on the account and STAT on
        // the counter account. MP and EP book PLANU on both. Any other origin, such as IV, adds
        // nothing to any sum.
        if (QStringList{"M", "E", "MU", "EU"}.contains(origin)) {
            add(ist, onK, a);
            if (counter)
                add(ist, onG, -a);
        } else if (QStringList{"MS", "ES"}.contains(origin)) {
            add(ist, onK, a);
            if (counter)
                add(stat, onG, -a);
        } else if (QStringList{"MP", "EP"}.contains(origin)) {
            add(planu, onK, a);
            if (counter)
                add(planu, onG, -a);
        }
    }
    // Only lines with a journal number above 0 are taken, so rows written directly with journal
    // number 0 (as plan writers leave them) stay out. Lines whose origin starts with "I" are also
    // excluded, which leaves out allocation lines.
    Sums lineIst, lineStat, linePlanu;
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select kostendef, ktnr, koartnr, monat, sum(fixkost + varkost) from k_autobuch "
             "where journalnr > 0 and herkunft not starting with 'I' group by kostendef, ktnr, koartnr, monat"))) {
        const QString kind = text(r[0]);
        // Any kind other than IST or STAT lands in the PLANU sums, so a line of another kind with
        // a journal number would surface there as a difference.
        Sums& target = kind == QLatin1String("IST") ? lineIst : kind == QLatin1String("STAT") ? lineStat : linePlanu;
        add(target, lineKey(r[1], r[2], r[3]), num(r[4]));
    }
    expectSameSums(ist, lineIst, "IST");
    expectSameSums(stat, lineStat, "STAT");
    expectSameSums(planu, linePlanu, "PLANU");
}

// For each account, activity type, receiver and month, the summed booked quantities of k_identbuch
// must equal the summed actual quantities of the k_mengen rows of kind I. A null receiver gives an
// empty key part on both sides.
void expectQuantityInvariant(ClientDatabase& db)
{
    Sums postings, rows;
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select ktnr, leistnr, empfktnr, monat, buchmenge from k_identbuch")))
        add(postings, text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[3]), num(r[4]));
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select ktnr, leistnr, empfktnr, monat, sum(istmenge) from k_mengen where satzart = 'I' "
             "group by ktnr, leistnr, empfktnr, monat")))
        add(rows, text(r[0]) + "|" + text(r[1]) + "|" + text(r[2]) + "|" + text(r[3]), num(r[4]));
    expectSameSums(postings, rows, "Menge");
}

// The master records the tests refer to. Cost centres 100, 110 and 123456789012 form a chain
// through ueberkst. Cost carrier A1 is addressed as account TA1 and cost centre n as Kn. Cost type
// 4000 has variator 4 and 4100 has variator 0, and activity type 7 exists.
void masterData(ClientDatabase& db)
{
    db.exec(QStringLiteral("insert into kst (kstnr, bezeich1, leistnr) values (100, 'Fertigung', 7)"));
    db.exec(QStringLiteral("insert into kst (kstnr, bezeich1, ueberkst) values (110, 'Dreherei', 100)"));
    db.exec(QStringLiteral("insert into kst (kstnr, bezeich1, ueberkst) values (123456789012, 'Gross', 110)"));
    db.exec(QStringLiteral("insert into ktr (ktrnr, bezeich1) values ('A1', 'Auftrag')"));
    db.exec(QStringLiteral("insert into koart (koartnr, kzkostauft, variator) values (4000, '2', 4)"));
    db.exec(QStringLiteral("insert into koart (koartnr, kzkostauft, variator) values (4100, '3', 0)"));
    db.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich) values (7, 'Stunden')"));
}

QVariant journalOf(ClientDatabase& db, const QString& buText)
{
    // Reads the journal number the database assigned to the posting with this booking text.
    // Hand-written lines use it to attach themselves to that posting.
    return db.value(QStringLiteral("select journalnr from k_buch where butext = ?"), {buText});
}

} // namespace

TEST(CostModel, StructureAppliesToAnEmptyDatabaseWithoutFailure)
{
    // Building the database applies the structure, and every statement that failed is expected to
    // show up in failures().
    ClientDatabase db;
    EXPECT_TRUE(db.failures().isEmpty()) << str(db.failures().join(QStringLiteral("\n")));
    const MetaCatalog catalog = vamo::metadaten::loadMetaDaten();
    QHash<QString, int> expected;
    // Counts the catalog's objects per type. A type with no catalog rows is expected to count 0
    // through QHash::value's default.
    for (const MetaObject& row : catalog.rows())
        ++expected[row.Typ];
    // Each kind's query counts only the user objects of that kind. Tables and views are told apart
    // by rdb$view_blr, triggers, generators and domains are limited to the BRQ_ prefix, and
    // indices named RDB$… are excluded.
    struct Count {
        const char* kind;
        const char* sql;
    } counts[] = {
        {"TABLE", "select count(*) from rdb$relations where rdb$system_flag = 0 and rdb$view_blr is null"},
        {"VIEW", "select count(*) from rdb$relations where rdb$system_flag = 0 and rdb$view_blr is not null"},
        {"PROCEDURE", "select count(*) from rdb$procedures where rdb$system_flag = 0"},
        {"TRIGGER", "select count(*) from rdb$triggers where rdb$system_flag = 0 and rdb$trigger_name starting with 'BRQ_'"},
        {"GENERATOR", "select count(*) from rdb$generators where rdb$generator_name starting with 'BRQ_'"},
        {"DOMAIN", "select count(*) from rdb$fields where rdb$field_name starting with 'BRQ_'"},
        {"INDEX", "select count(*) from rdb$indices where rdb$system_flag = 0 and rdb$index_name not starting with 'RDB$'"},
    };
    // A difference in any kind is reported with its name, and the remaining kinds are still
    // checked.
    for (const Count& c : counts)
        EXPECT_EQ(db.value(QString::fromLatin1(c.sql)).toInt(), expected.value(QString::fromLatin1(c.kind))) << c.kind;
}

// What the database stores is what the files say, so a second check finds no difference: domains read back in
// their text form, the columns' domains, the index segments and the bodies of procedures and triggers.
TEST(CostModel, TheStoredStructureReadsBackAsTheFilesDescribeIt)
{
    // Asserted rather than expected, because every later comparison assumes the full structure was
    // applied.
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    const MetaCatalog catalog = vamo::metadaten::loadMetaDaten();
    for (const QVariantList& r : db.rows(QStringLiteral(
             "select rdb$field_name, rdb$field_type, coalesce(rdb$field_sub_type, 0), "
             "coalesce(rdb$character_length, rdb$field_length), coalesce(rdb$segment_length, 0), "
             "rdb$default_source, coalesce(rdb$null_flag, 0) from rdb$fields where rdb$field_name starting with 'BRQ_'"))) {
        // Rebuilds the domain's type from the system table. The character length is preferred over
        // the byte length because the catalog states lengths in characters.
        vamo::reorg::DomainType d;
        d.typeCode = r[1].toInt();
        d.subType = r[2].toInt();
        d.length = r[3].toInt();
        d.segmentLength = r[4].toInt();
        // A default is set only when the system table holds one, and it is trimmed before being
        // put into the statement text.
        if (!r[5].isNull())
            d.defaultSource = r[5].toString().trimmed();
        d.nullFlag = r[6].toInt();
        // The domain is formatted as a CREATE DOMAIN statement so it can be compared with the
        // catalog's statement for that domain.
        const QString live = QStringLiteral("CREATE DOMAIN %1 AS %2;").arg(text(r[0]), vamo::reorg::FieldTypeText(d, true));
        const MetaObject* target = catalog.find(vamo::reorg::kind::Domain, text(r[0]));
        // A BRQ_ domain in the database with no catalog entry stops the test.
        ASSERT_TRUE(target) << str(text(r[0]));
        EXPECT_TRUE(vamo::reorg::sameStatement(target->RDB, live, false)) << str(live) << " / " << str(target->RDB);
    }
    for (const MetaObject& t : catalog.rows()) {
        if (t.Typ != vamo::reorg::kind::Table)
            continue;
        // Each column is written as NAME=DOMAIN in field position order, so both the order of the
        // columns and their domains must match the catalog.
        QStringList live;
        for (const QVariantList& r : db.rows(QStringLiteral("select rdb$field_name, rdb$field_source from "
                                                            "rdb$relation_fields where rdb$relation_name = ? "
                                                            "order by rdb$field_position"),
                                             {t.Name}))
            live << text(r[0]) + QLatin1Char('=') + text(r[1]);
        QStringList target;
        for (const vamo::metadaten::Column& c : vamo::metadaten::tableColumns(t))
            target << c.name + QLatin1Char('=') + c.definition.toUpper();
        EXPECT_EQ(live, target) << str(t.Name);
    }
    for (const MetaObject& ix : catalog.rows()) {
        if (ix.Typ != vamo::reorg::kind::Index)
            continue;
        // Segments are read in field position order, so an index over the same fields in another
        // order counts as a difference.
        QStringList segments;
        for (const QVariantList& r : db.rows(QStringLiteral("select rdb$field_name from rdb$index_segments where "
                                                            "rdb$index_name = ? order by rdb$field_position"),
                                             {ix.Name}))
            segments << text(r[0]);
        EXPECT_EQ(segments, vamo::metadaten::indexFields(ix)) << str(ix.Name);
        // A null unique flag is read as 0, that is, not unique.
        EXPECT_EQ(db.value(QStringLiteral("select coalesce(rdb$unique_flag, 0) from rdb$indices where rdb$index_name = ?"),
                           {ix.Name}).toInt(),
                  vamo::metadaten::isUniqueIndex(ix) ? 1 : 0)
            << str(ix.Name);
    }
    // The stored source of a body is the text from its "AS" on.
    auto body = [](const QString& text) {
        // Searches for a line that holds only AS, in any case, preceded by a newline. Example:
        // "CREATE PROCEDURE P\nAS\nBEGIN END" gives "AS\nBEGIN END", because mid skips the
        // newline. Without such a line the body is empty.
        const qsizetype as = text.indexOf(QRegularExpression(QStringLiteral("\\nAS\\s*\\n"),
                                                             QRegularExpression::CaseInsensitiveOption));
        return as < 0 ? QString() : text.mid(as + 1);
    };
    // Only procedures and triggers have stored source; every other catalog row is skipped.
    for (const MetaObject& row : catalog.rows()) {
        QString sql;
        if (row.Typ == vamo::reorg::kind::Procedure)
            sql = QStringLiteral("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = ?");
        else if (row.Typ == vamo::reorg::kind::Trigger)
            sql = QStringLiteral("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = ?");
        else
            continue;
        // A procedure's stored source is expected to start after its AS, so "AS\n" is put in front
        // before comparing. A trigger's stored source is compared as it is, so it is expected to
        // include its AS.
        const QString stored = db.value(sql, {row.Name}).toString();
        if (row.Typ == vamo::reorg::kind::Procedure)
            EXPECT_EQ(vamo::reorg::Tokenize(QStringLiteral("AS\n") + stored), vamo::reorg::Tokenize(body(row.RDB)))
                << str(row.Name);
        else
            EXPECT_EQ(vamo::reorg::Tokenize(stored), vamo::reorg::Tokenize(body(row.RDB))) << str(row.Name);
    }
}

TEST(CostModel, PostingsKeepTheirValueLinesThroughInsertsUpdatesAndDeletes)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // One posting per row, with nullptr for no counter account. The origins cover every group
    // expectDerivationInvariant distinguishes, plus IV, which derives nothing.
    struct Posting {
        const char* text;
        const char* origin;
        const char* ktnr;
        const char* gktnr;
        double koartnr;
        int monat;
        const char* side;
        double amount;
    } postings[] = {
        {"p1", "M", "K100", nullptr, 4000, 202401, "S", 1000},
        {"p2", "MU", "K100", "TA1", 4000, 202401, "H", 200},
        {"p3", "MS", "K110", "K100", 4000, 202402, "S", 50},
        {"p4", "MP", "K100", "K110", 4100, 202401, "S", 70},
        {"p5", "E", "TA1", "K110", 4000, 202401, "S", 33.5},
        {"p6", "ES", "K100", nullptr, 4100, 202403, "H", 12},
        {"p7", "EP", "K110", nullptr, 4000, 202401, "S", 8},
        {"p8", "IV", "K100", "K110", 4000, 202401, "S", 99}, // allocation postings derive nothing
    };
    // A missing counter account is bound as a null QVariant. The remaining values are bound in
    // column order.
    for (const Posting& p : postings)
        db.exec(QStringLiteral("insert into k_buch (butext, herkunft, ktnr, gktnr, koartnr, monat, kzsh, betrag) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(p.text), QString::fromLatin1(p.origin), QString::fromLatin1(p.ktnr),
                 p.gktnr ? QVariant(QString::fromLatin1(p.gktnr)) : QVariant(), p.koartnr, p.monat,
                 QString::fromLatin1(p.side), p.amount});
    expectDerivationInvariant(db);
    // The IV posting p8 derives no lines at all.
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch where herkunft = 'IV'")).toInt(), 0);
    // Journal numbers are drawn, account numbers derived, the superior journal number is 0.
    EXPECT_EQ(db.value(QStringLiteral("select count(distinct journalnr) from k_buch where journalnr > 0")).toInt(), 8);
    // The cost centre is derived from the account: K100 gives kstnr 100, and TA1 gives ktrnr "A1".
    EXPECT_EQ(num(db.value(QStringLiteral("select kstnr from k_buch where butext = 'p1'"))), 100.0);
    EXPECT_EQ(text(db.value(QStringLiteral("select ktrnr from k_buch where butext = 'p5'"))), QStringLiteral("A1"));
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_buch where ueberjrnr <> 0")).toInt(), 0);

    // Each change touches one thing the derivation depends on. These are the amount, the side,
    // adding or removing a counter account, the origin (p2 moves from IST to STAT on its counter
    // side, p7 from PLANU to IST), the account together with the month, and the cost type. The
    // list also has an update of a non-value column and deletes.
    struct Change {
        const char* sql;
    } changes[] = {
        {"update k_buch set betrag = 300 where butext = 'p2'"},
        {"update k_buch set kzsh = 'H' where butext = 'p1'"},
        {"update k_buch set gktnr = 'TA1' where butext = 'p1'"},
        {"update k_buch set herkunft = 'MS' where butext = 'p2'"},
        {"update k_buch set ktnr = 'K110', monat = 202405 where butext = 'p4'"},
        {"update k_buch set gktnr = null where butext = 'p3'"},
        {"update k_buch set koartnr = 4100 where butext = 'p5'"},
        {"update k_buch set herkunft = 'M' where butext = 'p7'"},
        {"update k_buch set butext = 'p3x' where butext = 'p3'"}, // no value column: lines untouched
        {"delete from k_buch where butext = 'p6'"},
        {"delete from k_buch where butext = 'p2'"},
    };
    // The invariant is checked after every single statement, so the first change that breaks it is
    // the one reported.
    for (const Change& c : changes) {
        db.exec(QString::fromLatin1(c.sql));
        // Labels any failure in the following check with the statement that preceded it.
        SCOPED_TRACE(c.sql);
        expectDerivationInvariant(db);
    }
    // Every line of a posting splits its amount into fixed and variable parts that add up.
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch a join k_buch b on (a.journalnr = b.journalnr) "
                                      "where a.posnr = 1 and abs(a.fixkost + a.varkost - "
                                      "(case when b.kzsh = 'H' then -b.betrag else b.betrag end)) > 0.000001"))
                  .toInt(),
              0);
}

TEST(CostModel, IdentPostingsKeepTheirQuantityRows)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // A planned row of kind L for the same key as q1. expectQuantityInvariant counts only kind I,
    // so this row does not enter the comparison.
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K100', 7, 'K110', 202401, 80, 100, 'L')"));
    // The statements cover two postings on one key, a posting without a receiver, an amount
    // change, moving a posting's receiver and month at once, and a delete. The invariant is
    // checked after each one.
    for (const char* sql : {
             "insert into k_identbuch (buchtext, herkunft, identnr, ktnr, leistnr, empfktnr, monat, buchmenge) "
             "values ('q1', 'M', 'I1', 'K100', 7, 'K110', 202401, 5)",
             "insert into k_identbuch (buchtext, herkunft, identnr, ktnr, leistnr, empfktnr, monat, buchmenge) "
             "values ('q2', 'E', 'I1', 'K100', 7, 'K110', 202401, 2.5)",
             "insert into k_identbuch (buchtext, herkunft, identnr, ktnr, leistnr, monat, buchmenge) "
             "values ('q3', 'M', 'I2', 'TA1', 7, 202402, 1)",
             "update k_identbuch set buchmenge = 7 where buchtext = 'q1'",
             "update k_identbuch set empfktnr = 'TA1', monat = 202403 where buchtext = 'q2'",
             "delete from k_identbuch where buchtext = 'q3'",
         }) {
        db.exec(QString::fromLatin1(sql));
        SCOPED_TRACE(sql);
        expectQuantityInvariant(db);
    }
    // The cost centre is derived from the account here too: K100 gives 100.
    EXPECT_EQ(num(db.value(QStringLiteral("select kstnr from k_identbuch where buchtext = 'q1'"))), 100.0);
    // The planned row of kind L is untouched by the postings.
    EXPECT_EQ(num(db.value(QStringLiteral("select sum(istmenge) from k_mengen where satzart = 'L'"))), 80.0);
}

TEST(CostModel, TheClosingSwitchKeepsDerivedValuesForItsOwnDeleteOnly)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // The posting in 2023 and its quantity posting are removed with the switch set. The posting in
    // 2024 is removed after the switch is cleared.
    db.exec(QStringLiteral("insert into k_buch (butext, herkunft, ktnr, koartnr, monat, kzsh, betrag) "
                           "values ('alt', 'M', 'K100', 4000, 202301, 'S', 10)"));
    db.exec(QStringLiteral("insert into k_buch (butext, herkunft, ktnr, koartnr, monat, kzsh, betrag) "
                           "values ('neu', 'M', 'K100', 4000, 202401, 'S', 20)"));
    db.exec(QStringLiteral("insert into k_identbuch (buchtext, herkunft, ktnr, leistnr, monat, buchmenge) "
                           "values ('alt', 'M', 'K100', 7, 202301, 3)"));
    // rdb$set_context is a function, so it is called through a select on the one-row rdb$database.
    // The value lives in the session and lasts until it is cleared.
    db.exec(QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', '0') from rdb$database"));
    db.exec(QStringLiteral("delete from k_buch where monat <= 202312"));
    db.exec(QStringLiteral("delete from k_identbuch where monat <= 202312"));
    // The switch is cleared before the last delete. If it were still set, the lines of 'neu' would
    // stay too.
    db.exec(QStringLiteral("select rdb$set_context('USER_SESSION', 'BRQ_VAMO_AFTERDELETE', null) from rdb$database"));
    // The 2023 lines survive the delete with the switch set: 10 in amounts and 3 in quantities.
    EXPECT_EQ(num(db.value(QStringLiteral("select sum(fixkost + varkost) from k_autobuch where monat = 202301"))), 10.0);
    EXPECT_EQ(num(db.value(QStringLiteral("select sum(istmenge) from k_mengen where monat = 202301"))), 3.0);
    db.exec(QStringLiteral("delete from k_buch where butext = 'neu'"));
    // With the switch cleared, deleting a posting removes its derived lines.
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch where monat = 202401")).toInt(), 0);
}

TEST(CostModel, FixedAndVariablePartsFollowPostingAccountAndCostType)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // Cost types 1 and 4 have no variator. Their kzkostauft values '1' and '4' decide the split in
    // the cases below.
    db.exec(QStringLiteral("insert into koart (koartnr, kzkostauft) values (1, '1')"));
    db.exec(QStringLiteral("insert into koart (koartnr, kzkostauft) values (4, '4')"));
    // An account-level variator of 5 for K110 and cost type 4100. In the cases it wins over the
    // cost type's variator 0.
    db.exec(QStringLiteral("insert into k_planvor (ktnr, koartnr, kostendef, variator, kzvariator) "
                           "values ('K110', 4100, 'PLAN', 5, '1')"));
    // A plan for K100 and cost type 1 in January of 300 fixed and 100 variable. A posting of 100
    // is then split 300:400 and 100:400, which gives 75 and 25.
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K100', 1, 202401, 300, 100, 'PLAN')"));
    // Each case gives brq_vamo_fixvar's inputs and the fixed and variable parts expected back. The
    // examples: variator 4 turns 100 into 60 fixed and 40 variable, variator 5 into 50 and 50. A
    // posting flag decides regardless of case ("v" counts as variable), and a negative amount
    // keeps its sign in the part it goes to.
    struct Case {
        const char* ktnr;
        double koartnr;
        int monat;
        const char* btrfixvar;
        double amount;
        double fix;
        double var;
    } cases[] = {
        {"K100", 1, 202401, nullptr, 100, 75, 25},      // in the ratio of the month's plan
        {"K100", 1, 202402, nullptr, 100, 100, 0},      // no plan: all fixed
        {"K100", 4000, 202401, nullptr, 100, 60, 40},   // the cost type's variator 4
        {"K100", 4100, 202401, nullptr, 100, 100, 0},   // all fixed
        {"K110", 4100, 202401, nullptr, 100, 50, 50},   // the account's own variator wins
        {"K100", 4, 202401, nullptr, -100, 0, -100},    // all variable
        {"K100", 4, 202401, "F", 100, 100, 0},          // the posting decides
        {"K100", 4000, 202401, "v", 100, 0, 100},
        {"K100", 99, 202401, nullptr, 100, 100, 0},     // unknown cost type: all fixed
    };
    for (const Case& c : cases) {
        // The procedure returns its values through returning_values, so an execute block wraps the
        // call and suspends once to hand them back as one row. The parameters are bound in the
        // order k, ko, m, b, a.
        const auto r = db.rows(QStringLiteral("execute block (k varchar(13) = ?, ko double precision = ?, "
                                              "m integer = ?, b varchar(1) = ?, a double precision = ?) "
                                              "returns (f double precision, v double precision) as begin "
                                              "execute procedure brq_vamo_fixvar (:k, :ko, :m, :b, :a) "
                                              "returning_values :f, :v; suspend; end"),
                               {QString::fromLatin1(c.ktnr), c.koartnr, c.monat,
                                c.btrfixvar ? QVariant(QString::fromLatin1(c.btrfixvar)) : QVariant(), c.amount});
        // Exactly one row is expected, since the block suspends once.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(num(r[0][0]), c.fix, 1e-9) << c.ktnr << " " << c.koartnr << " " << c.monat;
        EXPECT_NEAR(num(r[0][1]), c.var, 1e-9) << c.ktnr << " " << c.koartnr << " " << c.monat;
    }
}

TEST(CostModel, CostProceduresSumByKindOriginAndTarget)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // K100 / 4000: 1000 debit (600 fixed, 400 variable by variator 4), 200 credit moved to TA1 (-120/-80);
    // MS: 50 on K110, STAT -50 on K100 in February; plan 500/500 in January; degree of employment in January
    // (80 + 5) / 100 = 0.85, so the target of January is 500 fixed and 425 variable.
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, koartnr, monat, kzsh, betrag) "
                           "values ('M', 'K100', 4000, 202401, 'S', 1000)"));
    // The MU credit of 200 lowers K100 by 200 and raises TA1 by 200. Its 120 fixed and 80 variable
    // follow from variator 4.
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, gktnr, koartnr, monat, kzsh, betrag) "
                           "values ('MU', 'K100', 'TA1', 4000, 202401, 'H', 200)"));
    // Flagged 'V', so its 50 is all variable. Its counter account K100 receives STAT -50 in
    // February.
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, gktnr, koartnr, monat, kzsh, betrag, btrfixvar) "
                           "values ('MS', 'K110', 'K100', 4000, 202402, 'S', 50, 'V')"));
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K100', 4000, 202401, 500, 500, 'PLAN')"));
    // Only APLAN is affected here. It shows up as aplanges 100 and leaves the PLAN values at
    // 500/500.
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K100', 4000, 202401, 100, 0, 'APLAN')"));
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K100', 7, 'K110', 202401, 80, 100, 'L')"));
    // The quantity booking of 5 is added to the L row's 80, which gives the degree of employment
    // of 85.
    db.exec(QStringLiteral("insert into k_identbuch (herkunft, ktnr, leistnr, empfktnr, monat, buchmenge) "
                           "values ('M', 'K100', 7, 'K110', 202401, 5)"));
    // An allocation line of a distribution: its own origin group "V".
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, koartnr, monat, kzsh, betrag, verrechnr, butext) "
                           "values ('IV', 'K100', 4000, 202401, 'H', 30, 5, 'ilv')"));
    // The IV posting derives nothing itself, so its allocation line is written directly and tied
    // to the posting through the journal number.
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, herkunft, "
                           "fixkost, varkost) values ('K100', 4000, 202401, 'ISTV', ?, 1, 'IV', -30, 0)"),
            {journalOf(db, QStringLiteral("ilv"))});

    const auto e = db.rows(QStringLiteral(
        "select rkoartnr, rmonat, rherkunft, istges, istfix, istvar, planges, planfix, planvar, sollges, sollfix, "
        "sollvar, aplanges, asollvar, statges from brq_vamo_kosten_ktnr('K100', 202401, 202412, 'N', 'J', 'E') "
        "order by rherkunft"));
    // With these arguments the two rows are the origin groups F and V, ordered by origin; the
    // month is reported as 0.
    ASSERT_EQ(e.size(), 2u);
    const QVariantList& f = e[0];
    EXPECT_EQ(text(f[2]), QStringLiteral("F"));
    EXPECT_EQ(f[1].toInt(), 0);
    // Indexed like the columns, so entries 0 to 2 are placeholders and the loop starts at 3. IST
    // 800 is 1000 - 200, with 480 = 600 - 120 and 320 = 400 - 80. Plan is 1000, target 925 (500 +
    // 425), APLAN 100 and STAT -50.
    const double expectedF[] = {4000, 0, 0, 800, 480, 320, 1000, 500, 500, 925, 500, 425, 100, 0, -50};
    for (int i = 3; i < 15; ++i)
        EXPECT_NEAR(num(f[i]), expectedF[i], 1e-9) << "column " << i;
    EXPECT_EQ(text(e[1][2]), QStringLiteral("V"));
    // The V group holds only the allocation line's -30.
    EXPECT_NEAR(num(e[1][3]), -30, 1e-9);

    const auto b = db.rows(QStringLiteral(
        "select rmonat, rherkunft, istges, sollvar, statges from brq_vamo_kosten_ktnr('K100', 202401, 202412, 'J', "
        "'J', 'B') order by rmonat"));
    // With these arguments the rows are per month in one origin group "B": January and February,
    // which holds the STAT -50.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0][0].toInt(), 202401);
    EXPECT_EQ(text(b[0][1]), QStringLiteral("B"));
    // January's IST of 770 is the F group's 800 together with the allocation line's -30.
    EXPECT_NEAR(num(b[0][2]), 770, 1e-9);
    EXPECT_NEAR(num(b[0][3]), 425, 1e-9);
    EXPECT_EQ(b[1][0].toInt(), 202402);
    EXPECT_NEAR(num(b[1][4]), -50, 1e-9);

    const auto k = db.rows(QStringLiteral(
        "select rktnr, rherkunft, istges, statges from brq_vamo_kosten_koart('4000', 202401, 202412, 'N', 'J', 'E') "
        "order by rktnr, rherkunft"));
    // By cost type 4000 across accounts: K100 has 800 in F and -30 in V, K110 has 50 from the MS
    // posting, and TA1 has 200 as the counter account of the MU credit.
    ASSERT_EQ(k.size(), 4u);
    // The expected account and origin per row, in the order rktnr, rherkunft.
    const char* expectedK[][2] = {{"K100", "F"}, {"K100", "V"}, {"K110", "F"}, {"TA1", "F"}};
    const double expectedIst[] = {800, -30, 50, 200};
    for (size_t i = 0; i < k.size(); ++i) {
        EXPECT_EQ(text(k[i][0]), QString::fromLatin1(expectedK[i][0]));
        EXPECT_EQ(text(k[i][1]), QString::fromLatin1(expectedK[i][1]));
        EXPECT_NEAR(num(k[i][2]), expectedIst[i], 1e-9) << i;
    }

    const auto p = db.rows(QStringLiteral("select rkoartnr, planges, planfix, planvar, aplanges, istges "
                                          "from brq_vamo_plankosten('K100', 202401, 202412, 'N', 'J')"));
    // One row for the one cost type with plan figures. Its IST of 770 again includes the
    // allocation line.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(num(p[0][1]), 1000, 1e-9);
    EXPECT_NEAR(num(p[0][4]), 100, 1e-9);
    EXPECT_NEAR(num(p[0][5]), 770, 1e-9);

    // (80 + 5) / 100 = 0.85, returned as 85. K110 sends no quantities, so its result is 0.
    EXPECT_NEAR(num(db.value(QStringLiteral("select rbggrad from brq_vamo_bg_grad('K100', 202401, 202412)"))), 85,
                1e-9);
    EXPECT_NEAR(num(db.value(QStringLiteral("select rbggrad from brq_vamo_bg_grad('K110', 202401, 202412)"))), 0,
                1e-9);
}

TEST(CostModel, WritersKeepOneRowPerKey)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // A posting without a counter account derives exactly one IST line. The check below relies on
    // that.
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, koartnr, monat, kzsh, betrag) "
                           "values ('MS', 'K100', 4000, 202401, 'S', 5)"));
    // Each writer runs twice on the same key with different values, so a second call has to
    // replace or keep the first row rather than add another.
    for (int i = 0; i < 2; ++i) {
        db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K100', 4000, 202401, ?, 7, 'PLAN')"), {i + 1});
        db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K100', 7, null, 202401, ?, 2, 'L')"), {i + 3});
        db.exec(QStringLiteral("execute procedure brq_vamo_insert_lart_sender ('K110', 7)"));
    }
    const auto plan = db.rows(QStringLiteral("select fixkost, varkost, journalnr, posnr from k_autobuch "
                                             "where kostendef = 'PLAN'"));
    // A single PLAN row holding the second call's fixed amount of 2. Its journal number is 0,
    // which keeps it out of expectDerivationInvariant.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(num(plan[0][0]), 2.0);
    EXPECT_EQ(plan[0][2].toInt(), 0);
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch where kostendef = 'IST'")).toInt(), 1);
    const auto q = db.rows(QStringLiteral("select istmenge, planmenge from k_mengen where satzart = 'L'"));
    ASSERT_EQ(q.size(), 1u);
    // A single L row holding the second call's 4.
    EXPECT_EQ(num(q[0][0]), 4.0);
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_leistvor where ktnr = 'K110' and leistnr = 7")).toInt(), 1);
}

TEST(CostModel, TreesViewsAndCounters)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // Cost centres 200 and 201 point at each other, and 300 points at itself.
    db.exec(QStringLiteral("insert into kst (kstnr, ueberkst) values (200, 201)"));
    db.exec(QStringLiteral("insert into kst (kstnr, ueberkst) values (201, 200)"));
    db.exec(QStringLiteral("insert into kst (kstnr, ueberkst) values (300, 300)"));

    // Lists the tree below a start account as "account/level", in the procedure's row order.
    auto tree = [&](const char* start) {
        QStringList out;
        for (const QVariantList& r : db.rows(QStringLiteral("select rktnr, rebene from brq_vamo_kt_tree(?, 0, 0)"),
                                             {QString::fromLatin1(start)}))
            out << text(r[0]) + QLatin1Char('/') + text(r[1]);
        return out;
    };
    // Starting at K0 gives the chain from masterData at levels 1 to 3. The 12-digit cost centre
    // keeps all of its digits in the account key.
    EXPECT_EQ(tree("K0"), (QStringList{"K100/1", "K110/2", "K123456789012/3"}));
    EXPECT_EQ(tree("K200"), QStringList{"K201/1"}); // the cycle ends at its start
    // A cost centre that is its own superior yields no rows.
    EXPECT_EQ(tree("K300"), QStringList{});
    // Starting at "T" lists the cost carriers.
    EXPECT_EQ(tree("T"), QStringList{"TA1/1"});

    QStringList keys;
    // The view lists every cost centre and cost carrier as an account key, the cyclic ones
    // included.
    for (const QVariantList& r : db.rows(QStringLiteral("select ktnr from brq_vamo_kstktr order by ktnr")))
        keys << text(r[0]);
    EXPECT_EQ(keys, (QStringList{"K100", "K110", "K123456789012", "K200", "K201", "K300", "TA1"}));

    // Sets the fiscal year to run from April to March.
    db.exec(QStringLiteral("insert into brqdef (satzart, w1, w2) values ('KO1', '01.04.2024', '31.03.2025')"));
    // Plan rows in months 202302 and 202513 stretch the range of years. 202302 falls in the year
    // that starts in April 2022, the first of three years expected.
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, fixkost, varkost) "
                           "values ('K100', 4000, 202302, 'PLAN', 1, 0)"));
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, fixkost, varkost) "
                           "values ('K100', 4000, 202513, 'PLAN', 1, 0)"));
    const auto years = db.rows(QStringLiteral("select jahr, vmon, bmon, zeitraum from brq_va_jahrestabelle order by jahr"));
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0][0].toInt(), 2022);
    EXPECT_EQ(years[0][1].toInt(), 4);
    EXPECT_EQ(years[0][2].toInt(), 3);
    EXPECT_EQ(text(years[0][3]), QStringLiteral("01.04.2022 - 31.03.2023"));
    EXPECT_EQ(years[2][0].toInt(), 2024);

    // Activity tree: type, sender, receiver with the quantities of the range.
    db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K100', 7, 'K110', 202401, 80, 100, 'L')"));
    // An empty account selects all senders.
    const auto lt = db.rows(QStringLiteral("select rowner, rparent, rfunktion, rist, rplan "
                                           "from brq_vamo_load_leistung('', 202401, 202412, '0')"));
    // A node follows its children (its sums are theirs): receiver, sender, activity type.
    ASSERT_EQ(lt.size(), 3u);
    // Owners are built by concatenation: "L" plus the activity type, then "S" plus the sender,
    // then the receiver.
    EXPECT_EQ(text(lt[2][0]), QStringLiteral("L7"));
    EXPECT_EQ(text(lt[1][0]), QStringLiteral("L7SK100"));
    EXPECT_EQ(text(lt[1][1]), QStringLiteral("L7"));
    EXPECT_EQ(text(lt[1][2]), QStringLiteral("Sender-Kst. Fertigung"));
    EXPECT_EQ(text(lt[0][0]), QStringLiteral("L7SK100K110"));
    EXPECT_EQ(text(lt[0][1]), QStringLiteral("L7SK100"));
    EXPECT_EQ(num(lt[0][3]), 80.0);
    EXPECT_EQ(num(lt[0][4]), 100.0);
    EXPECT_EQ(num(lt[2][3]), 80.0);
    // TA1 sends nothing, so the tree for it is empty.
    EXPECT_TRUE(db.rows(QStringLiteral("select rowner from brq_vamo_load_leistung('TA1', 202401, 202412, '1')")).empty());
    // The receivers' names are those of their master records (none for an account without one); with the flag "0"
    // (the quantity form, which asks for each receiver's name once) they are left to the caller, every other column
    // as with a name.
    for (const char* receiver : {"TA1", "K999", "K123456789012", "ta1"})
        db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K100', 7, ?, 202401, 1, 2, 'L')"),
                {QString::fromLatin1(receiver)});
    // The same columns under both flags, so every row can be compared column by column.
    const QString treeRows = QStringLiteral(
        "select rowner, rparent, rfunktion, rnr, rbezeichner, rist, rplan, rkeyval, rleistnr, rktnr, rempfktnr "
        "from brq_vamo_load_leistung('', 202401, 202412, ?)");
    const auto named = db.rows(treeRows, {QStringLiteral("1")});
    const auto unnamed = db.rows(treeRows, {QStringLiteral("0")});
    // A receiver's kind letter counts in either case; a key in lower case finds no master record.
    const QMap<QString, std::pair<QVariant, QString>> names{
        {"L7SK100K110", {"Dreherei", QStringLiteral("Empfänger-Kst. 110")}},
        {"L7SK100K123456789012", {"Gross", QStringLiteral("Empfänger-Kst. 123456789012")}},
        {"L7SK100K999", {QVariant(), QStringLiteral("Empfänger-Kst. 999")}},
        {"L7SK100TA1", {"Auftrag", QStringLiteral("Empfänger-Ktr. A1")}},
        {"L7SK100ta1", {QVariant(), QStringLiteral("Empfänger-Ktr. a1")}}};
    // 7 rows: activity type 7, sender K100, and its five receivers (K110 plus the four added
    // above).
    ASSERT_EQ(named.size(), 7u);
    ASSERT_EQ(unnamed.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        const QString owner = text(named[i][0]);
        SCOPED_TRACE(str(owner));
        // A row with a receiver in column 10 must be one of the expected receivers. The sender and
        // activity type rows have none.
        const bool receiver = !named[i][10].isNull();
        EXPECT_EQ(receiver, names.contains(owner));
        // Apart from the name column of receiver rows, both flags must give identical values in
        // every column.
        for (int c = 0; c < named[i].size(); ++c) {
            if (receiver && c == 4)
                continue;
            EXPECT_EQ(named[i][c], unnamed[i][c]) << "column " << c;
        }
        if (!receiver)
            continue;
        // The name must be null exactly where no master record exists, as for K999 and lower-case
        // ta1.
        EXPECT_EQ(named[i][4].isNull(), names[owner].first.isNull());
        EXPECT_EQ(text(named[i][4]), names[owner].first.toString());
        // The label keeps the receiver's kind letter and number even when no master record is
        // found.
        EXPECT_EQ(text(named[i][2]), names[owner].second);
        EXPECT_TRUE(unnamed[i][4].isNull()) << str(text(unnamed[i][4]));
    }

    // Allocation rows: counters, distribution number, trees.
    db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Kalk')"));
    db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('V', 5, 'Verteil')"));
    // No number is given on insert, yet a distribution definition is expected to get a
    // distribution number above 0.
    const int verteilnr = db.value(QStringLiteral("select verteilnr from k_verrech where kzverrech = 'V'")).toInt();
    EXPECT_GT(verteilnr, 0);
    // A distribution position to K110 with 60 actual and 50 planned. load_verteil reports it
    // below.
    db.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) values (?, 1, 'K110', 60, 50)"),
            {verteilnr});
    // One assignment of kind V and one of kind A on K100 and 4000. Per the counters, A counts in
    // anzabgrenz and V in anzverteil.
    db.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                           "values (1, 1, 'V', 5, 'K100', 4000)"));
    db.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                           "values (1, 2, 'A', 5, 'K100', 4000)"));
    // Joins the first three columns with commas. A missing row gives an empty string.
    auto counters = [&](const char* sql) {
        const auto r = db.rows(QString::fromLatin1(sql));
        return r.empty() ? QString() : text(r[0][0]) + "," + text(r[0][1]) + "," + text(r[0][2]);
    };
    EXPECT_EQ(counters("select anzabgrenz, anzverteil, anzumlage from kst where kstnr = 100"), QStringLiteral("1,1,0"));
    EXPECT_EQ(counters("select anzabgrenz, anzverteil, anzumlage from koart where koartnr = 4000"),
              QStringLiteral("1,1,0"));
    // Moving the A row to TA1 takes its count from cost centre 100 and gives it to cost carrier
    // A1.
    db.exec(QStringLiteral("update k_verrtab set ktnr = 'TA1' where verrtabnr = 2"));
    EXPECT_EQ(counters("select anzabgrenz, anzverteil, anzumlage from kst where kstnr = 100"), QStringLiteral("0,1,0"));
    EXPECT_EQ(counters("select anzabgrenz, anzverteil, anzumlage from ktr where ktrnr = 'A1'"), QStringLiteral("1,0,0"));
    db.exec(QStringLiteral("delete from k_verrtab where verrtabnr = 2"));
    EXPECT_EQ(counters("select anzabgrenz, anzverteil, anzumlage from ktr where ktrnr = 'A1'"), QStringLiteral("0,0,0"));

    // No allocation has run: the rows carry no amounts. Then one distribution posting of 30 from K100 to K110.
    auto verrech = [&]() {
        // The allocation tree of kind V for K100 over 2024, with flag '1' and the user ADMIN.
        return db.rows(QStringLiteral("select rowner, rparent, rnr, rist, rkeyval, rkalknr "
                                      "from brq_vamo_load_verrech('V', 'K100', 202401, 202412, '1', 'ADMIN')"));
    };
    auto r = verrech();
    ASSERT_EQ(r.size(), 2u);
    // Here the parent row VK1 comes before its child V1, and the child's key names its assignment
    // row.
    EXPECT_EQ(text(r[0][0]), QStringLiteral("VK1"));
    EXPECT_EQ(text(r[1][0]), QStringLiteral("V1"));
    EXPECT_EQ(text(r[1][1]), QStringLiteral("VK1"));
    EXPECT_EQ(text(r[1][4]), QStringLiteral("verrtabnr=1"));
    EXPECT_EQ(num(r[1][3]), 0.0);
    db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, koartnr, monat, kzsh, betrag, verrechnr, butext) "
                           "values ('IV', 'K100', 4000, 202401, 'H', 30, 5, 'ilv')"));
    const QVariant j = journalOf(db, QStringLiteral("ilv"));
    // Two lines of the allocation posting: -30 on K100 and +30 on K110, both tied to the posting's
    // journal number.
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, herkunft, "
                           "fixkost, varkost) values ('K100', 4000, 202401, 'ISTV', ?, 1, 'IV', -30, 0)"), {j});
    db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, herkunft, "
                           "fixkost, varkost) values ('K110', 4000, 202401, 'ISTV', ?, 2, 'IV', 30, 0)"), {j});
    r = verrech();
    ASSERT_EQ(r.size(), 2u);
    // The assignment row now carries K100's -30.
    EXPECT_EQ(num(r[1][3]), -30.0);
    const auto v = db.rows(QStringLiteral("select rowner, rparent, rfunktion, rist, rplan, rkeyval "
                                          "from brq_vamo_load_verteil('V', 202401, 202412, '1', 'ADMIN')"));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(text(v[0][0]), QStringLiteral("V5"));
    // The definition row V5 carries 30. Its position to K110 carries the 60 stored in k_verteil
    // rather than an amount booked on K110.
    EXPECT_EQ(num(v[0][3]), 30.0);
    EXPECT_EQ(text(v[1][1]), QStringLiteral("V5"));
    EXPECT_EQ(text(v[1][2]), QStringLiteral("K110"));
    EXPECT_EQ(num(v[1][3]), 60.0);
    EXPECT_EQ(text(v[1][5]), QStringLiteral("verrechnr=5"));
    // Deleting the allocation posting removes its lines; deleting the definition (once no assignment row uses it)
    // its distribution rows.
    db.exec(QStringLiteral("delete from k_buch where butext = 'ilv'"));
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_autobuch where herkunft = 'IV'")).toInt(), 0);
    // The assignment row is removed first, so the definition is no longer in use when it is
    // deleted.
    db.exec(QStringLiteral("delete from k_verrtab where verrtabnr = 1"));
    db.exec(QStringLiteral("delete from k_verrech where kzverrech = 'V'"));
    EXPECT_EQ(db.value(QStringLiteral("select count(*) from k_verteil")).toInt(), 0);
}

// The activity tree's groups are the quantities' groups merged with the presets rows of kind L, in the order of
// activity type, sender and receiver: presets rows before, between and after the quantities of a sender, of a sender
// or activity type without quantities, with the key of a quantities' group (which they add nothing to), without a
// receiver as empty and as null, and of activity types that do not exist; for all senders and for one account.
TEST(CostModel, ActivityTreeMergesThePresetsRowsIntoTheQuantitiesGroups)
{
    ClientDatabase db;
    ASSERT_TRUE(db.failures().isEmpty());
    masterData(db);
    // Activity types 3 and 8 get quantities but no master record; the tree leaves them out.
    db.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich) values (5, 'Ruesten')"));
    db.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich) values (9, 'Pruefen')"));
    struct Quantity {
        const char* sender;
        int type;
        const char* receiver;
        double ist, plan;
        const char* kind;
    };
    for (const Quantity& q : {Quantity{"K100", 3, "K110", 9, 9, "L"}, Quantity{"K100", 7, "K110", 80, 100, "L"},
                              Quantity{"K100", 7, "TA1", 1, 2, "L"}, Quantity{"K300", 7, "K110", 3, 4, "I"},
                              Quantity{"K100", 8, "K110", 7, 8, "L"}, Quantity{"K110", 9, "K100", 5, 6, "I"}})
        db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen (?, ?, ?, 202401, ?, ?, ?)"),
                {QString::fromLatin1(q.sender), q.type, QString::fromLatin1(q.receiver), q.ist, q.plan,
                 QString::fromLatin1(q.kind)});
    struct Preset {
        const char* sender;
        int type;
        const char* receiver; // nullptr: the sender itself
    };
    // Of these, K100/7/K110 shares the key of a quantities group and must not add a second row.
    // The receivers "" and null must both produce no receiver row. K999 and TA1 appear only
    // through presets, and type 8 does not exist.
    for (const Preset& p : {Preset{"K100", 5, nullptr}, Preset{"K100", 5, "K200"}, Preset{"K100", 7, nullptr},
                            Preset{"K100", 7, "K110"}, Preset{"K100", 7, "K123456789012"}, Preset{"K200", 7, nullptr},
                            Preset{"K200", 7, ""}, Preset{"K200", 7, "K110"}, Preset{"K999", 7, "K100"},
                            Preset{"K100", 8, "K300"}, Preset{"K110", 9, "K999"}, Preset{"TA1", 9, nullptr}})
        db.exec(QStringLiteral("insert into k_leistvor (satzart, ktnr, leistnr, empfktnr) values ('L', ?, ?, ?)"),
                {QString::fromLatin1(p.sender), p.type,
                 p.receiver ? QVariant(QString::fromLatin1(p.receiver)) : QVariant(QMetaType(QMetaType::QString))});
    // All twelve presets rows are stored, including those sharing a key with a quantities group.
    ASSERT_EQ(db.value(QStringLiteral("select count(*) from k_leistvor")).toInt(), 12);

    // Owner, parent, quantities; a sender is listed by a presets row or quantities of kind L, an activity type's
    // sums are those of all its senders.
    const QStringList l5{"L5SK100K200|L5SK100|0|0", "L5SK100|L5|0|0", "L5||0|0"};
    // K100's type 7 sum is 81|102 = 80 + 1 and 100 + 2. The preset receiver K123456789012 appears
    // with 0|0.
    const QStringList l7k100{"L7SK100K110|L7SK100|80|100", "L7SK100K123456789012|L7SK100|0|0",
                             "L7SK100TA1|L7SK100|1|2", "L7SK100|L7|81|102"};
    const QStringList l9k110{"L9SK110K100|L9SK110|5|6", "L9SK110K999|L9SK110|0|0", "L9SK110|L9|5|6"};
    const struct {
        const char* account;
        QStringList rows;
    } cases[] = {
        {"", l5 + l7k100 +
                 QStringList{"L7SK200K110|L7SK200|0|0", "L7SK200|L7|0|0", "L7SK999K100|L7SK999|0|0",
                             "L7SK999|L7|0|0", "L7||84|106"} +
                 l9k110 + QStringList{"L9STA1|L9|0|0", "L9||5|6"}},
        {"K100", l5 + l7k100 + QStringList{"L7||81|102"}},
        {"K110", l9k110 + QStringList{"L9||5|6"}},
        {"K300", QStringList{"L7||3|4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // These columns carry no names, so both flags must give the same rows in the same order.
        for (const char* flag : {"0", "1"}) {
            QStringList rows;
            for (const QVariantList& r : db.rows(QStringLiteral("select rowner, rparent, rist, rplan "
                                                                "from brq_vamo_load_leistung(?, 202401, 202412, ?)"),
                                                 {QString::fromLatin1(c.account), QString::fromLatin1(flag)}))
                rows << text(r[0]) + "|" + text(r[1]) + "|" + QString::number(num(r[2])) + "|" +
                            QString::number(num(r[3]));
            EXPECT_EQ(rows, c.rows) << "flag " << flag;
        }
    }
}
