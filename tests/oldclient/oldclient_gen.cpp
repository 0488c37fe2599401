// oldclient_gen: writes the demo old client (three linked fiscal years, with all the converter takes over) below a
// folder and prints the folder of the latest year, the one to choose in the converter.
#include "tests/oldclient/OldClientFiles.h"

#include "framework/core/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

const char* const usage = "usage: oldclient_gen <folder>\n"
                          "Writes the demo old client (fiscal years 1995 to 1997) below <folder> and prints the\n"
                          "folder of its latest year, the one to choose in the converter.\n"
                          "  -h, --help  shows this text and writes nothing\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    // Anything that looks like an option is refused rather than taken as a folder name ("--" ends the options).
    if (!args.isEmpty() && args[0] == QLatin1String("--"))
        args.removeFirst();
    else if (!args.isEmpty() && args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "oldclient_gen: unknown option %s\n%s", qPrintable(args[0]), usage);
        return 2;
    }
    if (args.size() != 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        QDir().mkpath(args[0]);
        const QString folder = vamo::test::writeFullDemoOldClient(QDir(args[0]).absolutePath());
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 0;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
