#include "admin/logon/TAnmeldung.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/BasisDefs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

class TAnmeldungDialog : public LogonFixture {};

TEST_F(TAnmeldungDialog, LogsOnThroughTheWindow)
{
    ClientDb clientDb;
    clientDb.version = QStringLiteral("3.2.1");
    clientDb.operators = {{QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    writeClientFile(QStringLiteral("Andere"), QStringLiteral("fehlt.fdb"));

    TAnmeldung dialog(environment());
    ASSERT_EQ(dialog.GR_Mandant->count(), 2);
    EXPECT_EQ(dialog.ED_Bediener->currentText(), QStringLiteral("ADMIN"));

    // The operator edit takes no character that a file name cannot hold, and at most five.
    dialog.ED_Bediener->lineEdit()->clear();
    dialog.ED_Bediener->lineEdit()->insert(QStringLiteral("a/b:c"));
    EXPECT_EQ(dialog.ED_Bediener->currentText(), QString());

    dialog.GR_Mandant->setCurrentIndex(1); // "Firma" (sorted after "Andere")
    dialog.ED_Bediener->setCurrentText(QStringLiteral("MAI"));
    dialog.ED_Codewort->setText(QStringLiteral("falsch"));
    dialog.BT_Anmelden->click();
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_686")});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(session.Connected());

    dialog.ED_Codewort->setText(QStringLiteral("Mai-pw"));
    dialog.BT_Anmelden->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Bedname")), QStringLiteral("MAI"));
}

TEST_F(TAnmeldungDialog, ANewerProgramShowsTheReorganisationPageAndCancelDisconnects)
{
    ClientDb clientDb;
    clientDb.version = QStringLiteral("3.2.0");
    clientDb.operators = {{QStringLiteral("ADMIN"), QStringLiteral("x")}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    TAnmeldung dialog(environment());
    dialog.ED_Codewort->setText(QStringLiteral("x"));
    dialog.BT_Anmelden->click();
    EXPECT_EQ(dialog.NB_Seiten->currentIndex(), 1);
    EXPECT_TRUE(dialog.BT_Fertig->isEnabled()); // the reorganisation is attached by default
    EXPECT_TRUE(dialog.ED_Datenbank_->isHidden()); // asked only on a first call
    dialog.BT_Abbruch->click();
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(session.Connected());
}
