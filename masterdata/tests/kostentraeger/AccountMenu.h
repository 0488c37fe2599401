#pragma once
// The program's main window on the master-data test client (tests/MenuWindow.h): the form registry of the program
// up to the master data and the shipped menu. Plug-in calls (names ending in ".dll") go to `plugin`.
#include "masterdata/MasterDataForms.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"

namespace vamo::masterdata::test {

class AccountMenu : public vamo::test::MenuWindow {
public:
    AccountMenu() : MenuWindow(registry(), shippedMenu())
    {
        answer = [this](const CommandRequest& r, QString& result) {
            if (!r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
                return false;
            if (plugin)
                plugin(r, result);
            return true;
        };
    }

    std::function<void(const CommandRequest&, QString&)> plugin;

private:
    static shell::FormRegistry& registry()
    {
        static shell::FormRegistry r;
        static const bool filled = [] {
            registerMasterDataForms();
            shell::registerProgramForms(r);
            return true;
        }();
        (void)filled;
        return r;
    }
};

} // namespace vamo::masterdata::test
