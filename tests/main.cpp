// Test main shared by all libraries: widget tests run offscreen, so a QApplication exists for every test.
#include "tests/TestApplication.h"

#include <QApplication>
#include <QByteArray>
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
    // start, go into folders of this run's own: never into the user's.
    const QTemporaryDir userFolders;
    if (userFolders.isValid()) {
        const QByteArray root = userFolders.path().toLocal8Bit();
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
    }
    // An exception an event handler lets through fails the running test (the programs show it and go on).
    vamo::test::TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
