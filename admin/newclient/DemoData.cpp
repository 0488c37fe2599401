/*
 * Fills a newly created client database with demo cost-accounting data inside one transaction that
 * is committed at the very end. Writer runs each SQL text once per supplied row with named
 * parameters. The longer series of postings, plans and quantities use their own statements in
 * loops over the months. Order matters: persons, groups and activity types come before the cost
 * centres that refer to them, and cost types come before the lists, calculations and tables that
 * name them. The BRQDEF counters are raised last, to the highest numbers inserted.
 */
#include "admin/newclient/DemoData.h"

#include "framework/db/TsDatabase.h"

#include <QVariantMap>

namespace vamo::newclient {

namespace {

using Row = std::initializer_list<std::pair<const char*, QVariant>>;

// Binds parameters and executes statements against one database and the caller's transaction. It
// holds references, so both must outlive it.
class Writer {
public:
    Writer(TsDatabase& db, TsTransaction& tr) : db_(db), tr_(tr) {}
    // One statement, run once per row with the row's values bound by name.
    void rows(const char* sql, std::initializer_list<Row> rows)
    {
        TsStatement st(db_, QString::fromUtf8(sql));
        // Parameters are not cleared between rows, so each row in one call lists every name the
        // SQL uses. Rows that leave a column empty pass QString() rather than omitting the key.
        for (const Row& row : rows) {
            for (const auto& [name, value] : row)
                st.SetParam(QString::fromLatin1(name), value);
            st.Execute(tr_);
        }
    }

