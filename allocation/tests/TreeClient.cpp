/*
 * Sets up and tears down the database, settings and hooks each tree-client test runs against.
 * SetUp points BasisDefs at the test database, stores the fiscal year and the base settings, fills
 * the tree data unless `empty` is set, then builds the data module and its registration. It also
 * routes every message into `shown`/`answers` and every command into `commands`/`replies`.
 * TearDown unhooks and releases these in reverse order, and `verrtab` renders K_VERRTAB as text
 * rows that the tests compare.
 */
#include "TreeClient.h"

#include "allocation/AllocationForms.h"

namespace vamo::allocation::test {

void TreeClient::SetUp()
{
    BasisDefs().Database = &client.db();
    BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TESTER"));
    // The KO1 row gives the fiscal year 01.01.2025 to 31.12.2025.
    client.exec(QStringLiteral("insert into brqdef (satzart, ind1, ind2, ind3, w1, w2) values "
                               "('KO1', '', '', '', '01.01.2025', '31.12.2025')"));
    // Settled up to 31.12.2024, so the months of 2025 are open; the posting tests rely on this
    // with month 202506.
    client.exec(QStringLiteral("insert into k_basis (lfdnr, abgerechbis, aktper, ilvgrundlage) "
                               "values (1, '31.12.2024', 12, 'A')"));
    // TreeEditEmpty sets `empty` before calling SetUp, so it gets only the year and base rows.
    if (!empty)
        fill();
    // The data module is built only after the data is in place; the registration keeps a reference
    // to it and is released first in TearDown.
    dm = std::make_unique<datamodule::TDM_Vamo>(BasisDefs());
    registration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
    // Each question is logged as "key:text", so a message without a key is logged with a leading
    // colon.
    setMessageSeam([this](const MessageRequest& r) {
        shown << r.key + QLatin1Char(':') + r.text;
        // takeFirst makes each question use one answer in order; once the list is empty every
        // further question gets Yes.
        return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
    });
    // An unknown command name gets an empty result, since QHash::value returns a default QString.
    BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
        commands.push_back({r.Name, r.Start, r.DataSet});
        result = replies.value(r.Name);
    };
    // Registers the forms so that formClassFactory can create them by class name.
    registerAllocationForms();
}

void TreeClient::TearDown()
{
    // The hooks capture `this`, so they are cleared before the members they write to are
    // destroyed.
    BasisDefs().OnExecuteCommand = nullptr;
    setMessageSeam({});
    registration.reset();
    dm.reset();
    BasisDefs().Database = nullptr;
}

void TreeClient::fill()
{
    for (int kst : {100, 200})
        client.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (?, ?)"),
                    {kst, QStringLiteral("Stelle %1").arg(kst)});
    client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (4000, 'Löhne', '1')"));
    client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (4100, 'Energie', '1')"));
    // Kind "0" marks calculations (the tree tests list them with kzverrech = '0'). The other kinds
    // are the definitions that assignment rows point to.
    const char* definitions[][3] = {{"0", "1", "Erste"}, {"0", "2", "Zweite"}, {"V", "3", "Verteilung drei"},
                                    {"V", "4", "Verteilung vier"}, {"Z", "1", "Zuschlag eins"},
                                    {"U", "2", "Umlage zwei"}, {"A", "1", "Abgrenzung eins"}};
    for (const auto& d : definitions)
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values (?, ?, ?)"),
                    {QString::fromLatin1(d[0]), QString::fromLatin1(d[1]).toInt(), QString::fromUtf8(d[2])});
    struct Row {
        int kalknr, verrtabnr;
        const char* kind;
        int verrechnr;
        const char* ktnr;
        double koartnr;
        const char* ab;
    };
    const Row rows[] = {{1, 4, "V", 3, "K100", 4000, "04.2025"},
                        {1, 5, "V", 4, "K200", 4100, ""},
                        {1, 6, "Z", 1, "K100", 4000, ""},
                        {2, 7, "U", 2, "K200", 4000, ""}};
    // Row 4 is the only row with a start period; every bisperiode is stored as an empty string,
    // never NULL.
    for (const Row& r : rows)
        client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr, "
                                   "abperiode, bisperiode) values (?, ?, ?, ?, ?, ?, ?, '')"),
                    {r.kalknr, r.verrtabnr, QString::fromLatin1(r.kind), r.verrechnr, QString::fromLatin1(r.ktnr),
                     r.koartnr, QString::fromLatin1(r.ab)});
}

QStringList TreeClient::verrtab()
{
    QStringList out;
    // Trim and coalesce make NULL and blank periods render alike. Row 4, for example, becomes
    // "1:4:V:3:K100:4000:04.2025:". Ordering by verrtabnr keeps the indices stable for tests that
    // patch one entry.
    for (const QVariantList& r : client.rows(QStringLiteral(
             "select kalknr, verrtabnr, kzverrech, verrechnr, trim(ktnr), koartnr, coalesce(trim(abperiode), ''), "
             "coalesce(trim(bisperiode), '') from k_verrtab order by verrtabnr"))) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << v.toString();
        out << cells.join(QLatin1Char(':'));
    }
    return out;
}

} // namespace vamo::allocation::test
