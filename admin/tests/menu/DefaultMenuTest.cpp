/*
 * Checks the shipped menu file app/resources/Design/VAMO_Menue.txt against the built-in default
 * menu. The file read from disk must equal the Windows-1252 encoding of the text its own parse
 * produces. Built once for a user and once for an administrator, its top entries must be the seven
 * listed ones. Every command of the default menu must also be found in it, and three extra
 * commands must be present.
 */
#include "admin/menu/DefaultMenu.h"
#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "framework/core/Codec.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// The environment variable VAMO_SOURCE_DIR wins. Otherwise the source root is three directories
// above this file's compile-time path.
QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("VAMO_SOURCE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // admin/tests/menu/<this file>
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../.."));
}

void expectSameMenus(const QList<MenuItemDef>& a, const QList<MenuItemDef>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].caption, b[i].caption);
        EXPECT_EQ(a[i].commandWord(), b[i].commandWord());
        EXPECT_EQ(a[i].tag, b[i].tag);
        EXPECT_EQ(a[i].enabled, b[i].enabled);
        expectSameMenus(a[i].children, b[i].children);
    }
}

} // namespace

TEST(DefaultMenu, SeedFileIsTheWrittenDefaultMenuWithTheCostAccountingEntries)
{
    // The shipped menu is written by the menu writer: the default menu and, between "&Firma" and "&Zusatz", the
    // main entries of the cost-accounting forms (and the SQL tool under "&Zusatz").
    const QString path = sourceDir() + QStringLiteral("/app/resources/Design/VAMO_Menue.txt");
    const MenuDefinition seed = readMenuFile(path);
    // The file on disk must equal what the menu writer makes of its parse, so reading and writing
    // it round-trips.
    EXPECT_EQ(vamo::test::readAll(path), vamo::codec::toWin1252(seed.text()));

    // Both builds are checked because the administrator's menu gains an extra line.
    for (bool admin : {false, true}) {
        const QList<MenuItemDef> shipped =
            buildMenuItems(effectiveMenuLines(sectionLines(seed.lines(), "MENUE"), admin), {}, admin, {});
        const QList<MenuItemDef> defaults =
            buildMenuItems(effectiveMenuLines(sectionLines(defaultMenuLines(), "MENUE"), admin), {}, admin, {});
        QStringList mainEntries;
        for (const MenuItemDef& item : shipped)
            mainEntries.append(stripAccelerator(item.caption));
        EXPECT_EQ(mainEntries, (QStringList{"Firma", "Stammdaten", "Buchungen", "Verrechnung", "Import/Export", "Zusatz", "?"}));
        // A recursive walk over the default menu. Every entry with a command other than the
        // separator "-" must be found in the shipped menu by its hint, matching only the part
        // before '|'.
        std::function<void(const QList<MenuItemDef>&)> expectShipped = [&](const QList<MenuItemDef>& items) {
            for (const MenuItemDef& item : items) {
                if (!item.commandWord().isEmpty() && item.commandWord() != QLatin1String("-")) {
                    EXPECT_NE(findMenuItemByCommand(shipped, item.hint, true), nullptr) << item.hint.toStdString();
                }
                expectShipped(item.children);
            }
        };
        expectShipped(defaults);
        // The two cost-accounting forms and the SQL tool, which the default menu may not hold.
        for (const char* command : {"TKKostenstellen", "TFKBuchen", "zqSQLSystem.dll"})
            EXPECT_NE(findMenuItemByCommand(shipped, QString::fromLatin1(command), true), nullptr) << command;
    }
}