    // A single empty row executes the SQL exactly once with no parameters bound.
    void exec(const char* sql) { rows(sql, {Row{}}); }

private:
    TsDatabase& db_;
    TsTransaction& tr_;
};

QString s(const char* text)
{
    // Literals are decoded as UTF-8 so that texts with umlauts, such as Löhne, arrive intact.
    return QString::fromUtf8(text);
}

} // namespace

// Uses today's date only for its year. The fiscal year, postings and plans all fall into that
// year, and the one exception is an opening date in the year before.
void InsertDemoData(TsDatabase& db, const QDate& today)
{
    const int year = today.year();
    // The period key is year*100+month: month 3 of year Y gives Y*100+3, a number that orders by
    // year first, then month.
    const auto monat = [year](int month) { return year * 100 + month; };
    // One transaction for every statement, shared by Writer and by the separate TsStatements
    // below.
    TsTransaction tr(db);
    Writer w(db, tr);

    // The fiscal year is the calendar year (the default data brings the "KO1" row without dates).
    w.rows("update or insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', :W1, :W2) "
           "matching (SATZART, IND1, IND2, IND3)",
           {{{"W1", QStringLiteral("01.01.%1").arg(year)}, {"W2", QStringLiteral("31.12.%1").arg(year)}}});

    // Persons 1 and 2 are the PERSONALNR values that the cost centres and cost object 100 below
    // use.
    w.rows("insert into PERSONAL (PERSONALNR, NAME1, NAME2, ORT) values (:NR, :N1, :N2, :ORT)",
           {{{"NR", 1}, {"N1", s("Meier")}, {"N2", s("Hans")}, {"ORT", s("Musterstadt")}},
            {{"NR", 2}, {"N1", s("Schulz")}, {"N2", s("Anna")}, {"ORT", s("Musterstadt")}}});
    // Cost-centre groups of kind K; the cost centres below refer to groups 1 and 2.
    w.rows("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values ('K', :NR, :BEZ)",
           {{{"NR", 1}, {"BEZ", s("Produktion")}}, {{"NR", 2}, {"BEZ", s("Verwaltung und Vertrieb")}}});
    // Activity types 1 to 3, used later as LEISTNR of cost centres, quantities and ident numbers.
    w.rows("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT, ERFASSART, SUMANZEIGE, KZISTERF, ANLBED) "
           "values (:NR, :BEZ, :EINH, 'M', 'S', 'J', 'ADMIN')",
           {{{"NR", 1}, {"BEZ", s("Fertigungsstunden")}, {"EINH", s("Std")}},
            {{"NR", 2}, {"BEZ", s("Maschinenstunden")}, {"EINH", s("Std")}},
            {{"NR", 3}, {"BEZ", s("Lagerbewegungen")}, {"EINH", s("Stk")}}});
    // The cost centres form a small tree: 3100 and 3200 name 3000 as UEBERKST, and the others get
    // 0. PERS, LEIST and GRP refer to the rows inserted above; 1000 and 2000 get LEIST 0.
    w.rows("insert into KST (KSTNR, SUCHNAME, BEZEICH1, BEZEICH2, UEBERKST, PERSONALNR, LEISTNR, GRUPPENNR, KZSPERREN, "
           "VIP, ANLBED, ANLDATUM) values (:NR, :SUCH, :BEZ, :BEZ2, :UEBER, :PERS, :LEIST, :GRP, ' ', '0', 'ADMIN', "
           "current_timestamp)",
           {{{"NR", 1000}, {"SUCH", s("VERWALT")}, {"BEZ", s("Verwaltung")}, {"BEZ2", QString()}, {"UEBER", 0}, {"PERS", 2}, {"LEIST", 0}, {"GRP", 2}},
            {{"NR", 2000}, {"SUCH", s("VERTRIEB")}, {"BEZ", s("Vertrieb")}, {"BEZ2", QString()}, {"UEBER", 0}, {"PERS", 2}, {"LEIST", 0}, {"GRP", 2}},
            {{"NR", 3000}, {"SUCH", s("FERTIG")}, {"BEZ", s("Fertigung")}, {"BEZ2", s("Werk 1")}, {"UEBER", 0}, {"PERS", 1}, {"LEIST", 1}, {"GRP", 1}},
            {{"NR", 3100}, {"SUCH", s("FERTDREH")}, {"BEZ", s("Dreherei")}, {"BEZ2", s("Werk 1")}, {"UEBER", 3000}, {"PERS", 1}, {"LEIST", 1}, {"GRP", 1}},
            {{"NR", 3200}, {"SUCH", s("FERTMONT")}, {"BEZ", s("Montage")}, {"BEZ2", s("Werk 1")}, {"UEBER", 3000}, {"PERS", 1}, {"LEIST", 2}, {"GRP", 1}},
            {{"NR", 4000}, {"SUCH", s("LAGER")}, {"BEZ", s("Lager")}, {"BEZ2", QString()}, {"UEBER", 0}, {"PERS", 2}, {"LEIST", 3}, {"GRP", 2}}});
    // Cost object numbers are strings, so they are bound as QString. These top-level rows are
    // inserted before 110 and 120 name 100 as UEBERKTR.
    w.rows("insert into KTR (KTRNR, SUCHNAME, BEZEICH1, ANLBED) values (:NR, :SUCH, :BEZ, 'ADMIN')",
           {{{"NR", s("100")}, {"SUCH", s("STANDARD")}, {"BEZ", s("Standardprodukt")}},
            {{"NR", s("200")}, {"SUCH", s("SONDER")}, {"BEZ", s("Sonderanfertigung")}},
            {{"NR", s("300")}, {"SUCH", s("SERVICE")}, {"BEZ", s("Kundendienst")}}});
    // Two cost objects under the standard product (its manager 1), and the special order opened last year.
    w.rows("insert into KTR (KTRNR, UEBERKTR, SUCHNAME, BEZEICH1, ANLBED) values (:NR, '100', :SUCH, :BEZ, 'ADMIN')",
           {{{"NR", s("110")}, {"SUCH", s("PLATZ1")}, {"BEZ", s("Plätze Halle 1")}},
            {{"NR", s("120")}, {"SUCH", s("PLATZ2")}, {"BEZ", s("Plätze Halle 2")}}});
    w.exec("update KTR set PERSONALNR = 1 where KTRNR = '100'");
    // The special order's opening date is 1 January of the year before today's year.
    w.rows("update KTR set EROEFDATUM = :D where KTRNR = '200'", {{{"D", QDate(year - 1, 1, 1)}}});
    // Six cost types. 4000, 4100, 4200 and 4300 are used by the postings below, and 8000 is the
    // highest KOART number the demo inserts.
    w.rows("insert into KOART (KOARTNR, SUCHNAME, BEZEICH1, KONTENART, KZKOSTAUFT, ANLBED) "
           "values (:NR, :SUCH, :BEZ, :ART, :AUFT, 'ADMIN')",
           {{{"NR", 4000}, {"SUCH", s("LOHN")}, {"BEZ", s("Löhne")}, {"ART", s("1")}, {"AUFT", s("4")}},
            {{"NR", 4100}, {"SUCH", s("GEHALT")}, {"BEZ", s("Gehälter")}, {"ART", s("1")}, {"AUFT", s("3")}},
            {{"NR", 4200}, {"SUCH", s("MIETE")}, {"BEZ", s("Raumkosten")}, {"ART", s("1")}, {"AUFT", s("3")}},
            {{"NR", 4300}, {"SUCH", s("ENERGIE")}, {"BEZ", s("Energie")}, {"ART", s("1")}, {"AUFT", s("4")}},
            {{"NR", 4900}, {"SUCH", s("URLAUB")}, {"BEZ", s("Urlaubsrückstellung")}, {"ART", s("3")}, {"AUFT", s("3")}},
            {{"NR", 8000}, {"SUCH", s("ERLOES")}, {"BEZ", s("Umsatzerlöse")}, {"ART", s("2")}, {"AUFT", s("1")}}});

    // Cost types with decimals, split by a variator, and a cost-type group.
    w.rows("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values ('A', :NR, :BEZ)",
           {{{"NR", 1}, {"BEZ", s("Personalkosten")}}});
    // 4110.5 and the variator 4.5 are bound as doubles. The same 4110.5 reappears in K_BABKOART
    // and in the cost-object posting below.
    w.rows("insert into KOART (KOARTNR, SUCHNAME, BEZEICH1, KONTENART, KZKOSTAUFT, VARIATOR, KZGEZUORD, KZSH, KZMORVA, "
           "GRUPPENNR, ANLBED, ANLDATUM) values (:NR, :SUCH, :BEZ, '1', :AUFT, :VAR, 'G', 'S', 'J', :GRP, 'ADMIN', "
           "current_timestamp)",
           {{{"NR", 4110.5}, {"SUCH", s("SOZIAL")}, {"BEZ", s("Soziale Abgaben")}, {"AUFT", s("3")}, {"VAR", 0}, {"GRP", 1}},
            {{"NR", 4400}, {"SUCH", s("INSTAND")}, {"BEZ", s("Instandhaltung")}, {"AUFT", s("2")}, {"VAR", 4.5}, {"GRP", 0}}});
    // Puts wages and salaries into the cost-type group 1 of kind A inserted just above, next to
    // the social charges.
    w.exec("update KOART set GRUPPENNR = 1 where KOARTNR in (4000, 4100)");
    // A cost allocation sheet list: the personnel side costs (the social charges and the holiday accrual), wages,
    // rooms, their sum, a separator and the total; every posted cost type is on one of its lines, so that the total
    // is what was posted. List 2 with calculations: reference ranges, a surcharge on the production line and a
    // percentage line.
    w.exec("insert into K_BABLISTEN (LISTENNR, BEZEICH) values (1, 'Kostenarten-BAB')");
    w.rows("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL, KZKSTKTR, KZLEERZEIL, KZZUORD, KZREFKST, "
           "KZREFKTR) values (1, :NR, :BEZ, :KZ, 'N', ' ', 'N', ' ', 'J', 'J')",
           {{{"NR", 1}, {"BEZ", s("Personalnebenkosten")}, {"KZ", s("1")}},
            {{"NR", 10}, {"BEZ", s("Personalkosten")}, {"KZ", s("1")}},
            {{"NR", 20}, {"BEZ", s("Raumkosten")}, {"KZ", s("1")}},
            {{"NR", 30}, {"BEZ", s("Summe Gemeinkosten")}, {"KZ", s("2")}},
            {{"NR", 40}, {"BEZ", QString()}, {"KZ", s("-")}},
            {{"NR", 50}, {"BEZ", s("Gesamtkosten")}, {"KZ", s("3")}}});
    w.rows("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (1, :NR, :KOART)",
           {{{"NR", 1}, {"KOART", 4110.5}}, {{"NR", 1}, {"KOART", 4900}}, {{"NR", 10}, {"KOART", 4000}},
            {{"NR", 10}, {"KOART", 4100}}, {{"NR", 20}, {"KOART", 4200}}, {{"NR", 20}, {"KOART", 4300}}});
    // List 2 differs from list 1 by KZLISTENART '2'; its K_BAB rows below also fill the
    // calculation columns.
    w.exec("insert into K_BABLISTEN (LISTENNR, BEZEICH, KZLISTENART) values (2, 'Kalkulation', '2')");
    w.rows("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL, BABZUSCHL, BABOP1, BABOP2, KZKSTKTR, "
           "KZLEERZEIL, KZZUORD, REFKST, KZREFKST, REFKTR, KZREFKTR, REFKOART, ISTFIX, PLANFIX) values (2, :NR, :BEZ, :KZ, "
           ":ZU, :BASIS, :OP1, :OP2, ' ', 'N', ' ', :KST, 'J', :KTR, 'J', :KOART, :PROZ, :PROZ)",
           {{{"NR", 10}, {"BEZ", s("Fertigungskosten")}, {"KZ", s("1")}, {"ZU", s("N")}, {"BASIS", 0}, {"OP1", 0}, {"OP2", 0},
             {"KST", s("3000-3200")}, {"KTR", QString()}, {"KOART", s("4000-4400")}, {"PROZ", 0}},
            {{"NR", 20}, {"BEZ", s("Verwaltungskosten")}, {"KZ", s("1")}, {"ZU", s("N")}, {"BASIS", 0}, {"OP1", 0}, {"OP2", 0},
             {"KST", s("1000")}, {"KTR", QString()}, {"KOART", s("4000-4400")}, {"PROZ", 0}},
            {{"NR", 30}, {"BEZ", s("Verwaltungszuschlag")}, {"KZ", s("1")}, {"ZU", s("J")}, {"BASIS", 10}, {"OP1", 0},
             {"OP2", 0}, {"KST", s("3000-3200")}, {"KTR", QString()}, {"KOART", QString()}, {"PROZ", 10}},
            {{"NR", 40}, {"BEZ", s("Herstellkosten")}, {"KZ", s("2")}, {"ZU", s("N")}, {"BASIS", 0}, {"OP1", 0}, {"OP2", 0},
             {"KST", QString()}, {"KTR", QString()}, {"KOART", QString()}, {"PROZ", 0}},
            {{"NR", 50}, {"BEZ", s("Anteil Verwaltung")}, {"KZ", s("P")}, {"ZU", s("N")}, {"BASIS", 0}, {"OP1", 20},
             {"OP2", 40}, {"KST", QString()}, {"KTR", QString()}, {"KOART", QString()}, {"PROZ", 0}}});
    // One TI row per BAB list, keyed by the list number in IND2; the remaining values are the same
    // for both lists.
    w.rows("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values ('TI', 'K_BAB', :L, '', "
           "'BAB-Zeilen', 'BABNR', '1', '9999', '0', '1')",
           {{{"L", s("1")}}, {{"L", s("2")}}});
    // Seasonal keys: even, and one for a business with a summer and a December peak.
    w.rows("insert into K_SAISON (SAISONNR, BEZEICH, PERIODE1, PERIODE2, PERIODE3, PERIODE4, PERIODE5, PERIODE6, "
           "PERIODE7, PERIODE8, PERIODE9, PERIODE10, PERIODE11, PERIODE12, GESAMT, ANLBED, ANLDATUM) values (:NR, :BEZ, "
           ":P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :G, 'ADMIN', current_timestamp)",
           {{{"NR", 1}, {"BEZ", s("Gleichmäßig")}, {"P1", 1}, {"P2", 1}, {"P3", 1}, {"P4", 1}, {"P5", 1}, {"P6", 1},
             {"P7", 1}, {"P8", 1}, {"P9", 1}, {"P10", 1}, {"P11", 1}, {"P12", 1}, {"G", 12}},
            {{"NR", 2}, {"BEZ", s("Saisongeschäft")}, {"P1", 0.5}, {"P2", 0.5}, {"P3", 0.8}, {"P4", 1}, {"P5", 1.2},
             {"P6", 1.5}, {"P7", 1.5}, {"P8", 1.2}, {"P9", 1}, {"P10", 0.8}, {"P11", 0.5}, {"P12", 1.5}, {"G", 12}}});

    // Manual postings (origin M) in the first three months; amounts all fixed or all variable by the cost type.
    struct Posting {
        const char* ktnr;
        // A double, so that cost type 4110.5 fits.
        double koartnr;
        double amount;
    };
    // Account numbers combine a prefix with the number: K3000 is cost centre 3000 and T100 is cost
    // object 100.
    const Posting postings[] = {{"K3000", 4000, 12000}, {"K3000", 4200, 3000}, {"K3000", 4900, 500},
                                {"K3100", 4000, 6000},  {"K3100", 4300, 800},  {"K3200", 4000, 4500},
                                {"K1000", 4100, 9000},  {"K2000", 4100, 7000}, {"K4000", 4200, 1500},
                                {"T100", 4110.5, 2000}};
    // One statement is reused for 10 postings × 3 months = 30 rows, each dated the 15th, with
    // every parameter rebound for each row.
    TsStatement post(db, QStringLiteral(
                             "insert into K_BUCH (HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, BELEGNR, BUTEXT) "
                             "values ('M', :DATUM, :MONAT, :KTNR, :KOART, 'S', :BETRAG, :BELEG, :TEXT)"));
    // BELEGNR runs from 1 to 30 across the months and is bound as a string.
    int beleg = 1;
    for (int month = 1; month <= 3; ++month)
        for (const Posting& p : postings) {
            post.SetParam(QStringLiteral("DATUM"), QDate(year, month, 15));
            post.SetParam(QStringLiteral("MONAT"), monat(month));
            post.SetParam(QStringLiteral("KTNR"), QString::fromLatin1(p.ktnr));
            post.SetParam(QStringLiteral("KOART"), p.koartnr);
            // Each month adds 10% of the first month's amount: 12000 gives 12000, 13200 and 14400.
            // The arithmetic is done in double, so nothing is truncated.
            post.SetParam(QStringLiteral("BETRAG"), p.amount + p.amount * (month - 1) / 10);
            post.SetParam(QStringLiteral("BELEG"), QString::number(beleg++));
            post.SetParam(QStringLiteral("TEXT"), QStringLiteral("Monatskosten"));
            post.Execute(tr);
        }

    // Plan and alternative plan for the whole year.
    struct Plan {
        const char* ktnr;
        int koartnr;
        double fix, var;
        const char* kind;
    };
    // K3000 with 4000 has both a PLAN and an APLAN entry. The 6 entries × 12 months give 72
    // procedure calls.
    const Plan plans[] = {{"K3000", 4000, 4000, 8000, "PLAN"}, {"K3000", 4200, 3000, 0, "PLAN"},
                          {"K3000", 4000, 4200, 8400, "APLAN"}, {"K3100", 4000, 0, 6000, "PLAN"},
                          {"K3200", 4000, 0, 5000, "PLAN"},     {"K1000", 4100, 9000, 0, "PLAN"}};
    TsStatement plan(db, QStringLiteral("execute procedure BRQ_VAMO_INSERT_PLAN (:KTNR, :KOART, :MONAT, :FIX, :VAR, :KIND)"));
    // Plans cover all twelve months, while postings and quantities cover only the first three.
    for (int month = 1; month <= 12; ++month)
        for (const Plan& p : plans) {
            plan.SetParam(QStringLiteral("KTNR"), QString::fromLatin1(p.ktnr));
            plan.SetParam(QStringLiteral("KOART"), p.koartnr);
            plan.SetParam(QStringLiteral("MONAT"), monat(month));
            plan.SetParam(QStringLiteral("FIX"), p.fix);
            plan.SetParam(QStringLiteral("VAR"), p.var);
            plan.SetParam(QStringLiteral("KIND"), QString::fromLatin1(p.kind));
            plan.Execute(tr);
        }

    // Quantities of kind L: the cost centres as senders of their reference activity types; 3000 also sends
    // production hours to 3100.
    w.exec("insert into K_LEISTVOR (SATZART, KTNR, LEISTNR, EMPFKTNR, PLANMENGE, ISTMENGE) "
           "values ('L', 'K3000', 1, 'K3100', 0, 0)");
    struct Quantity {
        const char* ktnr;
        int leistnr;
        const char* empf;
        double plan, actual;
    };
    // Only the K3000 → K3100 row names a receiver, the same pair given in K_LEISTVOR just above.
    // The 4 rows × 3 months give 12 K_MENGEN rows, all with JOURNALNR 0.
    const Quantity quantities[] = {{"K3000", 1, "", 300, 240}, {"K3000", 1, "K3100", 100, 90},
                                   {"K3100", 1, "", 100, 90},  {"K3200", 2, "", 200, 150}};
    TsStatement qty(db, QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, "
                                       "PLANMENGE, ISTMENGE) values ('L', :KTNR, :LEIST, :EMPF, :MONAT, 0, :PLAN, :IST)"));
    for (int month = 1; month <= 3; ++month)
        for (const Quantity& q : quantities) {
            qty.SetParam(QStringLiteral("KTNR"), QString::fromLatin1(q.ktnr));
            qty.SetParam(QStringLiteral("LEIST"), q.leistnr);
            qty.SetParam(QStringLiteral("EMPF"), QString::fromLatin1(q.empf));
            qty.SetParam(QStringLiteral("MONAT"), monat(month));
            qty.SetParam(QStringLiteral("PLAN"), q.plan);
            qty.SetParam(QStringLiteral("IST"), q.actual);
            qty.Execute(tr);
        }

