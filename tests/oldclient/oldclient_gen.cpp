// oldclient_gen: writes the demo old client (three linked fiscal years, with all the converter takes over) below a
// folder and prints the folder of the latest year, the one to choose in the converter.
#include "tests/oldclient/OldClientFiles.h"

#include "framework/core/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: oldclient_gen <folder>\n", stderr);
        return 2;
    }
    try {
        QDir().mkpath(args[1]);
        const QString folder = vamo::test::writeFullDemoOldClient(QDir(args[1]).absolutePath());
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 0;
    } catch (const EVamo& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
