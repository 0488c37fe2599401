#pragma once
// The program's main window on a test client: a form registry the test fills with the subsystems it needs, a menu
// (the shipped one by default) after a logon, a menu line chosen by its caption, and the form it opens driven while
// it shows (modal forms open inside the choice, so the driver runs inside their event loop and closes them at its
// end). Plug-in calls the test answers itself go to `answer` before the program's dispatcher.
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/forms/TsForm.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/LogonService.h"
#include "shell/main/MainMessages.h"
#include "shell/main/TFHaupt.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace vamo::test {

class MenuWindow {
public:
    // `adjust` may give the window parts of its own (a runner of the backup program, a program folder).
    MenuWindow(shell::FormRegistry& forms, const QStringList& menu,
               const std::function<void(shell::MainWindowSetup&)>& adjust = {})
    {
        const QString operatorName = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
        shell::MainWindowSetup setup;
        setup.forms = &forms;
        setup.logon = &logon_;
        setup.database = BasisDefs().Database;
        setup.dataRoot = dir_.filePath(QStringLiteral("root"));
        setup.pluginFolder = dir_.filePath(QStringLiteral("plugins"));
        setup.settingsFile = dir_.filePath(QStringLiteral("vamo.ini"));
        if (adjust)
            adjust(setup);
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        window_ = std::make_unique<shell::TFHaupt>(setup);
        window_->show();
        defs.List(QStringLiteral("Menue")) = menu;
        window_->ParseCommandLine({});
        QCoreApplication::sendPostedEvents(window_.get(), shell::WM_LOGON);
        defs.SetValue(QStringLiteral("BEDNAME"), operatorName);
        // The dispatcher stays; what the test answers itself goes first.
        dispatcher_ = defs.OnExecuteCommand;
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            if (answer && answer(r, result))
                return;
            if (dispatcher_)
                dispatcher_(r, result);
        };
    }
    virtual ~MenuWindow()
    {
        TBasisDefs& defs = BasisDefs();
        TsDatabase* database = defs.Database;
        defs.OnExecuteCommand = dispatcher_;
        window_.reset();
        defs.Database = database;
    }
    MenuWindow(const MenuWindow&) = delete;
    MenuWindow& operator=(const MenuWindow&) = delete;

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

    // The shipped menu file's lines.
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

    bool opened = false;
    // A command the test answers itself: true when it did.
    std::function<bool(const CommandRequest&, QString&)> answer;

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

    QTemporaryDir dir_;
    Logon logon_;
    std::unique_ptr<shell::TFHaupt> window_;
    TBasisDefs::CommandHandler dispatcher_;
};

} // namespace vamo::test
