/*
 * Test fixture that seeds the database with the worked example for the sheet tests and opens
 * registered forms by class name. SetUp lets the base fixture run and then has fillBab write cost
 * centres, one cost object, cost types, two lists, bookings, list 1's lines with their cost types,
 * list 2's lines, one surcharge account row and one surcharge definition. A form made by open is
 * owned by `form` until the next open or TearDown replaces it. settle pumps the event queue so
 * that queued work runs. lineCostTypes reads a line's assigned cost types back as one comma-joined
 * string.
 */
#include "BabClient.h"

#include "allocation/AllocationForms.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"

#include <QCoreApplication>

namespace vamo::allocation::test {

void BabClient::SetUp()
{
    // Set before the base SetUp, so the base already runs with it.
    empty = true;
    TreeClient::SetUp();
    fillBab();
}

void BabClient::TearDown()
{
    // The form is destroyed first, while everything the base fixture set up still exists.
    form.reset();
    TreeClient::TearDown();
}

void BabClient::fillBab()
{
    // The accounts get the texts "Stelle 100" and "Stelle 200", which the surcharge grid shows for
    // K100 and K200.
    for (int kst : {100, 200})
        client.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (?, ?)"), {kst, QStringLiteral("Stelle %1").arg(kst)});
    client.exec(QStringLiteral("insert into ktr (ktrnr, bezeich1) values ('1', 'Produkt')"));
    // 4200 gets neither bookings nor a line, so it is the one cost type left free in list 1.
    const std::pair<int, const char*> costTypes[] = {{4000, "Löhne"},    {4100, "Energie"}, {4200, "Miete"},
                                                     {5000, "Material"}, {8000, "Zuschlag"}, {8100, "Zuschlag 2"}};
    for (const auto& [nr, name] : costTypes)
        client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (?, ?, '1')"),
                    {nr, QString::fromUtf8(name)});
    // List 1 has a blank kind and list 2 has kind "2", so each list kind has one example.
    client.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
    client.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (2, 'Kalk', '2')"));
    // Each row holds account, cost type, month, cost definition, fixed part and variable part.
    const QList<QVariantList> values = {
        {"K100", 4000, 202501, "IST", 100, 50}, {"K100", 4000, 202501, "PLAN", 120, 60},
        {"K100", 4000, 202502, "ISTV", 10, 5},  {"K200", 4000, 202501, "IST", 200, 0},
        {"T1", 4000, 202501, "IST", 40, 10},    {"K100", 4100, 202501, "IST", 25, 30},
        {"T1", 4100, 202501, "PLANU", 7, 3},    {"K100", 5000, 202501, "IST", 80, 20},
        {"K100", 8000, 202501, "IST", 15, 0},   {"K100", 8000, 202501, "PLAN", 18, 0},
        {"K100", 8100, 202501, "PLAN", 5, 0},
    };
    // Numbered per row, so the 11 rows get journals 1 to 11, all with position 1.
    int journal = 1;
    for (const QVariantList& v : values)
        client.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, "
                                   "varkost) values (?, ?, ?, ?, ?, 1, ?, ?)"),
                    {v[0], v[1], v[2], v[3], journal++, v[4], v[5]});
    // BABNR, KZSUMMEN, KZZUORD, KZKSTKTR, KZZUSCHL, BABZUSCHL, BABOP1, BABOP2, cost type, BEZEICH
    const QList<QVariantList> lines1 = {
        {5, "0", " ", " ", "N", 0, 0, 0, 0, "Leer"},        {10, "1", " ", " ", "N", 0, 0, 0, 4000, "Löhne"},
        {20, "1", "F", "K", "N", 0, 0, 0, 4100, "Energie"}, {30, "2", " ", " ", "N", 0, 0, 0, 0, "Summe"},
        {40, "1", "V", "K", "N", 0, 0, 0, 5000, "Material"}, {45, "*", " ", " ", "N", 0, 0, 0, 0, "Strich"},
        {50, "2", " ", " ", "N", 0, 0, 0, 0, "Summe 2"},    {60, "3", " ", " ", "N", 0, 0, 0, 0, "Gesamt"},
        {70, "P", " ", " ", "N", 0, 40, 10, 0, "Anteil"},   {80, "P", " ", " ", "N", 0, 10, 99, 0, "Anteil 2"},
        {90, "1", " ", " ", "J", 10, 0, 0, 8000, "Zuschlag"}, {95, "1", " ", " ", "J", 20, 0, 0, 8100, "Zuschlag 2"},
    };
    // Every line of list 1 is stored with no blank line and with both reference flags "J"; the 12
    // rows give the count the form tests expect.
    for (const QVariantList& l : lines1) {
        client.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, "
                                   "babzuschl, babop1, babop2, bezeich, kzleerzeil, kzrefkst, kzrefktr) "
                                   "values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', 'J', 'J')"),
                    {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[9]});
        if (l[8].toInt() > 0)
            client.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"), {l[0], l[8]});
    }
    // The columns are babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl, zuverrnr, refkst,
    // kzrefkst, refktr, kzrefktr, refkoart and istfix; each row is bound whole, so this order must
    // match the column list below.
    const QList<QVariantList> lines2 = {
        {10, "1", " ", " ", "N", 0, 0, "100-199", "J", "", "J", "4000-4100", 0},
        {20, "1", " ", " ", "N", 0, 0, "100", "N", " -zzzzzzzzzzzz", "J", "4000", 0},
        {30, "1", " ", "T", "N", 0, 0, "1-999999999999", "J", " -zzzzzzzzzzzz", "J", "4000-4100", 0},
        {40, "1", " ", " ", "J", 20, 0, "1-999999999999", "J", " -zzzzzzzzzzzz", "J", "4000", 2},
        {50, "1", "F", " ", "J", 10, 7, "", "J", "", "J", "", 0},
        {60, "2", " ", " ", "N", 0, 0, "", "J", "", "J", "", 0},
    };
    for (const QVariantList& l : lines2)
        client.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl, "
                                   "zuverrnr, refkst, kzrefkst, refktr, kzrefktr, refkoart, istfix) "
                                   "values (2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    l);
    client.exec(QStringLiteral("insert into k_babzusch (listennr, babnr, ktnr, istfix, istvar, planfix, planvar, aplanvar, "
                               "aplanfix) values (2, 40, 'K200', 10, 5, 0, 0, 3, 4)"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, prozistfix, prozistvar, prozplanfix, "
                               "prozplanvar) values ('Z', 7, 'Zuschlag', 1, 1, 10, 0)"));
}

QString BabClient::lineCostTypes(int list, int babnr)
{
    QStringList out;
    for (const QVariantList& r : client.rows(QStringLiteral("select koartnr from k_babkoart where listennr = ? and babnr = ? "
                                                            "order by koartnr"),
                                             {list, babnr}))
        out << QString::number(r[0].toDouble());
    return out.join(QLatin1Char(','));
}

forms::TsForm* BabClient::open(const QString& className)
{
    // Registration runs again on every call, before the factory is looked up.
    registerAllocationForms();
    const forms::FormFactory factory = forms::formClassFactory(className);
    // An unknown class gives null and leaves any earlier form in place.
    if (!factory)
        return nullptr;
    // Replacing the pointer destroys the previous form; the new one has no parent.
    form.reset(factory(nullptr, {}));
    form->show();
    settle();
    return form.get();
}

// Each round handles the events pending at that moment, so work that queues further work needs
// several rounds; 10 is the default.
void BabClient::settle(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

} // namespace vamo::allocation::test
