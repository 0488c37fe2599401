// Storing a group's toolbar on a client database: only the toolbar section changes, in one locked read and write.
#include "admin/menu/MenuText.h"
#include "admin/menu/ToolbarStore.h"
#include "framework/core/Errors.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// The menu as read at logon: the group's right for TKKostenstellen is 0 and the toolbar has one
// button.
const QString kLogonMenu = QStringLiteral("[MENUE]\r\n"
                                          "1=0,\"&Firma\",\"||||\",,0,\"\",-1\r\n"
                                          "2=1,\"Kostenstellen\",\"TKKostenstellen||||\",,0,\"\",4\r\n"
                                          "[RECHTE]\r\n"
                                          "TKKostenstellen=0\r\n"
                                          "[SYMBOLLEISTE]\r\n"
                                          "1=0,\"Kostenstellen\",\"TKKostenstellen||||\",4\r\n");

// The fixture keeps a client database with a MENUES table; each test inserts the groups it needs.
class ToolbarStore : public ::testing::Test {
protected:
    // Inserts a VAMO row for the group; a null QVariant stores a group without menu text.
    void group(const char* name, const QVariant& memo)
    {
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {QString::fromLatin1(name), memo});
    }
    // Reads a group's stored menu text; a null value comes back as an empty string.
    QString memo(const char* name)
    {
        return client.value(QStringLiteral("select MENUEMEMO from MENUES where PROGRAMM = 'VAMO' and GRUPPE = ?"),
                            {QString::fromLatin1(name)})
            .toString();
    }
    // Program, group, operator and the menu lines the designer started from; the tests later
    // expect AENDBED to hold MAIER without the -X part.
    ToolbarTarget target(const char* name)
    {
        return {QStringLiteral("VAMO"), QString::fromLatin1(name), QStringLiteral("MAIER-X"), splitLines(kLogonMenu)};
    }

    vamo::test::ClientDb client;
    // Two rows to save: one button and one separator.
    const QList<ToolbarRow> rows{{ToolbarRow::Button, "Buchen", "TFKBuchen||||", 0}, {ToolbarRow::Separator, {}, {}, -1}};
};

// The designer was opened with the logon-time menu; meanwhile an administrator lowered a right of the group.
TEST_F(ToolbarStore, AToolbarSaveKeepsARightLoweredMeanwhile)
{
    // Stores the logon menu, then changes the stored right to 3 behind the designer's back.
    group("CHEF", kLogonMenu);
    QString lowered = kLogonMenu;
    lowered.replace(QStringLiteral("TKKostenstellen=0"), QStringLiteral("TKKostenstellen=3"));
    client.connect()->SelectRow(QStringLiteral("update MENUES set MENUEMEMO = :M where GRUPPE = 'CHEF'"),
                                {{QStringLiteral("M"), lowered}});

    // The stored text is read again, only [SYMBOLLEISTE] is replaced, and the result is written
    // back; the returned lines equal what was stored.
    const QStringList written = storeGroupToolbar(client.db(), target("CHEF"), rows);
    const QStringList stored = splitLines(memo("CHEF"));
    EXPECT_EQ(written, stored);
    // The level 3 written in the meantime survives, instead of the 0 from the logon menu.
    EXPECT_EQ(sectionLines(stored, QStringLiteral("RECHTE")), QStringList{QStringLiteral("TKKostenstellen=3")});
    EXPECT_EQ(sectionLines(stored, QStringLiteral("SYMBOLLEISTE")),
              (QStringList{QStringLiteral("1=0,\"Buchen\",\"TFKBuchen||||\",0"), QStringLiteral("2=0,\"-\",\"\",")}));
    // The save is stamped: AENDBED holds the operator and AENDDATUM is set.
    EXPECT_EQ(client.value(QStringLiteral("select AENDBED from MENUES where GRUPPE = 'CHEF'")).toString(),
              QStringLiteral("MAIER"));
    EXPECT_FALSE(client.value(QStringLiteral("select AENDDATUM from MENUES where GRUPPE = 'CHEF'")).isNull());
}

TEST_F(ToolbarStore, AGroupWithoutTextGetsTheMenuItWorksWithAndAMissingGroupIsAnError)
{
    // A group whose memo is null gets the target's menu lines plus the new toolbar.
    group("NEU", QVariant());
    storeGroupToolbar(client.db(), target("NEU"), rows);
    const QStringList stored = splitLines(memo("NEU"));
    EXPECT_EQ(sectionLines(stored, QStringLiteral("MENUE")).size(), 2);
    EXPECT_EQ(sectionLines(stored, QStringLiteral("SYMBOLLEISTE")).size(), 2);

    // A group with no row throws EVamo, and no row is inserted for it.
    EXPECT_THROW(storeGroupToolbar(client.db(), target("WEG"), rows), EVamo);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from MENUES where GRUPPE = 'WEG'")).toInt(), 0);
}

} // namespace
