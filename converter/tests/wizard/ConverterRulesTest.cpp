// The wizard's command line and folder-name rules.
#include "converter/wizard/ConverterRules.h"

#include "framework/core/Helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace vamo::converter;

TEST(ConverterRules, CommandLine)
{
    // Four parts are too few. The valid lines below give the database, the scrambled user, the
    // scrambled password, the operator and the client folder, and a sixth part does no harm.
    EXPECT_FALSE(ParseConverterCommandLine("C:\\Daten\\M1;u;p;ADMIN").valid);
    const QString user = sScramble("SYSDBA");
    const QString password = sScramble("geheim");
    struct Case {
        QString database, want;
    };
    // A folder gets BRQ.GDB appended. A path that names the database, in any case or with a server
    // prefix, is kept as given.
    for (const Case& c : {Case{"/daten/m1", "/daten/m1/BRQ.GDB"}, Case{"/daten/m1/brq.gdb", "/daten/m1/brq.gdb"},
                          Case{"server:/daten/M1/BRQ.GDB", "server:/daten/M1/BRQ.GDB"}}) {
        const auto cl = ParseConverterCommandLine(c.database + ";" + user + ";" + password + ";ADMIN;/daten/m1;mehr");
        ASSERT_TRUE(cl.valid);
        EXPECT_EQ(cl.database, c.want);
        EXPECT_EQ(cl.user, "SYSDBA");
        EXPECT_EQ(cl.password, "geheim");
        EXPECT_EQ(cl.operatorName, "ADMIN");
        EXPECT_EQ(cl.clientFolder, "/daten/m1");
    }
    // Quoted parts keep their semicolons.
    EXPECT_EQ(ParseConverterCommandLine("\"/a;b\";u;p;X;/m").database, "/a;b/BRQ.GDB");
}

TEST(ConverterRules, FolderNamesAndNumbers)
{
    // The number is trimmed and joined to the name by an underscore. Characters not allowed in a
    // folder name become spaces, and trailing ones go.
    EXPECT_EQ(ClientFolderName(" 12 ", "A/B (Test)."), "12_A B  Test");
    EXPECT_EQ(ClientFolderName("3", "Müller: GmbH|*?"), "3_Müller  GmbH");
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("12_Alt");
    QDir(dir.path()).mkpath("13_X");
    // Numbers 12 and 13 are taken by their folders, so counting up from 12 gives 14, while 20 is
    // free and returned as is.
    EXPECT_EQ(NextFreeClientNumber(dir.path(), "12"), "14");
    EXPECT_EQ(NextFreeClientNumber(dir.path(), "20"), "20");
    // A number is taken by its own folder only: 1 and 130 are free beside 12_Alt and 13_X.
    EXPECT_EQ(NextFreeClientNumber(dir.path(), "1"), "1");
    EXPECT_EQ(NextFreeClientNumber(dir.path(), "130"), "130");
    EXPECT_EQ(NormalizeNumberText(" 1,5 "), "1.5");
    EXPECT_EQ(NormalizeNumberText("  "), "0");
}
