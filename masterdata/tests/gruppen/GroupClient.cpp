/*
 * Provides the fixture for the group and list form tests and their helpers. SetUp puts a calendar
 * fiscal year, number ranges, persons, groups, cost centres, a cost type and three distribution
 * keys with receivers on top of CostCentreForm's base. It reloads the client settings last, so dm
 * sees the year and the ranges. create keeps one registered form at a time in shown, and TearDown
 * releases it before the base teardown. settle lets queued events run, and column reads one field
 * of every row of a data set.
 */
#include "GroupClient.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"

#include <QCoreApplication>

namespace vamo::masterdata::test {

void GroupClient::SetUp()
{
    CostCentreForm::SetUp();
    // Calendar year 2026 becomes the fiscal year, whether or not the row exists.
    client.exec(QStringLiteral("update or insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values "
                               "('KO1', '', '', '', '01.01.2026', '31.12.2026') matching (SATZART, IND1, IND2, IND3)"));
    // Each range gets the limits 1 to 999999, and W3 holds the last number used.
    const auto range = [this](const char* table, const char* kind, const char* caption, const char* key, int last) {
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', ?, ?, '', ?, ?, '1', '999999', ?, '1')"),
                    {QString::fromLatin1(table), QString::fromLatin1(kind), QString::fromUtf8(caption),
                     QString::fromLatin1(key), QString::number(last)});
    };
    // Persons 1, 2 and 12 follow, and 12 is the range's last number.
    range("PERSONAL", "", "Personal", "PERSONALNR", 12);
    range("K_GRUPPEN", "K", "Kostenstellengruppen", "GRUPPENNR", 11);
    range("K_GRUPPEN", "T", "Kostenträgergruppen", "GRUPPENNR", 0);
    range("K_GRUPPEN", "A", "Kostenartengruppen", "GRUPPENNR", 1);
    range("K_GRUPPEN", "I", "Identnummerngruppen", "GRUPPENNR", 0);
    range("K_GRUPPEN", "L", "Leistungsartengruppen", "GRUPPENNR", 0);
    // Three distribution keys of kind V follow, so this range ends at 3.
    range("K_VERRECH", "V", "Verteilung", "VERRECHNR", 3);

    client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2, PLZ, ORT) values "
                               "(1, 'Meier', 'Hans', '12345', 'Musterstadt')"));
    client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2, PLZ, ORT) values "
                               "(2, 'Schulz', 'Anna', '99999', 'Beispielheim')"));
    client.exec(QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, NAME2, PLZ, ORT) values "
                               "(12, 'Albers', 'Jan', '99999', 'Beispielheim')"));
    for (const auto& [kind, nr, name] : {std::tuple{"K", 1, "Produktion"}, std::tuple{"K", 2, "Verwaltung"},
                                         std::tuple{"K", 11, "Werk 1"}, std::tuple{"A", 1, "Personalkosten"}})
        client.exec(QStringLiteral("insert into K_GRUPPEN (SATZART, GRUPPENNR, BEZEICHNUNG) values (?, ?, ?)"),
                    {QString::fromLatin1(kind), nr, QString::fromUtf8(name)});

    for (const auto& [nr, ktnr, name] : {std::tuple{1000, "K1000", "Verwaltung"}, std::tuple{2000, "K2000", "Vertrieb"},
                                         std::tuple{3000, "K3000", "Fertigung"}})
        client.exec(QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1) values (?, ?, ?)"),
                    {nr, QString::fromLatin1(ktnr), QString::fromUtf8(name)});
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4000, 'Löhne')"));
    client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values ('0', 1, 'Monat')"));
    for (int key = 1; key <= 3; ++key)
        client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH, KZVERTEIL) values "
                                   "('V', ?, ?, 'P')"),
                    {key, QStringLiteral("Schlüssel %1").arg(key)});
    // Takes VERTEILNR from the key's K_VERRECH row through insert … select, so a receiver for a
    // missing key inserts nothing.
    const auto receiver = [this](int key, int pos, const char* ktnr, double value) {
        client.exec(QStringLiteral("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT) select VERTEILNR, "
                                   "?, ?, ?, ? from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = ?"),
                    {pos, QString::fromLatin1(ktnr), value, value, key});
    };
    // Key 1 splits 60/40, key 2 splits 50/30/20, and key 3 gives everything to K3000.
    receiver(1, 1, "K1000", 60);
    receiver(1, 2, "K2000", 40);
    receiver(2, 1, "K1000", 50);
    receiver(2, 2, "K2000", 30);
    receiver(2, 3, "K3000", 20);
    receiver(3, 1, "K3000", 100);
    // Key 3 is in use by an allocation row of K3000 with cost type 4000.
    client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                               "values (1, 1, 'J', 'V', 3, 'K3000', 4000)"));
    // Reloaded last, so the year and ranges above are in effect.
    dm->LoadClientSettings();
}

void GroupClient::TearDown()
{
    // The form is destroyed first, while the base fixture is still set up.
    shown.reset();
    CostCentreForm::TearDown();
}

forms::TsForm* GroupClient::create(const QString& className)
{
    // Registration comes before the lookup; an unknown class name returns nullptr and leaves the
    // current form in place.
    registerMasterDataForms();
    const forms::FormFactory factory = forms::formClassFactory(className);
    if (!factory)
        return nullptr;
    // Resetting shown deletes the previously created form.
    shown.reset(factory(nullptr, {}));
    // The form's access right comes from the fixture's level.
    shown->Recht = quint8(level);
    shown->show();
    // Events run so the form has loaded before it is returned.
    settle();
    return shown.get();
}

void GroupClient::settle(int rounds)
{
    // One processEvents per round, so events posted during one round are handled in the next.
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

QStringList GroupClient::column(TDataSet& ds, const QString& field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    // Rewinds to the first row, so later reads of the data set start at the beginning.
    ds.First();
    return out;
}

} // namespace vamo::masterdata::test
