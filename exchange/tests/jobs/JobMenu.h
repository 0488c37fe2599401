#pragma once
// The program's main window on a test client for the job management: the form registry of the program (the
// subsystems up to the exchange) and the shipped menu (tests/MenuWindow.h), with autostart lines when asked. The
// archive and report plug-ins are answered by the test.
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/main/ProgramForms.h"
#include "tests/MenuWindow.h"

namespace vamo::exchange::jobs::test {

using namespace vamo;

class JobMenu : public vamo::test::MenuWindow {
public:
    // `autostart`: menu lines put under an "Autostart" item of the first menu entry; `jobLevel`: the rights level
    // of the menu line "Jobverwaltung".
    explicit JobMenu(const QStringList& autostart = {}, int jobLevel = 0)
        : MenuWindow(registry(), menuWith(autostart, jobLevel))
    {
        answer = [this](const CommandRequest& r, QString& result) {
            if (r.Name.compare(QStringLiteral("zqArchiv.dll"), Qt::CaseInsensitive) != 0
                && r.Name.compare(QStringLiteral("zqReporter4.dll"), Qt::CaseInsensitive) != 0)
                return false;
            if (plugins)
                plugins(r, result);
            return true;
        };
    }

    // The archive and report plug-ins are answered here.
    std::function<void(const CommandRequest&, QString&)> plugins;

private:
    static QStringList menuWith(const QStringList& autostart, int jobLevel)
    {
        QStringList menu = shippedMenu();
        for (QString& line : menu)
            if (line.contains(QLatin1String("\"TKJobverwaltung||||\",,0,")))
                line.replace(QLatin1String("\"TKJobverwaltung||||\",,0,"),
                             QStringLiteral("\"TKJobverwaltung||||\",,%1,").arg(jobLevel));
        if (!autostart.isEmpty()) {
            const qsizetype first = menu.indexOf(QStringLiteral("[MENUE]")) + 2;
            QStringList lines{QStringLiteral("900=1,\"Autostart\",\"||||\",,0,\"\",-1")};
            lines << autostart;
            for (qsizetype i = 0; i < lines.size(); ++i)
                menu.insert(first + i, lines[i]);
        }
        return menu;
    }

    static shell::FormRegistry& registry()
    {
        static shell::FormRegistry r;
        static const bool filled = [] {
            masterdata::registerMasterDataForms();
            postings::registerPostingsForms();
            allocation::registerAllocationForms();
            exchange::registerExchangeForms();
            shell::registerProgramForms(r);
            return true;
        }();
        (void)filled;
        return r;
    }
};

} // namespace vamo::exchange::jobs::test
