/*
 * Tests that a new operator's password is stored only as a hash, and that ChangeOperatorPassword
 * checks the old password before it replaces the hash. Each test uses a temporary database with a
 * minimal USERTABLE.
 */
#include "admin/logon/OperatorTable.h"
#include "admin/logon/PasswordHash.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::logon;

TEST(OperatorPasswordChange, OnlyATypedPasswordChangesAndTheOldOneIsVerified)
{
    vamo::test::TempDatabase t;
    TsDatabase& db = t.db();
    db.ExecuteImmediate(QStringLiteral("create table USERTABLE (PROGRAMM varchar(20), BEDIENERNR varchar(5), "
                                       "BEDIENERNAME varchar(50), GRUPPE varchar(20), PASSWORT varchar(255))"));
    // The number is given as "mai" but selected as 'MAI', so it is stored upper-case.
    InsertOperator(db, QStringLiteral("VAMO"), QStringLiteral("mai"), QStringLiteral("Frau Mai"),
                   QStringLiteral("CHEF"), QStringLiteral("alt"));
    auto stored = [&] {
        return db.SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'MAI'")).value(0).toString();
    };
    const QString first = stored();
    EXPECT_TRUE(IsOperatorPasswordHash(first));
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("alt"), first));

    const auto change = [&](const char* old, std::optional<QString> typed) {
        // "Mai" differs in case from the stored number, so the lookup ignores case.
        return ChangeOperatorPassword(db, QStringLiteral("VAMO"), QStringLiteral("Mai"), QString::fromLatin1(old), typed);
    };
    // No typed password means nothing is stored, and the old password is not checked.
    EXPECT_EQ(change("", std::nullopt), PasswordChange::Unchanged);
    // The old password is compared with case, so "ALT" fails and the stored hash stays the same.
    EXPECT_EQ(change("ALT", QStringLiteral("neu")), PasswordChange::WrongOldPassword);
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(change("alt", QStringLiteral("neu")), PasswordChange::Changed);
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("neu"), stored()));
    // An emptied edit stores the hash of the empty password, not an empty column.
    EXPECT_EQ(change("neu", QString()), PasswordChange::Changed);
    EXPECT_TRUE(IsOperatorPasswordHash(stored()));
    EXPECT_TRUE(VerifyOperatorPassword(QString(), stored()));
}
