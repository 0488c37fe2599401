#pragma once
// A data module on a temporary client database for the converter's tests.
#include "converter/data/TDataModule1.h"
#include "tests/client/ClientDb.h"

namespace vamo::converter::test {

struct ConverterDb {
    vamo::test::ClientDb client;
    TDataModule1 dm;
    ConverterDb()
    {
        dm.DatabaseName = client.path();
        dm.ConnectParams = client.db().params();
    }
};

} // namespace vamo::converter::test
