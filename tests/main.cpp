// Test main shared by all libraries: widget tests run offscreen, so a QApplication exists for every test.
#include "tests/TestApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VAMO_SOURCE_DIR"))
        qputenv("VAMO_SOURCE_DIR", VAMO_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("VAMO_BUILD_DIR"))
        qputenv("VAMO_BUILD_DIR", VAMO_BUILD_DIR);
    // An exception an event handler lets through fails the running test (the programs show it and go on).
    vamo::test::TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
