// Test main shared by all libraries: widget tests run offscreen, so a QApplication exists for every test.
#include "framework/controls/GuardedApplication.h"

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
    // As in the programs: a failure an event handler lets through is shown, not thrown into the event loop.
    vamo::controls::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
