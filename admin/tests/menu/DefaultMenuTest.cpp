#include "admin/menu/DefaultMenu.h"
#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "framework/core/Codec.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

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

TEST(DefaultMenu, SeedFileIsTheWrittenDefaultMenu)
{
    const QString path = sourceDir() + QStringLiteral("/app/resources/Design/VAMO_Menue.txt");
    const MenuDefinition builtIn = MenuDefinition::parse(defaultMenuLines());
    EXPECT_EQ(vamo::test::readAll(path), vamo::codec::toWin1252(builtIn.text()));

    const MenuDefinition seed = readMenuFile(path);
    for (bool admin : {false, true})
        expectSameMenus(buildMenuItems(effectiveMenuLines(sectionLines(seed.lines(), "MENUE"), admin), {}, admin, {}),
                        buildMenuItems(effectiveMenuLines(sectionLines(defaultMenuLines(), "MENUE"), admin), {},
                                       admin, {}));
}
