#pragma once
// The cost allocation sheet client: the worked example of the sheet procedure's tests (list 1 without kind, with
// lines of levels 0, 1, 2, 3, "*", "P" and surcharge lines; list 2 of kind "2" with reference ranges, a surcharge
// line with an account row and a sum line), the cost types 4000, 4100, 5000, 8000, 8100 and the free 4200,
// cost centres 100 and 200, cost object 1, the surcharge definition 7. Messages and commands are recorded.
#include "../TreeClient.h"

#include "framework/forms/TsForm.h"

namespace vamo::allocation::test {

class BabClient : public TreeClient {
protected:
    void SetUp() override;
    void fillBab();
    // The cost types of a line as "4000,4100".
    QString lineCostTypes(int list, int babnr);
    // Creates a registered form and shows it.
    forms::TsForm* open(const QString& className);
    static void settle(int rounds = 10);
    std::unique_ptr<forms::TsForm> form;
    void TearDown() override;
};

} // namespace vamo::allocation::test
