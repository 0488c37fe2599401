// The connection text of ODBC sources: provider and string, OLE DB keys, stored and shown passwords.
#include "exchange/odbc/ConnectionText.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::odbc;

namespace {

TEST(ConnectionText, SplitsAtTheFirstBarAndTakesATextWithoutBarAsProvider)
{
    // The text is split only at the first bar. "MSDASQL.1|DSN=x|y" gives provider "MSDASQL.1" and
    // keeps the second bar in the string "DSN=x|y".
    const ConnectionText a = parseConnectionText(QStringLiteral("MSDASQL.1|DSN=x|y"));
    EXPECT_EQ(a.provider, QStringLiteral("MSDASQL.1"));
    EXPECT_EQ(a.connectionString, QStringLiteral("DSN=x|y"));
    const ConnectionText b = parseConnectionText(QStringLiteral("SQLite3"));
    EXPECT_EQ(b.provider, QStringLiteral("SQLite3"));
    EXPECT_TRUE(b.connectionString.isEmpty());
    // With an empty string, the driver string is built from the provider alone.
    EXPECT_EQ(driverConnectionString(b), QStringLiteral("DRIVER=SQLite3"));
}

// The cases show several rules. The OLE DB keys Provider, Persist Security Info and Data Source
// reduce to DSN=Lager. A provider becomes a leading DRIVER= key. An explicit DRIVER={Other} wins
// over the provider and loses its braces. An empty provider leaves the string as it is. A braced
// value that holds a semicolon stays whole.
TEST(ConnectionText, DriverStringMapsOleDbKeys)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"MSDASQL.1|Provider=MSDASQL.1;Persist Security Info=False;Data Source=Lager", "DSN=Lager"},
        {"SQLite3|Database=/a b/c.db", "DRIVER=SQLite3;Database=/a b/c.db"},
        {"SQLite3|DRIVER={Other};Database=x", "DRIVER=Other;Database=x"},
        {"|DSN=x;UID=u", "DSN=x;UID=u"},
        {"SQLite3|Database={a;b}", "DRIVER=SQLite3;Database={a;b}"},
    };
    // Streaming c.text names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(driverConnectionString(parseConnectionText(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(ConnectionText, PasswordIsStoredScrambledAndShownMasked)
{
    // The braced password "ge;heim" holds a semicolon, so scrambling and masking must treat the
    // whole braced value as one value.
    const QString stored = storedConnectionText(QStringLiteral("SQLite3|DSN=x;UID=ich;PWD={ge;heim}"));
    EXPECT_FALSE(stored.contains(QStringLiteral("heim")));
    // Storing an already stored text must leave it unchanged, so a text saved twice can still be
    // read back.
    EXPECT_EQ(storedConnectionText(stored), stored) << "scrambled only once";
    EXPECT_EQ(driverConnectionString(parseConnectionText(stored)), QStringLiteral("DSN=x;UID=ich;PWD={ge;heim}"));
    // Masking replaces the whole value, braces included, with four stars. It does the same for the
    // Password key, and leaves a text without a password unchanged.
    EXPECT_EQ(maskedConnectionText(stored), QStringLiteral("SQLite3|DSN=x;UID=ich;PWD=****"));
    EXPECT_EQ(maskedConnectionText(QStringLiteral("P|Password=abc")), QStringLiteral("P|Password=****"));
    EXPECT_EQ(maskedConnectionText(QStringLiteral("P|DSN=x")), QStringLiteral("P|DSN=x"));
}

} // namespace
