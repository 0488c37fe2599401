/*
 * Tests how a typed operator name becomes an operator file name, and how operator files are saved,
 * loaded and listed under a data root. The table test passes each typed name with the program
 * prefix "VAMO" and expects either an upper-cased "VAMO_<NAME>.txt" or a refusal. The second test
 * stores lines, reads them back under a different spelling of the same name, and builds the pick
 * list from files placed in the "Bediener" folder.
 */
#include "admin/logon/OperatorFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vamo::logon;
using vamo::test::TempDir;

namespace {

struct NameCase {
    const char* typed;
    // A null pointer means OperatorFileName must return no value.
    const char* fileName; // nullptr: refused
};

class OperatorFileNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(OperatorFileNameCases, SanitisesBeforeFormingAFileName)
{
    const auto& c = GetParam();
    // Upper-casing reaches non-ASCII letters too: "müll" must give "VAMO_MÜLL.txt".
    const auto name = OperatorFileName(QStringLiteral("VAMO"), QString::fromUtf8(c.typed));
    if (c.fileName)
        EXPECT_EQ(name.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.fileName));
    else
        EXPECT_FALSE(name) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Table, OperatorFileNameCases,
                         ::testing::Values(NameCase{"ADMIN", "VAMO_ADMIN.txt"}, NameCase{"müll", "VAMO_MÜLL.txt"},
                                           NameCase{"A.B", "VAMO_A.B.txt"}, NameCase{"", nullptr},
                                           NameCase{"   ", nullptr}, NameCase{"..", nullptr},
                                           NameCase{"../x", nullptr}, NameCase{"a/b", nullptr},
                                           NameCase{"a\\b", nullptr}, NameCase{"c:x", nullptr},
                                           NameCase{"a*", nullptr}, NameCase{"a?", nullptr},
                                           NameCase{"a\"", nullptr}, NameCase{"<a>", nullptr},
                                           NameCase{"a|b", nullptr}, NameCase{"a\tb", nullptr},
                                           NameCase{"SECHSZ", nullptr}));

} // namespace

TEST(OperatorFile, SaveLoadAndPickList)
{
    TempDir root;
    const QString dataRoot = root.path() + u'/';
    // No file exists yet, so loading gives an empty list.
    EXPECT_TRUE(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ADMIN")).isEmpty());
    const QStringList lines{QStringLiteral("MandPfad=Firma"), QStringLiteral("Sprache=ENG"),
                            QStringLiteral("Fremd=bleibt")};
    // Saved as "admin" and loaded as "ADMIN", so both spellings reach one file; the unknown key
    // "Fremd" must survive unchanged.
    EXPECT_TRUE(SaveOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("admin"), lines));
    EXPECT_EQ(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ADMIN")), lines);
    EXPECT_FALSE(SaveOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("../x"), lines));

    // The lower-case prefix and upper-case extension still count, while "VAMOKONV_" is a different
    // prefix and stays out of the list.
    root.write(QStringLiteral("Bediener/vamo_MAI.TXT"), "MandPfad=A\r\n");
    root.write(QStringLiteral("Bediener/VAMOKONV_XY.txt"), "MandPfad=A\r\n");
    EXPECT_EQ(OperatorPickList(dataRoot, QStringLiteral("VAMO")),
              (QStringList{QStringLiteral("ADMIN"), QStringLiteral("MAI")}));
}
