/*
 * Builds the client that every definitions test runs against. BasisDefs is pointed at the test
 * database, master data and one definition of each kind are inserted, and then the data module and
 * its registration are created over BasisDefs. Hooks route questions to `answers` and commands to
 * `handlers` or `replies`, and record both. TearDown removes the hooks first, then the objects in
 * reverse order of creation, and detaches the database last.
 */
#include "DefinitionsClient.h"

#include "allocation/AllocationForms.h"

namespace vamo::allocation::test {

void DefinitionsClient::SetUp()
{
    // This must be set first, because the data module and the forms built later use BasisDefs.
    BasisDefs().Database = &client.db();
    BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TEST")); // operator numbers have five characters
    // The KO1 row holds the period 01.01.2025 to 31.12.2025.
    client.exec(QStringLiteral("insert into brqdef (satzart, ind1, ind2, ind3, w1, w2) values "
                               "('KO1', '', '', '', '01.01.2025', '31.12.2025')"));
    client.exec(QStringLiteral("insert into k_basis (lfdnr, abgerechbis, aktper, ilvgrundlage) "
                               "values (1, '31.12.2024', 12, 'A')"));
    for (int kst : {100, 200})
        client.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (?, ?)"),
                    {kst, QStringLiteral("Stelle %1").arg(kst)});
    client.exec(QStringLiteral("insert into ktr (ktrnr, bezeich1) values ('1', 'Auftrag 1')"));
    // The cost types are held as text triples. The number is converted to an int, the name is read
    // as UTF-8 (for the "ö" in "Löhne"), and the kind stays text.
    const char* koart[][3] = {{"4000", "Löhne", "3"}, {"4100", "Energie", "3"}, {"4900", "Abschreibung", "3"},
                              {"8000", "Zuschlag", "8"}};
    for (const auto& k : koart)
        client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (?, ?, ?)"),
                    {QString::fromLatin1(k[0]).toInt(), QString::fromUtf8(k[1]), QString::fromLatin1(k[2])});
    // Activity l gets the prices l times 1 to 6, so activity 3 stores 3, 6, 9, 12, 15 and 18.
    for (int l : {1, 2, 3})
        client.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich, einheit, preisistfix, preisistvar, "
                                   "preisplanfix, preisplanvar, preisaplanfix, preisaplanvar) values "
                                   "(?, ?, 'Std', ?, ?, ?, ?, ?, ?)"),
                    {l, QStringLiteral("Leistung %1").arg(l), l * 1.0, l * 2.0, l * 3.0, l * 4.0, l * 5.0, l * 6.0});
    // Quantities run from K100 to K200 in month 202501, with plan 10 and actual 8, for activities
    // 1 and 2 only; activity 3 has none.
    for (int l : {1, 2})
        client.exec(QStringLiteral("insert into k_mengen (satzart, ktnr, leistnr, empfktnr, monat, journalnr, "
                                   "planmenge, istmenge) values ('L', 'K100', ?, 'K200', 202501, 0, 10, 8)"),
                    {l});
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Kalkulation')"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, kzpreise, "
                               "kzlartpreise, refleistnr) values ('R', 1, 'Verrechnung eins', 'L', '2', 'N', '1,3')"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil) values "
                               "('V', 1, 'Verteilung eins', 'F')"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, refkst1, kzrefkst1) "
                               "values ('U', 1, 'Umlage eins', 'B', '100-200', 'J')"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, refkst1) values "
                               "('Z', 1, 'Zuschlag eins', 'G', '100')"));
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil) values "
                               "('A', 1, 'Abgrenzung eins', '2')"));

    dm = std::make_unique<datamodule::TDM_Vamo>(BasisDefs());
    // The registration is built on *dm, so TearDown resets it before dm.
    registration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
    setMessageSeam([this](const MessageRequest& r) {
        shown << r.key + QLatin1Char(':') + r.text;
        // Answers are taken from the front; Yes is given once the list is empty.
        return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
    });
    BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
        // Each command is recorded before it is answered, including when a handler answers it.
        commands.push_back({r.Name, r.Start});
        if (handlers.contains(r.Name)) {
            result = handlers[r.Name](r.Start);
            return;
        }
        // operator[] creates an empty queue for a name with no replies, so such a command answers
        // with an empty string.
        QStringList& queue = replies[r.Name];
        result = queue.isEmpty() ? QString() : queue.takeFirst();
    };
    // The forms are registered after the hooks are in place, so CreateFormByName can find them.
    registerAllocationForms();
}

void DefinitionsClient::TearDown()
{
    // The hooks capture this, so they are cleared before the fixture goes away.
    BasisDefs().OnExecuteCommand = nullptr;
    setMessageSeam({});
    registration.reset();
    dm.reset();
    BasisDefs().Database = nullptr;
}

} // namespace vamo::allocation::test
