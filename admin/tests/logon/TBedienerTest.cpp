// The operator settings window over a fixture database: filled from the row and the operator file, a wrong old
// password refused with its message, a colour change saved without a language command.
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/logon/TBediener.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/BasisDefs.h"
#include "tests/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

class TBedienerWindow : public LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        ClientDb clientDb;
        clientDb.operators = {{QStringLiteral("MAI"), QStringLiteral("alt")}};
        session.Open(createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb),
                     vamo::test::embeddedParams());
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        BasisDefs().List(QStringLiteral("Bediener")) = {QStringLiteral("MandPfad=Firma"),
                                                        QStringLiteral("StdHighColor=keine Farbe"),
                                                        QStringLiteral("LiveTage=x")};
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString&) { commands.append(r.Name); };
    }
    void TearDown() override
    {
        BasisDefs().OnExecuteCommand = {};
        LogonFixture::TearDown();
    }
    QStringList commands;
};

TEST_F(TBedienerWindow, ShowsTheSettingsAndSavesOnlyWithTheRightOldPassword)
{
    TBediener form(session, dataRoot);
    form.FormInit();
    EXPECT_EQ(form.ED_Bediener->text(), QStringLiteral("MAI"));
    EXPECT_EQ(form.DT_Gruppe->text(), QStringLiteral("CHEF"));
    EXPECT_EQ(form.CB_Color->text(), QStringLiteral("clLime"));
    EXPECT_EQ(form.ED_LiveTage->text(), QStringLiteral("7"));
    EXPECT_EQ(form.CB_Sprache->currentText(), QStringLiteral("DEU"));
    EXPECT_FALSE(form.ED_LiveTage->isEnabled());
    EXPECT_FALSE(form.modified());

    // A new password with a wrong old one: refused, nothing written.
    form.ED_NeuCodewort->setFocus();
    form.ED_NeuCodewort->insert(QStringLiteral("neu"));
    form.ED_AltCodewort->setText(QStringLiteral("falsch"));
    EXPECT_TRUE(form.modified());
    form.BT_Speichern->click();
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SBEDIENER_154")});
    EXPECT_TRUE(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI")).isEmpty());

    // Right old password: the hash changes, the file holds the shown colour, no language command.
    form.ED_AltCodewort->setText(QStringLiteral("alt"));
    form.CB_TreeColor->setText(QStringLiteral("clRed"));
    ASSERT_TRUE(form.Save());
    const QString hash =
        session.SelectRow(QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'MAI'")).value(0).toString();
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("neu"), hash));
    const QStringList file = LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI"));
    EXPECT_EQ(LineValue(file, QStringLiteral("StdHighColor")), QStringLiteral("clLime"));
    EXPECT_EQ(LineValue(file, QStringLiteral("StdTreeColor")), QStringLiteral("clRed"));
    EXPECT_EQ(LineValue(file, QStringLiteral("MandPfad")), QStringLiteral("Firma"));
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(form.ED_NeuCodewort->text().isEmpty());
    EXPECT_FALSE(form.modified());
}

} // namespace
