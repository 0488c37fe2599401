#include "admin/logon/PasswordHash.h"
#include "framework/core/Helpers.h"

#include <gtest/gtest.h>

using namespace vamo::logon;

TEST(OperatorPassword, HashIsArgon2idSaltedAndVerifies)
{
    const QString a = HashOperatorPassword(QStringLiteral("Geheim ä1"));
    const QString b = HashOperatorPassword(QStringLiteral("Geheim ä1"));
    EXPECT_TRUE(a.startsWith(QLatin1String("$argon2id$")));
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_LT(a.size(), 255); // fits USERTABLE.PASSWORT
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("Geheim ä1"), a));
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("Geheim ä1"), b));
    EXPECT_FALSE(VerifyOperatorPassword(QStringLiteral("geheim ä1"), a)); // case counts
    EXPECT_FALSE(VerifyOperatorPassword(QString(), a));
}

TEST(OperatorPassword, StoredValuesThatAreNoHash)
{
    // An operator without a password: only the empty password matches.
    EXPECT_TRUE(VerifyOperatorPassword(QString(), QString()));
    EXPECT_FALSE(VerifyOperatorPassword(QStringLiteral("x"), QString()));
    // The old recoverable form is not accepted, neither the text itself nor its scrambled form.
    const QString scrambled = sScramble(QStringLiteral("secret"));
    EXPECT_FALSE(VerifyOperatorPassword(QStringLiteral("secret"), scrambled));
    EXPECT_FALSE(VerifyOperatorPassword(scrambled, scrambled));
    // A damaged hash matches nothing.
    QString damaged = HashOperatorPassword(QStringLiteral("pw"));
    damaged.chop(3);
    EXPECT_FALSE(VerifyOperatorPassword(QStringLiteral("pw"), damaged));
}
