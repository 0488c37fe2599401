// vamokonv: the converter of the previous generation's data files into a client database.
#include "converter/data/TDataModule1.h"
#include "converter/steps/StepContext.h"
#include "converter/wizard/ConverterRules.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/controls/GuardedApplication.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/GermanLanguage.h"
#include "framework/core/Paths.h"
#include "framework/core/ProgramStart.h"

#include <QApplication>
#include <QSettings>
#include <QTextStream>
#include <cstdio>

namespace {

// Printed by printUsage when asksForHelp finds a help request, and its result is returned as the
// exit code. With no argument, value(1) below yields an empty command line, and the wizard runs
// interactively.
constexpr const char* usage =
    "usage: vamokonv\n"
    "       vamokonv \"<db>;<user>;<password>;<operator>;<folder>\"\n"
    "       vamokonv -   (reads that argument from standard input)\n"
    "Converts an old client's data folders into a client of the cost-accounting program (a desktop program: it\n"
    "needs a display). Without an argument its wizard asks for the old client's folder, then for the new client\n"
    "below Mandanten of the data root and for the password of its operator ADMIN (page 2). With the argument it\n"
    "writes into the named database; <user> and <password> are given scrambled, as the program's placeholders\n"
    "%DBUSERNAME and %DBPASSWORD give them.\n"
    "The data root is VAMO_HOME when set, else the program's folder when it is writable, else\n"
    "~/.local/share/vamo.\n";

} // namespace

int main(int argc, char** argv)
{
    if (vamo::programs::asksForHelp(argc, argv))
        return vamo::programs::printUsage(usage);
    // The display check runs before GuardedApplication is constructed, so a session without
    // DISPLAY or WAYLAND_DISPLAY ends here with a message and exit code 1.
    if (!vamo::programs::hasDisplay()) {
        std::fputs("vamokonv is a desktop program and needs a display (DISPLAY and WAYLAND_DISPLAY are unset).\n", stderr);
        return 1;
    }
    vamo::controls::GuardedApplication app(argc, argv);
    const GermanLanguage german;
    QApplication::setApplicationName(vamo::converter::TKKonverter::Caption());
    BasisDefs(); // the settings object, before any window
    // The argument "-" reads the command line from standard input, so that its credentials stay off the process list.
    QString commandLine = QApplication::arguments().value(1);
    // Only an argument that is exactly "-" reads from standard input, and only its first line is
    // taken.
    if (commandLine == QLatin1String("-"))
        commandLine = QTextStream(stdin).readLine();

    vamo::converter::TDataModule1 dataModule;
    vamo::converter::TKKonverter::Setup setup;
    setup.dataModule = &dataModule;
    setup.dataRoot = vamo::paths::dataRoot();
    // The wizard opens where the last run's old client was, else in the data root.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("BRQ"), QStringLiteral("VAMOKONV"));
    const QString lastFolderKey = QStringLiteral("Konvertierung/Quellpfad");
    setup.startFolder = vamo::converter::ConverterStartFolder(settings.value(lastFolderKey).toString(), setup.dataRoot);
    // The lambda holds settings by reference. This is valid because settings is declared before
    // the wizard, so it outlives the wizard and its callback.
    setup.folderChosen = [&settings, lastFolderKey](const QString& folder) { settings.setValue(lastFolderKey, folder); };
    setup.commandLine = commandLine;
    // The factory function itself is handed over, not called here. The wizard decides when to make
    // its step operations.
    setup.stepOperations = vamo::converter::makeStepOperations;
    // setup is moved in and not used again. The data module it points to is declared before the
    // wizard, so it also outlives the wizard.
    vamo::converter::TKKonverter wizard(std::move(setup));
    wizard.show();
    return app.exec();
}
