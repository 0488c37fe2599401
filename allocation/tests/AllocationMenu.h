#pragma once
// A test client of the allocation forms behind the program's main window and the shipped menu: `Client` is the
// fixture that fills the client database; the menu logs on as ADMIN with every subsystem's forms registered.
#include "allocation/AllocationForms.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"

#include <memory>

namespace vamo::allocation::test {

template <class Client>
class AllocationMenu : public Client {
protected:
    void SetUp() override
    {
        Client::SetUp();
        BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        // The program and operator of the logon, as the record locks name them.
        BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        menu = std::make_unique<vamo::test::MenuWindow>(registry(), vamo::test::MenuWindow::shippedMenu());
    }
    void TearDown() override
    {
        menu.reset();
        Client::TearDown();
    }
    static shell::FormRegistry& registry()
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

    std::unique_ptr<vamo::test::MenuWindow> menu;
};

} // namespace vamo::allocation::test
