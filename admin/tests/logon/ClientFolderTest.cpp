/*
 * Tests three things. CleanFolderName turns slash, backslash, colon, *, ?, quote, <, >, | and tab
 * into spaces. NewClientFolderName joins number and cleaned name with an underscore.
 * DeleteClientFile removes only Mandant.txt.
 */
#include "admin/logon/ClientFolder.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::logon;

TEST(ClientFolder, NamesAreCleanedBeforeTheyFormAFolder)
{
    EXPECT_EQ(CleanFolderName(QStringLiteral("12_Muster/Bau GmbH")), QStringLiteral("12_Muster Bau GmbH"));
    EXPECT_EQ(CleanFolderName(QStringLiteral("a\\b:c*d?e\"f<g>h|i\tj")), QStringLiteral("a b c d e f g h i j"));
    EXPECT_EQ(NewClientFolderName(QStringLiteral("12"), QStringLiteral("Muster/Bau GmbH")),
              QStringLiteral("12_Muster Bau GmbH"));
    // The slashes of ../.. become spaces, so the result is a single folder name inside the
    // Mandanten folder.
    EXPECT_EQ(NewClientFolderName(QStringLiteral("1"), QStringLiteral("../..")), QStringLiteral("1_.. .."));
}

TEST(ClientFolder, DeletionRemovesOnlyTheClientFile)
{
    vamo::test::TempDir root;
    const QString file = root.write(QStringLiteral("Firma/Mandant.txt"), "Mandname=1_A\r\n");
    const QString db = root.write(QStringLiteral("Firma/BRQ.FDB"), "x");
    EXPECT_TRUE(DeleteClientFile(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(db));
    EXPECT_FALSE(DeleteClientFile(file)); // already gone: only the row goes
}
