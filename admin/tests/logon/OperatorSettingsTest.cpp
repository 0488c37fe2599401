// The operator settings: the operator file's keys as the settings window shows them, and saving with the password
// rule (the old password checked against the hash only when a new one was typed).
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/OperatorSettings.h"
#include "admin/logon/PasswordHash.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/BasisDefs.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

struct ReadCase {
    const char* name;
    const char* file; // lines separated by "|"
    OperatorSettings expected;
};

class ReadingTheOperatorFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingTheOperatorFile, GivesTheShownValues)
{
    const QStringList lines = QString::fromLatin1(GetParam().file).split(u'|', Qt::SkipEmptyParts);
    EXPECT_EQ(ReadOperatorSettings(lines), GetParam().expected);
}

const OperatorSettings defaults{false, false, QStringLiteral("clLime"), QStringLiteral("clInfoBk"),
                                QStringLiteral("DEU"), false, 7};

OperatorSettings with(std::function<void(OperatorSettings&)> change)
{
    OperatorSettings s = defaults;
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadingTheOperatorFile,
    ::testing::Values(
        ReadCase{"Empty", "", defaults},
        ReadCase{"NoColourNames", "StdHighColor=Quatsch|StdTreeColor=|LiveTage=abc", defaults},
        ReadCase{"AllSet",
                 "SaveMainWindowSize=1|SaveWindowSize=1|StdHighColor=clRed|StdTreeColor=clYellow|Sprache=ENG|"
                 "LiveUpdate=1|LiveTage=14",
                 OperatorSettings{true, true, QStringLiteral("clRed"), QStringLiteral("clYellow"), QStringLiteral("ENG"),
                                  true, 14}},
        ReadCase{"OnlyOneCounts", "SaveMainWindowSize=J|LiveUpdate=0|stdhighcolor=CLAQUA",
                 with([](OperatorSettings& s) { s.highColor = QStringLiteral("clAqua"); })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OperatorSettingsFile, StoringKeepsOtherKeys)
{
    QStringList file{QStringLiteral("MandPfad=Firma"), QStringLiteral("SYMBOLLEISTE=0")};
    StoreOperatorSettings(file, with([](OperatorSettings& s) { s.sprache = QStringLiteral("ENG"); }));
    EXPECT_EQ(LineValue(file, QStringLiteral("MandPfad")), QStringLiteral("Firma"));
    EXPECT_EQ(LineValue(file, QStringLiteral("SYMBOLLEISTE")), QStringLiteral("0"));
    EXPECT_EQ(ReadOperatorSettings(file).sprache, QStringLiteral("ENG"));
    EXPECT_EQ(LineValue(file, QStringLiteral("StdHighColor")), QStringLiteral("clLime"));
}

TEST(OperatorSettingsFile, LanguageCodesComeFromTheLanguageFiles)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("Sprachen/VAMO.ENG.txt"), "");
    dir.write(QStringLiteral("Sprachen/vamo.fra.TXT"), "");
    dir.write(QStringLiteral("Sprachen/VAMO_MENUE.ENG.txt"), "");
    dir.write(QStringLiteral("Sprachen/VAMOKONV.ITA.txt"), "");
    EXPECT_EQ(LanguageCodes({dir.path(), dir.path() + QStringLiteral("/fehlt")}, QStringLiteral("VAMO")),
              (QStringList{QStringLiteral("DEU"), QStringLiteral("ENG"), QStringLiteral("FRA")}));
}

class SavingOperatorSettings : public LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        ClientDb clientDb;
        clientDb.operators = {{QStringLiteral("MAI"), QStringLiteral("alt")}};
        const QString path = createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
        session.Open(path, vamo::test::embeddedParams());
        BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString&) { commands.append(r.Name); };
    }
    void TearDown() override
    {
        BasisDefs().OnExecuteCommand = {};
        LogonFixture::TearDown();
    }
    QString storedHash()
    {
        return session.SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'MAI'")).value(0).toString();
    }
    OperatorSaveResult save(const OperatorSave& s)
    {
        return SaveOperatorSettings(session, dataRoot, QStringLiteral("VAMO"), QStringLiteral("mai"), s, nullptr);
    }
    QStringList commands;
};

TEST_F(SavingOperatorSettings, AWrongOldPasswordWritesNothing)
{
    const QString before = storedHash();
    OperatorSave s;
    s.oldPassword = QStringLiteral("ALT");
    s.newPassword = QStringLiteral("neu");
    s.settings = with([](OperatorSettings& x) { x.sprache = QStringLiteral("ENG"); });
    EXPECT_EQ(save(s), OperatorSaveResult::WrongOldPassword);
    EXPECT_EQ(storedHash(), before);
    EXPECT_TRUE(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI")).isEmpty());
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(SavingOperatorSettings, ANewPasswordIsStoredAsItsHashAndColoursAloneSendNoLanguageCommand)
{
    OperatorSave s;
    s.name = QStringLiteral("Maier");
    s.oldPassword = QStringLiteral("alt");
    s.newPassword = QStringLiteral("neu");
    s.settings = with([](OperatorSettings& x) { x.highColor = QStringLiteral("clRed"); });
    EXPECT_EQ(save(s), OperatorSaveResult::Saved);
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("neu"), storedHash()));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("BedPass")), QStringLiteral("neu"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("StdHighColor")), QStringLiteral("clRed"));
    EXPECT_EQ(LineValue(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI")),
                        QStringLiteral("StdHighColor")),
              QStringLiteral("clRed"));
    EXPECT_EQ(session.SelectRow(QStringLiteral("select BEDIENERNAME from USERTABLE where BEDIENERNR = 'MAI'")),
              QVariantList{QStringLiteral("Maier")});
    EXPECT_TRUE(commands.isEmpty());

    // Without a new password typed the old one is not asked and the hash stays.
    const QString hash = storedHash();
    OperatorSave other;
    other.oldPassword = QStringLiteral("egal");
    other.settings = with([](OperatorSettings& x) { x.sprache = QStringLiteral("ENG"); });
    EXPECT_EQ(save(other), OperatorSaveResult::Saved);
    EXPECT_EQ(storedHash(), hash);
    EXPECT_EQ(commands, QStringList{QStringLiteral("Sprache")});
}

TEST_F(SavingOperatorSettings, AnEmptiedPasswordNeedsTheOldOneAndStoresTheEmptyPassword)
{
    OperatorSave s;
    s.oldPassword = QStringLiteral("alt");
    s.newPassword = QString();
    s.settings = defaults;
    EXPECT_EQ(save(s), OperatorSaveResult::Saved);
    EXPECT_TRUE(VerifyOperatorPassword(QString(), storedHash()));
    // Now only the empty old password matches.
    s.oldPassword = QStringLiteral("alt");
    s.newPassword = QStringLiteral("x");
    EXPECT_EQ(save(s), OperatorSaveResult::WrongOldPassword);
    s.oldPassword.clear();
    EXPECT_EQ(save(s), OperatorSaveResult::Saved);
}

} // namespace