    // Two ident numbers and their manual quantity postings in the first three months (each derives its K_MENGEN
    // row of kind I).
    w.rows("insert into IDENT (IDENTNR, SUCHNAME, BEZEICH1, BEZEICH2, KTNR, LEISTNR, VIP, ANLBED) "
           "values (:NR, :SUCH, :BEZ, :BEZ2, :KTNR, :LEIST, '0', 'ADMIN')",
           {{{"NR", s("1001")}, {"SUCH", s("DREHER")}, {"BEZ", s("Dreher")}, {"BEZ2", s("Schicht 1")}, {"KTNR", s("K3100")}, {"LEIST", 1}},
            {{"NR", s("1002")}, {"SUCH", s("MONTEUR")}, {"BEZ", s("Monteur")}, {"BEZ2", s("Schicht 1")}, {"KTNR", s("K3200")}, {"LEIST", 2}}});
    struct IdentPosting {
        const char* identnr;
        const char* ktnr;
        int leistnr;
        const char* empf;
        double menge;
    };
    const IdentPosting identPostings[] = {{"I1001", "K3100", 1, "T100", 80}, {"I1001", "K3100", 1, "T200", 40},
                                          {"I1002", "K3200", 2, "T100", 120}};
    TsStatement identPost(db, QStringLiteral("insert into K_IDENTBUCH (HERKUNFT, BUCHDATUM, MONAT, IDENTNR, KTNR, LEISTNR, "
                                             "EMPFKTNR, BUCHMENGE, BUCHTEXT, AENDBED) values ('M', :DATUM, :MONAT, :IDENT, "
                                             ":KTNR, :LEIST, :EMPF, :MENGE, :TEXT, 'ADMIN')"));
    // 3 postings × 3 months = 9 rows, each dated the 20th.
    for (int month = 1; month <= 3; ++month)
        for (const IdentPosting& p : identPostings) {
            identPost.SetParam(QStringLiteral("DATUM"), QDate(year, month, 20));
            identPost.SetParam(QStringLiteral("MONAT"), monat(month));
            identPost.SetParam(QStringLiteral("IDENT"), QString::fromLatin1(p.identnr));
            identPost.SetParam(QStringLiteral("KTNR"), QString::fromLatin1(p.ktnr));
            identPost.SetParam(QStringLiteral("LEIST"), p.leistnr);
            identPost.SetParam(QStringLiteral("EMPF"), QString::fromLatin1(p.empf));
            // Quantities rise by 10 per month: 80 gives 80, 90 and 100.
            identPost.SetParam(QStringLiteral("MENGE"), p.menge + 10 * (month - 1));
            identPost.SetParam(QStringLiteral("TEXT"), QStringLiteral("Monatsmengen"));
            identPost.Execute(tr);
        }

