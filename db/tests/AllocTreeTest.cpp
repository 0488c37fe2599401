// The calculation tree and the reference selections (db/README.md, "Allocations"): tables of cases.
#include "db/tests/AllocSupport.h"
#include "framework/db/DatabaseError.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

using namespace vamo::dbtest;

namespace {

// Converts to std::string so gtest prints QString values readably in failure messages.
std::string str(const QString& s)
{
    return s.toStdString();
}

// The columns of one tree row that the tests check; the rest of the procedure's result is read but
// not kept.
struct TreeRow {
    QString owner, parent, funktion, nr, keyval, loaded, detail;
    int kalknr = 0, ebene = 0;
    double ist = 0;
};

// Reads the whole tree of BRQ_VAMO_LOAD_ILV for a period range, all of 2025 by default, for
// operator TEST.
std::vector<TreeRow> topLevel(ClientDatabase& db, int von = 202501, int bis = 202512)
{
    std::vector<TreeRow> out;
    // Result columns are taken by index: 0 owner, 1 parent, 3 function, 4 number, 10 key value, 12
    // loaded, 13 detail, 11 calculation, 14 level, 6 actual amount. A change to the select list
    // must keep these indexes.
    for (const QVariantList& r : db.rows(
             QStringLiteral("select rowner as owner, rparent as parent, rkzberech as kzberech, rfunktion as funktion, "
                            "rnr as nr, rbezeichner as bezeichner, rist as wist, rplan as wplan, raplan as waplan, "
                            "rstat as wstat, rkeyval as keyval, rkalknr as kalknr, rloaded as loaded, RDETAILINFO, "
                            "rebene as ebene from brq_vamo_load_ilv(?, ?, '0', ?)"),
             {von, bis, QStringLiteral("TEST")}))
        out.push_back({r[0].toString().trimmed(), r[1].toString().trimmed(), r[3].toString().trimmed(),
                       r[4].toString().trimmed(), r[10].toString().trimmed(), r[12].toString().trimmed(),
                       r[13].toString().trimmed(), r[11].toInt(), r[14].toInt(), r[6].toDouble()});
    return out;
}

} // namespace

TEST(AllocTree, AnEmptyCalculationHasItsFiveKindRows)
{
    ClientDatabase db;
    // A single calculation with number 7 and no assignment rows.
    db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 7, 'Leer')"));
    const auto rows = topLevel(db);
    // One calculation row plus one row per kind: 1 + 5 = 6.
    ASSERT_EQ(6u, rows.size());
    // The calculation row is owner C7 at the root (parent "0") and shows its description as its
    // function.
    EXPECT_EQ("C7", str(rows[0].owner));
    EXPECT_EQ("0", str(rows[0].parent));
    EXPECT_EQ("Leer", str(rows[0].funktion));
    QString kinds;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ("C7", str(rows[i].parent));
        EXPECT_EQ(2, rows[i].ebene);
        EXPECT_TRUE(rows[i].keyval.isEmpty());
        // Collects the first letter of each kind row's owner, which must come out in the order A,
        // Z, R, V, U.
        kinds += rows[i].owner.left(1);
    }
    EXPECT_EQ("AZRVU", str(kinds));
}

