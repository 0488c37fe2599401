#pragma once
// The program's main window on a test client for the job management: the form registry of the program (the
// subsystems up to the exchange), the shipped menu after a logon, a menu line chosen by its caption, and the form
// it opens driven while it shows (the form opens modally, so the driver runs inside its event loop and closes it
// at its end). The archive and report plug-ins are answered by the test.
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/forms/TsForm.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/LogonService.h"
#include "shell/main/MainMessages.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace vamo::exchange::jobs::test {

using namespace vamo;

class JobMenu {
public:
    // `autostart`: menu lines put under an "Autostart" item of the first menu entry.
    explicit JobMenu(const QStringList& autostart = {})
    {
        const QString operatorName = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
        shell::MainWindowSetup setup;
        setup.forms = &registry();
        setup.logon = &logon_;
        setup.database = BasisDefs().Database;
        setup.dataRoot = dir_.filePath(QStringLiteral("root"));
        setup.pluginFolder = dir_.filePath(QStringLiteral("plugins"));
        setup.settingsFile = dir_.filePath(QStringLiteral("vamo.ini"));
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        window_ = std::make_unique<shell::TFHaupt>(setup);
        window_->show();
        QStringList menu = shippedMenu();
        if (!autostart.isEmpty()) {
            const qsizetype first = menu.indexOf(QStringLiteral("[MENUE]")) + 2;
            QStringList lines{QStringLiteral("900=1,\"Autostart\",\"||||\",,0,\"\",-1")};
            lines << autostart;
            for (qsizetype i = 0; i < lines.size(); ++i)
                menu.insert(first + i, lines[i]);
        }
        defs.List(QStringLiteral("Menue")) = menu;
        window_->ParseCommandLine({});
        QCoreApplication::sendPostedEvents(window_.get(), shell::WM_LOGON);
        defs.SetValue(QStringLiteral("BEDNAME"), operatorName);
        // The dispatcher stays; the archive plug-in is answered before it.
        dispatcher_ = defs.OnExecuteCommand;
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            if (r.Name.compare(QStringLiteral("zqArchiv.dll"), Qt::CaseInsensitive) == 0
                || r.Name.compare(QStringLiteral("zqReporter4.dll"), Qt::CaseInsensitive) == 0) {
                if (plugins)
                    plugins(r, result);
                return;
            }
            if (dispatcher_)
                dispatcher_(r, result);
        };
    }
    ~JobMenu()
    {
        TBasisDefs& defs = BasisDefs();
        TsDatabase* database = defs.Database;
        defs.OnExecuteCommand = dispatcher_;
        window_.reset();
        defs.Database = database;
    }

    shell::TFHaupt& window() { return *window_; }

    // Chooses the menu line with this caption; `drive` runs once the form of `formClass` shows (its
    // initialisation done), and the form is closed afterwards when still open. False when the line is missing.
    bool choose(const QString& caption, const QString& formClass, const std::function<void(forms::TsForm&)>& drive)
    {
        QAction* action = nullptr;
        for (QAction* a : window_->menuBar()->findChildren<QAction*>())
            if (a->text().remove(QLatin1Char('&')) == caption && !a->menu())
                action = a;
        if (!action)
            return false;
        Watch watch(formClass, drive);
        qApp->installEventFilter(&watch);
        action->trigger();
        QCoreApplication::sendPostedEvents(window_.get(), shell::WM_RUNMENUITEM);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        qApp->removeEventFilter(&watch);
        opened = watch.seen;
        return true;
    }

    bool opened = false;
    // The archive and report plug-ins are answered here.
    std::function<void(const CommandRequest&, QString&)> plugins;

private:
    struct Watch : QObject {
        QString formClass;
        std::function<void(forms::TsForm&)> drive;
        bool seen = false;
        Watch(const QString& c, const std::function<void(forms::TsForm&)>& d) : formClass(c), drive(d) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Show || seen)
                return false;
            auto* form = qobject_cast<forms::TsForm*>(o);
            if (!form || QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1) !=
                             formClass)
                return false;
            seen = true;
            QPointer<forms::TsForm> guarded(form);
            QTimer::singleShot(0, form, [this, guarded] {
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                if (guarded && guarded->isVisible())
                    drive(*guarded);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                if (guarded && guarded->isVisible())
                    guarded->close();
            });
            return false;
        }
    };

    struct Logon : shell::LogonService {
        bool isConnected = false;
        bool logon(const shell::LogonRequest&) override
        {
            isConnected = true;
            return true;
        }
        bool connected() const override { return isConnected; }
        void logout() override { isConnected = false; }
        shell::ConnectionInfo connection() const override { return {}; }
    };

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

    static QStringList shippedMenu()
    {
        QFile file(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList menu = codec::fromWin1252(file.readAll()).split(QLatin1Char('\n'));
        for (QString& line : menu)
            line = line.trimmed();
        return menu;
    }

    QTemporaryDir dir_;
    Logon logon_;
    std::unique_ptr<shell::TFHaupt> window_;
    TBasisDefs::CommandHandler dispatcher_;
};

} // namespace vamo::exchange::jobs::test