    // One calculation with a surcharge on the wages of 3000.
    w.rows("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values (:KZ, :NR, :BEZ)",
           {{{"KZ", s("0")}, {"NR", 1}, {"BEZ", s("Monatsabrechnung")}},
            {{"KZ", s("Z")}, {"NR", 1}, {"BEZ", s("Gemeinkostenzuschlag Fertigung")}}});
    // Table entry 1 of calculation 1 applies surcharge Z 1 to cost centre 3000 and cost type 4000.
    // It is inserted after the K_VERRECH row it names.
    w.exec("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR, ANLBED, ANLDATUM) "
           "values (1, 1, 'J', 'Z', 1, 'K3000', 4000, 'ADMIN', current_timestamp)");
    // The surcharge is an overhead rate: the room and energy costs of production over the wages of the cost
    // objects.
    w.exec("update K_VERRECH set KZVERTEIL = 'G', REFKST1 = '3000-3200', KZREFKST1 = 'J', REFKOART1 = '4200-4300', "
           "KZREFKTR1 = 'J', REFKTR2 = ' -zzzzzzzzzzzz', KZREFKTR2 = 'J', REFKOART2 = '4000' "
           "where KZVERRECH = 'Z' and VERRECHNR = 1");
    // A definition of every other kind in calculation 1: the holiday accrual of the turnery by its own plan,
    // the machine hours of assembly charged by activity type, the energy of the turnery distributed by fixed
    // values and the administration apportioned over the production range.
    w.exec("insert into KOART (KOARTNR, SUCHNAME, BEZEICH1, KONTENART, KZKOSTAUFT, ANLBED) values "
           "(7000, 'ILV', 'Innerbetriebliche Leistungen', '4', '3', 'ADMIN')");
    // Cost types 7000 and 6000 are inserted before K_VERRTAB entries 12 and 14 below name them.
    w.exec("insert into KOART (KOARTNR, SUCHNAME, BEZEICH1, KONTENART, KZKOSTAUFT, ANLBED) values "
           "(6000, 'UMLAGE', 'Umlage Verwaltung', '5', '3', 'ADMIN')");
    // Every row binds all ten names, with the unused ones as QString(), because Writer keeps
    // earlier bindings. V 2 is the second key of kind V; V 1 follows further down.
    w.rows("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH, KZVERTEIL, KZPREISE, KZLARTPREISE, REFLEISTNR, "
           "REFKST1, KZREFKST1, SENDEKOART, ANLBED, ANLDATUM) values (:KZ, :NR, :BEZ, :ART, :PREISE, :LART, :LEIST, "
           ":KST, :KZKST, :SENDE, 'ADMIN', current_timestamp)",
           {{{"KZ", s("A")}, {"NR", 1}, {"BEZ", s("Urlaubsrückstellung")}, {"ART", s("2")}, {"PREISE", QString()},
             {"LART", QString()}, {"LEIST", QString()}, {"KST", QString()}, {"KZKST", QString()}, {"SENDE", QString()}},
            {{"KZ", s("R")}, {"NR", 1}, {"BEZ", s("Maschinenstunden Montage")}, {"ART", s("L")}, {"PREISE", s("2")},
             {"LART", s("N")}, {"LEIST", s("2")}, {"KST", QString()}, {"KZKST", QString()}, {"SENDE", QString()}},
            {{"KZ", s("V")}, {"NR", 2}, {"BEZ", s("Energie Dreherei")}, {"ART", s("F")}, {"PREISE", QString()},
             {"LART", QString()}, {"LEIST", QString()}, {"KST", QString()}, {"KZKST", QString()}, {"SENDE", QString()}},
            {{"KZ", s("U")}, {"NR", 1}, {"BEZ", s("Umlage Verwaltung")}, {"ART", s("B")}, {"PREISE", QString()},
             {"LART", QString()}, {"LEIST", QString()}, {"KST", s("3000-3200")}, {"KZKST", s("J")}, {"SENDE", s("4100")}}});
    // The apportionment U 1 gets the wages cost type 4000 as REFKOART1.
    w.exec("update K_VERRECH set REFKOART1 = '4000' where KZVERRECH = 'U' and VERRECHNR = 1");
    // insert ... select copies VERTEILNR from the V 2 row, so it runs after that row exists and
    // inserts nothing if no row matches. The shares 50, 30 and 20 add up to 100.
    w.rows("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT) select VERTEILNR, :POS, :KTNR, :PLAN, :IST "
           "from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 2",
           {{{"POS", 1}, {"KTNR", s("K3200")}, {"PLAN", 50}, {"IST", 50}},
            {{"POS", 2}, {"KTNR", s("K4000")}, {"PLAN", 30}, {"IST", 30}},
            {{"POS", 3}, {"KTNR", s("T100")}, {"PLAN", 20}, {"IST", 20}}});
    // Entries 11 to 14 tie each definition above to its cost centre and cost type in calculation
    // 1.
    w.rows("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR, ANLBED, ANLDATUM) "
           "values (1, :NR, 'J', :KZ, :VNR, :KTNR, :KOART, 'ADMIN', current_timestamp)",
           {{{"NR", 11}, {"KZ", s("A")}, {"VNR", 1}, {"KTNR", s("K3100")}, {"KOART", 4900}},
            {{"NR", 12}, {"KZ", s("R")}, {"VNR", 1}, {"KTNR", s("K3200")}, {"KOART", 7000}},
            {{"NR", 13}, {"KZ", s("V")}, {"VNR", 2}, {"KTNR", s("K3100")}, {"KOART", 4300}},
            {{"NR", 14}, {"KZ", s("U")}, {"VNR", 1}, {"KTNR", s("K1000")}, {"KOART", 6000}}});
    // The accrual's plan: the account "A" + number under cost type 0, with its presets row.
    w.exec("insert into K_PLANVOR (KTNR, KOARTNR, KOSTENDEF, ERFASART, VONPERIOD, BISPERIOD, AENDBED) "
           "values ('A1', 0, 'PLAN', 'M', 1, 12, 'ADMIN')");
    // Only MONAT is bound. 600 fixed per month makes 7200 for the year on account A1.
    TsStatement accrualPlan(db, QStringLiteral("execute procedure BRQ_VAMO_INSERT_PLAN ('A1', 0, :MONAT, 600, 0, 'PLAN')"));
    for (int month = 1; month <= 12; ++month) {
        accrualPlan.SetParam(QStringLiteral("MONAT"), monat(month));
        accrualPlan.Execute(tr);
    }
    // Groups of cost objects, ident numbers and activity types.
    w.rows("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values (:KZ, :NR, :BEZ)",
           {{{"KZ", s("T")}, {"NR", 1}, {"BEZ", s("Serienprodukte")}},
            {{"KZ", s("I")}, {"NR", 1}, {"BEZ", s("Rohstoffe")}},
            {{"KZ", s("L")}, {"NR", 1}, {"BEZ", s("Fertigungsleistungen")}}});
    // An account-assignment key: administration and sales share by percentages.
    w.exec("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH, KZVERTEIL) "
           "values ('V', 1, 'Kontierung Verwaltung/Vertrieb', 'P')");
    // The same pattern for key V 1: 60 and 40 add up to 100.
    w.rows("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT) select VERTEILNR, :POS, :KTNR, :PLAN, :IST "
           "from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1",
           {{{"POS", 1}, {"KTNR", s("K1000")}, {"PLAN", 60}, {"IST", 60}},
            {{"POS", 2}, {"KTNR", s("K2000")}, {"PLAN", 40}, {"IST", 40}}});
    // A job: the cost centres exported into KST.csv of the client folder (the action list as a data-set text).
    w.rows("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION, AENDBED, AENDDATUM) values (1, :BEZ, :DEF, 'ADMIN', "
           "current_timestamp)",
           {{{"BEZ", s("Kostenstellen exportieren")},
             {"DEF", s("Bezeichnung=C50\u00a6Art=C50\u00a6Aktiv=C1\u00a6Tabelle=C255\u00a6exporttabelle=C255\u00a6\u00ff\r\n"
                       "Kostenstellen exportieren\u00a6Export\u00a61\u00a6KST - Kostenstellen\u00a6KST.csv\u00a6\u00ff\r\n")}}});
    // Each TI row's W3 gets the highest number the demo uses for that table, for example 1 for the
    // single job.
    w.exec("update BRQDEF set W3 = '1' where SATZART = 'TI' and IND1 = 'K_JOBS'");
    // Persons, groups and keys continue after the demo's numbers as well.
    w.exec("update BRQDEF set W3 = '2' where SATZART = 'TI' and IND1 = 'PERSONAL'");
    w.exec("update BRQDEF set W3 = '2' where SATZART = 'TI' and IND1 = 'K_GRUPPEN' and IND2 = 'K'");
    w.exec("update BRQDEF set W3 = '1' where SATZART = 'TI' and IND1 = 'K_GRUPPEN' and IND2 in ('T', 'A', 'I', 'L')");
    // K_VERRECH kind V uses numbers 1 and 2, and kinds A, R, U and Z use only 1.
    w.exec("update BRQDEF set W3 = '2' where SATZART = 'TI' and IND1 = 'K_VERRECH' and IND2 = 'V'");
    w.exec("update BRQDEF set W3 = '1' where SATZART = 'TI' and IND1 = 'K_VERRECH' and IND2 in ('A', 'R', 'U', 'Z')");
    // New cost centres, cost types and seasonal keys continue after the demo's numbers.
    w.exec("update BRQDEF set W3 = '4000' where SATZART = 'TI' and IND1 = 'KST'");
    // 8000 is the highest KOART number here, above 7000 and 6000 added for calculation 1.
    w.exec("update BRQDEF set W3 = '8000' where SATZART = 'TI' and IND1 = 'KOART'");
    w.exec("update BRQDEF set W3 = '2' where SATZART = 'TI' and IND1 = 'K_SAISON'");
    w.exec("update BRQDEF set W3 = '3' where SATZART = 'TI' and IND1 = 'K_LEISTUNG'");
    // An update whose TI row does not exist changes nothing, so these counters only take effect
    // where the default data brought the row.
    w.exec("update BRQDEF set W3 = '1002' where SATZART = 'TI' and IND1 = 'IDENT'");
    // Nothing is committed until every statement above has run; an exception from any of them
    // means this line is never reached.
    tr.Commit();
}

} // namespace vamo::newclient