TEST(AllocTree, TheExampleTreeKeepsThePropertiesTheFormRelieOn)
{
    ClientDatabase db;
    loadAllocExample(db);
    bookExample(db);
    const auto rows = topLevel(db);
    // Indexes rows by owner to look up parents; a duplicate owner is reported, and the later row
    // replaces the earlier one in the index.
    QHash<QString, const TreeRow*> byOwner;
    for (const TreeRow& r : rows) {
        EXPECT_FALSE(byOwner.contains(r.owner)) << "owner twice: " << str(r.owner);
        byOwner.insert(r.owner, &r);
    }
    int assignments = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& r = rows[i];
        EXPECT_EQ(1, r.kalknr);
        // Every non-root row must point to an existing owner one level up.
        if (r.parent != QLatin1String("0")) {
            ASSERT_TRUE(byOwner.contains(r.parent)) << str(r.owner);
            EXPECT_EQ(byOwner[r.parent]->ebene + 1, r.ebene) << str(r.owner);
        }
        if (r.ebene >= 2) { // owners and parents of kind and assignment rows begin with the kind letter
            EXPECT_EQ(r.owner.left(1), r.ebene == 2 ? r.owner.left(1) : r.parent.left(1));
        }
        // Level 3 rows are the assignment rows. Each must be followed directly by its detail row,
        // which carries the same key and a function beginning with "Kostenart ".
        if (r.ebene == 3) {
            ++assignments;
            EXPECT_TRUE(r.keyval.startsWith(QLatin1String("verrtabnr="))) << str(r.keyval);
            // ASSERT stops the test before rows[i + 1] would be read past the end.
            ASSERT_LT(i + 1, rows.size());
            EXPECT_EQ("1", str(rows[i + 1].detail)) << "detail line after " << str(r.owner);
            EXPECT_EQ(r.keyval, rows[i + 1].keyval);
            EXPECT_TRUE(rows[i + 1].funktion.startsWith(QLatin1String("Kostenart ")));
        }
        if (r.ebene <= 2) {
            EXPECT_TRUE(r.keyval.isEmpty());
        }
    }
    // The example data holds 17 assignment rows.
    EXPECT_EQ(17, assignments);
    // Amounts: distribution 1 moved K100's energy, 1500.00 + 1650.00 + 1425.00 in IST over the year.
    EXPECT_NEAR(byOwner.value(QStringLiteral("VK1Z10"))->ist, 4575.0, 1e-6);
    double kindSum = 0;
    // The kind row VK1 must carry the sum of its level-3 children.
    for (const TreeRow& r : rows)
        if (r.parent == QLatin1String("VK1") && r.ebene == 3)
            kindSum += r.ist;
    EXPECT_NEAR(byOwner.value(QStringLiteral("VK1"))->ist, kindSum, 1e-6);
    // The range limits the amounts.
    for (const TreeRow& r : topLevel(db, 202501, 202501))
        if (r.owner == QLatin1String("VK1Z10")) {
            // Only January remains, so the distribution carries its first amount, 1500.00, alone.
            EXPECT_NEAR(r.ist, 1500.0, 1e-6);
        }
}

