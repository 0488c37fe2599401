/*
 * Checks isPostcodePluginLookup, which looks at the Dialog= line of a start text, and
 * pluginParentOf, which picks the parent widget for a plug-in.
 */
#include "shell/dispatch/LookupRouting.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

TEST(LookupRouting, WholeDialogNamesGoToThePostcodePlugin)
{
    // Only whole names match, in any case and umlaut included; the Dialog line need not come
    // first.
    for (const char* dialog : {"Postleitzahlen", "Banken", "BANKEN", "Länder", "länder", "Finanzamt", "Arbeitsamt"})
        EXPECT_TRUE(isPostcodePluginLookup(QStringLiteral("Start=x\r\nDialog=") + QString::fromUtf8(dialog))) << dialog;
    for (const char* dialog : {"BANK", "Kostenstellen", "", "Banken.GBTN"})
        EXPECT_FALSE(isPostcodePluginLookup(QStringLiteral("Dialog=") + QString::fromUtf8(dialog))) << dialog;
    EXPECT_FALSE(isPostcodePluginLookup(QString()));
}

TEST(LookupRouting, PluginParentIsTheOwnerWidgetOrTheMainWindow)
{
    QWidget main;
    QWidget edit;
    QObject notAWidget;
    EXPECT_EQ(pluginParentOf(&edit, &main), &edit);
    EXPECT_EQ(pluginParentOf(&notAWidget, &main), &main);
    EXPECT_EQ(pluginParentOf(nullptr, &main), &main);
}

} // namespace
