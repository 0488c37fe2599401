#pragma once
// The tree client on a fiscal year July 2024 to June 2025, every month of the year before closed: the first open
// month is 202407; the previous year's closing key 202413 is closed, the year's own 202513 open.
#include "allocation/tests/TreeClient.h"

namespace vamo::allocation::test {

class JulyTreeClient : public TreeClient {
protected:
    void SetUp() override
    {
        TreeClient::SetUp();
        client.exec(QStringLiteral("update brqdef set w1 = '01.07.2024', w2 = '30.06.2025' where satzart = 'KO1'"));
        client.exec(QStringLiteral("update k_basis set abgerechbis = '30.06.2024', aktper = 1"));
        dm->LoadClientSettings();
    }
    // An allocation posting of surcharge 1 on K100 / 4000, the scope of row 6 (the only row carrying it).
    void bookSurcharge(int monat)
    {
        client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, "
                                   "betrag) values ('IZ', ?, 'K100', 4000, 1, 'S', 'F', 50)"),
                    {monat});
    }
};

} // namespace vamo::allocation::test