TEST(AllocTree, ChildrenOfEachKindAndSubKind)
{
    ClientDatabase db;
    loadAllocExample(db);
    bookExample(db);
    const QString cols = QStringLiteral("select rowner, rparent, rfunktion, rnr, rist, rplan, rkeyval, rloaded, rebene from ");
    // Each case calls one child procedure for one assignment row: first the case's own leading
    // arguments, then the six common ones appended below.
    struct Case {
        int verrtabnr;
        const char* procedure;
        QVariantList args; // before kalknr, parent, keyval, von, bis, operator
        QStringList funktionen;
        // Expected actual amount of the first child row; 0 skips the check.
        double firstIst;
    } cases[] = {
        {1, "brq_vamo_load_ilv_abgrenz", {1, "K300", 4400}, {"Plankosten", "Istkosten"}, 0},
        {3, "brq_vamo_load_ilv_zuschlag", {1}, {"Bezugskostenarten", "Zuschlag fix %", "Zuschlag variabel %"}, 0},
        {4, "brq_vamo_load_ilv_zuschlag", {2}, {"Gemeinkosten", "Einzelkosten", "Zuschlag fix %", "Zuschlag variabel %"}, 0},
        {6, "BRQ_VA_LOAD_ILV_VERRECH", {1, "K200", 7000}, {"Kst. 300", "Kst. 400"}, 12 * 500.0}, // 10 h x (20 + 30)
        {10, "brq_vamo_load_ilv_verteil", {"F", 111}, {"Kst. 300", "Kst. 400", "Kst. 500"}, 3},
        {11, "brq_vamo_load_ilv_verteil", {"P", 112}, {"Kst. 300", "Kst. 400"}, 50},
        {12, "brq_vamo_load_ilv_leistung", {"K200", "2"}, {"Kst. 300", "Kst. 400", "Ktr. A1"}, 40 + 48 + 32},
        // TA1 on 4200: 12200.00 posted and 102.66 from distribution 4 (row 13)
        {14, "brq_vamo_load_ilv_refber", {"B", 5}, {"Ktr. A1", "Ktr. A2"}, 12302.66},
        // TA1 on 4000-4200: the above and rows 12, 14, 15: 1220.00 + 564.88 + 637.54
        {15, "brq_vamo_load_ilv_reftab", {"K", 6}, {"Ktr. A1", "Ktr. A2"}, 14725.08},
    };
    for (const Case& c : cases) {
        // The kind letter comes from the procedure name, checked in this order: verteil, leistung
        // or ref give V, zuschlag gives Z, VERRECH gives R, and any other name gives A.
        const QString kind = QString::fromLatin1(c.procedure).contains(QLatin1String("verteil")) ||
                                     QString::fromLatin1(c.procedure).contains(QLatin1String("leistung")) ||
                                     QString::fromLatin1(c.procedure).contains(QLatin1String("ref"))
                                 ? QStringLiteral("V")
                                 : QString::fromLatin1(c.procedure).contains(QLatin1String("zuschlag"))
                                       ? QStringLiteral("Z")
                                       : QString::fromLatin1(c.procedure).contains(QLatin1String("VERRECH"))
                                             ? QStringLiteral("R")
                                             : QStringLiteral("A");
        // Case 10 (verteil), for example, gets parent VK1 and key verrtabnr=10, and its children
        // must name VK1Z10 as their parent.
        const QString parent = kind + QStringLiteral("K1");
        const QString keyval = QStringLiteral("verrtabnr=%1").arg(c.verrtabnr);
        QVariantList args = c.args;
        args << 1 << parent << keyval << 202501 << 202512 << QStringLiteral("TEST");
        QStringList marks;
        // One placeholder per argument: case 1 has 3 own arguments plus 6 common ones, 9 in all.
        for (int i = 0; i < args.size(); ++i)
            marks << QStringLiteral("?");
        const auto rows = db.rows(cols + QString::fromLatin1(c.procedure) + QLatin1Char('(') +
                                      marks.join(QLatin1String(", ")) + QLatin1Char(')'),
                                  args);
        QStringList funktionen;
        for (const QVariantList& r : rows) {
            funktionen << r[2].toString().trimmed();
            EXPECT_EQ(str(parent + QLatin1Char('Z') + QString::number(c.verrtabnr)), str(r[1].toString().trimmed()))
                << c.procedure;
            EXPECT_EQ(str(keyval), str(r[6].toString().trimmed()));
            // Children come back marked as loaded and at level 4, one below the assignment rows.
            EXPECT_EQ("1", str(r[7].toString().trimmed()));
            EXPECT_EQ(4, r[8].toInt());
        }
        // The functions are compared as one joined string, so both their order and their count
        // must match.
        EXPECT_EQ(str(c.funktionen.join(QLatin1Char('|'))), str(funktionen.join(QLatin1Char('|')))) << c.procedure;
        if (c.firstIst != 0 && !rows.empty()) {
            EXPECT_NEAR(c.firstIst, rows.front()[4].toDouble(), 1e-6) << c.procedure;
        }
    }
}

TEST(AllocTree, ChildrenRefuseAKeyThatIsNoRowNumber)
{
    ClientDatabase db;
    loadAllocExample(db);
    // The key must be verrtabnr= followed by a number. Another key name, trailing SQL text and an
    // empty key each make the procedure raise a database error.
    for (const char* keyval : {"verrechnr=5", "verrtabnr=5 or 1=1", ""})
        EXPECT_THROW(db.rows(QStringLiteral("select rowner from brq_vamo_load_ilv_verteil('F', 111, 1, 'VK1', ?, "
                                            "202501, 202512, 'TEST')"),
                             {QString::fromLatin1(keyval)}),
                     EDatabaseError)
            << keyval;
}

