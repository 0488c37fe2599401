/*
 * Table-driven tests of DecideLogon, which turns facts read from a client database and the typed
 * logon into a result code, a message key and a text. facts() derives a LogonFacts from one
 * database state. Each DecisionCase pairs a state with an operator name, password, program version
 * and wizard flag, and gives the expected code and key. The test body adds an operator row only
 * for a name the chosen database holds. Every case also checks that a text comes back exactly when
 * the code is lrRefused.
 */
#include "admin/logon/LogonDecision.h"
#include "admin/logon/PasswordHash.h"

#include <gtest/gtest.h>

using namespace vamo::logon;

namespace {

// Hands back a reference into a function-local static cache keyed by the plain password, so each
// distinct password is hashed once per run however many cases use it. Entries are never removed.
const QString& hashOf(const char* password)
{
    static QMap<QString, QString> hashes; // hashing is slow on purpose: once per password
    const QString key = QString::fromLatin1(password);
    if (!hashes.contains(key))
        hashes.insert(key, HashOperatorPassword(key));
    return hashes[key];
}

// The password is stored only as its hash, as a real row holds it, so DecideLogon has to check the
// typed password against the hash.
OperatorRow row(const char* number, const char* password)
{
    OperatorRow r;
    r.Bedienernr = QString::fromLatin1(number);
    r.Passwort = hashOf(password);
    return r;
}

// States from unreachable to fully versioned. facts() derives every flag from this one value, so a
// case cannot combine facts that contradict each other.
enum class Db { NotReached, NoUserTables, ReadFails, NoVersionNoAdmin, NoVersionWithAdmin, Version321 };

LogonFacts facts(Db db)
{
    LogonFacts f;
    f.connected = db != Db::NotReached;
    // The && f.connected term gives an unreached database no user tables either: NotReached yields
    // connected=false and hasUserTables=false.
    f.hasUserTables = db != Db::NoUserTables && f.connected;
    f.operatorReadFailed = db == Db::ReadFails;
    // The error text is always set, but only ReadFails raises operatorReadFailed, so the text only
    // matters there.
    f.readError = QStringLiteral("read failed");
    if (db == Db::NoVersionWithAdmin || db == Db::Version321)
        f.adminRow = row("ADMIN", "adminpw");
    // NoVersionWithAdmin has an ADMIN row but leaves dbProgVersion empty; only Version321 has a
    // version.
    if (db == Db::Version321)
        f.dbProgVersion = QStringLiteral("3.2.1");
    return f;
}

// key is the expected message key, "" for none.
struct DecisionCase {
    const char* name;
    Db db;
    const char* op;
    const char* password;
    const char* progVersion;
    bool wizard;
    LogonResultCode code;
    const char* key;
};

class DecideLogonCases : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecideLogonCases, Decides)
{
    const auto& c = GetParam();
    LogonFacts f = facts(c.db);
    const QString op = QString::fromLatin1(c.op);
    // Only Version321 knows MAI, matched without regard to case so "mai" finds the row. Where an
    // ADMIN row exists it doubles as ADMIN's operator row. Any other name, such as XY, leaves
    // operatorRow unset.
    if (c.db == Db::Version321 && op.compare(QLatin1String("MAI"), Qt::CaseInsensitive) == 0)
        f.operatorRow = row("MAI", "Mai-pw");
    else if (f.adminRow && op.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0)
        f.operatorRow = f.adminRow;
    // The braces build the logon input in the order: operator, password, program version, wizard
    // flag.
    const LogonVerdict v = DecideLogon(
        f, {op, QString::fromLatin1(c.password), QString::fromLatin1(c.progVersion), c.wizard});
    EXPECT_EQ(v.code, c.code);
    EXPECT_EQ(v.key, QString::fromLatin1(c.key));
    EXPECT_EQ(v.text.isEmpty(), v.code != lrRefused);
}

// The cases show that names match in any case while passwords are case-sensitive, that a newer
// program gives lrProgramNewer and an older one logs on, and that in the wizard only ADMIN gets a
// first call. The last lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, DecideLogonCases,
    ::testing::Values(
        DecisionCase{"NotReached", Db::NotReached, "ADMIN", "", "3.2.1", false, lrNotReached, ""},
        DecisionCase{"NoUserTables", Db::NoUserTables, "ADMIN", "", "3.2.1", false, lrRefused, "sanmeldung_669"},
        // A read error is a refusal, never a first call.
        DecisionCase{"ReadErrorAdmin", Db::ReadFails, "ADMIN", "", "3.2.1", false, lrRefused, ""},
        DecisionCase{"ReadErrorWizard", Db::ReadFails, "ADMIN", "", "3.2.1", true, lrRefused, ""},
        DecisionCase{"FirstCallAdmin", Db::NoVersionNoAdmin, "admin", "", "3.2.1", false, lrFirstCall, ""},
        DecisionCase{"FirstCallOther", Db::NoVersionNoAdmin, "MAI", "", "3.2.1", false, lrRefused, "sanmeldung_699"},
        // Without a VI row but with an ADMIN row, ADMIN's password must still match.
        DecisionCase{"NoVersionAdminRight", Db::NoVersionWithAdmin, "ADMIN", "adminpw", "3.2.1", false, lrFirstCall, ""},
        DecisionCase{"NoVersionAdminWrong", Db::NoVersionWithAdmin, "ADMIN", "", "3.2.1", false, lrRefused,
                     "sanmeldung_686"},
        DecisionCase{"WizardAdminRight", Db::Version321, "ADMIN", "adminpw", "3.2.2", true, lrFirstCall, ""},
        // The wizard checks ADMIN's password on its existing-database page, not the logon's typed one.
        DecisionCase{"WizardAdminOtherPassword", Db::Version321, "ADMIN", "x", "3.2.2", true, lrFirstCall, ""},
        DecisionCase{"WizardOther", Db::Version321, "MAI", "Mai-pw", "3.2.1", true, lrRefused, "sanmeldung_699"},
        DecisionCase{"SameVersion", Db::Version321, "MAI", "Mai-pw", "3.2.1", false, lrLoggedOn, ""},
        DecisionCase{"LowerCaseName", Db::Version321, "mai", "Mai-pw", "3.2.1", false, lrLoggedOn, ""},
        DecisionCase{"ProgramOlder", Db::Version321, "MAI", "Mai-pw", "3.2.0", false, lrLoggedOn, ""},
        DecisionCase{"ProgramNewer", Db::Version321, "MAI", "Mai-pw", "3.2.2", false, lrProgramNewer, ""},
        DecisionCase{"PasswordCase", Db::Version321, "MAI", "mai-pw", "3.2.1", false, lrRefused, "sanmeldung_686"},
        DecisionCase{"UnknownOperator", Db::Version321, "XY", "", "3.2.1", false, lrRefused, "sanmeldung_691"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
