#pragma once
// The program's main window with the shipped menu for the form tests of allocations: the forms of master data,
// postings and allocations registered once, the operator ADMIN of program VAMO logged on. `AllocationMenu<Client>`
// is a fixture of it on the test client `Client`.
#include "allocation/AllocationForms.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"

#include <memory>

namespace vamo::allocation::test {

inline shell::FormRegistry& allocationFormRegistry()
{
    static shell::FormRegistry r;
    static const bool filled = [] {
        masterdata::registerMasterDataForms();
        postings::registerPostingsForms();
        registerAllocationForms();
        shell::registerProgramForms(r);
        return true;
    }();
    (void)filled;
    return r;
}

inline std::unique_ptr<vamo::test::MenuWindow> openShippedMenu()
{
    BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    // The program and operator of the logon, as the record locks name them.
    BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
    BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    return std::make_unique<vamo::test::MenuWindow>(allocationFormRegistry(), vamo::test::MenuWindow::shippedMenu());
}

template <class Client>
class AllocationMenu : public Client {
protected:
    void SetUp() override
    {
        Client::SetUp();
        menu = openShippedMenu();
    }
    void TearDown() override
    {
        menu.reset();
        Client::TearDown();
    }

    std::unique_ptr<vamo::test::MenuWindow> menu;
};

} // namespace vamo::allocation::test