TEST(AllocSelection, Membership)
{
    ClientDatabase db;
    // Flag J asks whether the value is in the selection and N whether it is outside. 4711 in
    // "4000-4999" gives 1 with J and 0 with N, and 5000 gives 1 with N.
    struct Case {
        const char* kind; // "A": cost or activity type, "K"/"T": account
        QVariant value;
        const char* selection;
        const char* flag;
        int expected;
    } cases[] = {
        {"A", 4711.5, "4711.5", "J", 1},
        {"A", 4711.5, "4711,5", "J", 0}, // "," separates items: 4711 and 5
        {"A", 4711.0, "4711,5", "J", 1},
        {"A", 4711.0, "4000-4999", "J", 1},
        {"A", 4711.0, "4000-4999", "N", 0},
        {"A", 5000.0, "4000-4999", "N", 1},
        {"A", 0.0, "0.00-9999.99", "J", 1},
        {"A", 4711.0, "", "J", 0},
        {"A", 4711.0, "", "N", 1},
        {"A", 5.0, "abc, 5", "J", 1},
        {"A", -5.0, "-5", "J", 1},
        {"A", 12.0, " 1 , 3-4 ,12", "J", 1},
        {"K", "K100", "1-999999999999", "J", 1},
        {"K", "K100", "200-300", "J", 0},
        {"K", "K100", "200-300", "N", 1},
        {"K", "K123456789012", "1-999999999999", "J", 1},
        {"T", "TA1", " -zzzzzzzzzzzz", "J", 1},
        {"T", "TA1", "A1", "N", 0},
        {"T", "TB2", "A1-A9", "J", 0},
        {"T", "TA5", "A1-A9", "J", 1},
        {"T", "TA1", "", "J", 0},
        {"K", "I5", "1-999999999999", "J", 0},
    };
    for (const Case& c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        QVariant ok;
        // Cost types go to BRQ_VAMO_KOARTNR_INREF. K accounts pass their selection in the first
        // pair of BRQ_VAMO_KTNR_INREF, with the second pair fixed to '' and 'J'; T accounts do it
        // the other way round.
        if (kind == QLatin1String("A"))
            ok = db.value(QStringLiteral("select rok from brq_vamo_koartnr_inref(?, ?, ?)"),
                          {c.value, QString::fromLatin1(c.selection), QString::fromLatin1(c.flag)});
        else if (kind == QLatin1String("K"))
            ok = db.value(QStringLiteral("select rok from brq_vamo_ktnr_inref(?, ?, ?, '', 'J')"),
                          {c.value, QString::fromLatin1(c.selection), QString::fromLatin1(c.flag)});
        else
            ok = db.value(QStringLiteral("select rok from brq_vamo_ktnr_inref(?, '', 'J', ?, ?)"),
                          {c.value, QString::fromLatin1(c.selection), QString::fromLatin1(c.flag)});
        // The result is read with toInt, so a NULL result counts as 0.
        EXPECT_EQ(c.expected, ok.toInt()) << c.kind << " " << str(c.value.toString()) << " in '" << c.selection
                                          << "' " << c.flag;
    }
}

TEST(AllocSelection, ItemsOfASelection)
{
    ClientDatabase db;
    // BRQ_VAMO_KOMMA_VALUE returns one row per comma-separated item, trimmed, with empty items
    // dropped: "1,2, 3-5,,  " yields 1, 2 and 3-5. A range stays one item, and the leading blank
    // of " -zzzzzzzzzzzz" is removed.
    const struct {
        const char* selection;
        const char* items;
    } cases[] = {
        {"1,2, 3-5,,  ", "1|2|3-5"},
        {"", ""},
        {" -zzzzzzzzzzzz", "-zzzzzzzzzzzz"},
        {"4711.5", "4711.5"},
    };
    for (const auto& c : cases) {
        QStringList items;
        for (const QVariantList& r : db.rows(QStringLiteral("select rvalue from brq_vamo_komma_value(?)"),
                                             {QString::fromLatin1(c.selection)}))
            items << r[0].toString();
        // An empty selection gives no rows, so the joined string is empty.
        EXPECT_EQ(c.items, str(items.join(QLatin1Char('|')))) << c.selection;
    }
}
