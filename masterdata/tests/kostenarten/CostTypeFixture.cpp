/*
 * Prepares the demo client for the cost-type tests and opens forms of this library for them. SetUp
 * adds three BRQDEF rows on top of the cost-centre setup. create builds a form by class name at
 * the current rights level and keeps it in shown. TearDown destroys that form before the base
 * class tears down, and wait pumps the event loop for a timed span.
 */
#include "CostTypeFixture.h"

#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vamo::masterdata::test {

void MasterDataClient::SetUp()
{
    CostCentreForm::SetUp();
    // Adds one row each for KOART, K_SAISON and the Z kind of K_VERRECH; the insert test expects
    // the next new cost type to get number 8001.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KOART', '', '', 'Kostenarten', 'KOARTNR', '1', '9999999', '8000', '1')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_SAISON', '', '', 'Saisonfaktoren', 'SAISONNR', '1', '999999', '2', '1')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_VERRECH', 'Z', '', 'Zuschlag', 'VERRECHNR', '1', '9999', '1', '1')"));
}

void MasterDataClient::TearDown()
{
    shown.reset();
    CostCentreForm::TearDown();
}

forms::TsForm* MasterDataClient::create(const QString& className)
{
    registerMasterDataForms();
    const forms::FormFactory factory = forms::formClassFactory(className);
    if (!factory)
        return nullptr;
    // Replacing shown destroys any form opened before, so one test can open several forms in turn.
    shown.reset(factory(nullptr, {}));
    // Set before show so that the first show already runs at the chosen level.
    shown->Recht = quint8(level);
    shown->show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    return shown.get();
}

void MasterDataClient::wait(int ms)
{
    QElapsedTimer t;
    t.start();
    // Each round handles events for at most 10 ms, so the wait can run a little past ms.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace vamo::masterdata::test
