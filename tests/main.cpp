// Test main shared by all libraries: widget tests run offscreen, so a QApplication exists for every test.
#include "tests/TestApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VAMO_SOURCE_DIR"))
        qputenv("VAMO_SOURCE_DIR", VAMO_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("VAMO_BUILD_DIR"))
        qputenv("VAMO_BUILD_DIR", VAMO_BUILD_DIR);
    // The settings, the file dialogs' history and every other per-user file of the tests, and of the programs they
    // start, go into folders of this run's own: never into the user's. So does the data root (operator files,
    // designs, language files, clients): without VAMO_HOME it would be the test program's folder, and for the
    // program tests, which lie beside vamo, the data root of the user's own program started there.
    const QTemporaryDir userFolders;
    if (userFolders.isValid()) {
        const QByteArray root = userFolders.path().toLocal8Bit();
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        if (qEnvironmentVariableIsEmpty("VAMO_HOME") && QDir().mkpath(userFolders.filePath(QStringLiteral("home"))))
            qputenv("VAMO_HOME", root + "/home");
    }
    // An exception an event handler lets through fails the running test (the programs show it and go on).
    vamo::test::TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
