// The wizard as a newcomer meets it: it opens where old clients are (the last run's folder while it is there, else
// the data root), a folder can be typed into its path line (one that is not there is refused with the reason), and
// a new client's missing ADMIN password is said when the target page is left, not only when the run starts.
#include "converter/tests/ConverterTestSupport.h"
#include "converter/wizard/ConverterRules.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vamo::converter;

namespace newcomer {

struct NewcomerStart {
    test::ConverterDb db;
    QTemporaryDir dir;
    QString root, oldClient;
    QStringList asked, chosen;
    NewcomerStart()
    {
        root = dir.path() + "/";
        oldClient = vamo::test::writeDemoOldClient(root + "alt");
        BasisDefs().List("Mandant").clear();
        setMessageSeam([this](const MessageRequest& r) {
            asked << r.text;
            return int(mrOk);
        });
    }
    ~NewcomerStart()
    {
        setMessageSeam({});
        BasisDefs().List("Mandant").clear();
    }
    TKKonverter::Setup setup(const QString& lastFolder = {})
    {
        TKKonverter::Setup s;
        s.dataModule = &db.dm;
        s.dataRoot = root;
        s.startFolder = ConverterStartFolder(lastFolder, root);
        s.folderChosen = [this](const QString& folder) { chosen << folder; };
        return s;
    }
};

// Types a folder into the path line and confirms it with Enter.
void typePath(TKKonverter& w, const QString& path)
{
    QWidget* line = w.LA_QuellPfad;
    line->setFocus();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, path);
    QTest::keyClick(line, Qt::Key_Return);
}

} // namespace newcomer


TEST(ConverterNewcomer, TheWizardOpensWhereOldClientsAre)
{
    newcomer::NewcomerStart s;
    struct Case {
        const char* name;
        QString last;
        QString expected;
    };
    const Case cases[] = {{"first start", {}, s.root},
                          {"the last run's folder", s.oldClient, s.oldClient},
                          {"the last run's folder gone", s.root + "weg", s.root}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConverterStartFolder(c.last, s.root), c.expected);
        TKKonverter w(s.setup(c.last));
        EXPECT_EQ(QDir::cleanPath(w.LA_QuellPfad->text()), QDir::cleanPath(c.expected));
    }
}

TEST(ConverterNewcomer, AFolderTypedIntoThePathLineIsChosen)
{
    newcomer::NewcomerStart s;
    TKKonverter w(s.setup());
    w.show();
    EXPECT_FALSE(w.BT_Weiter->isEnabled());

    // A folder that is not there: said, and the line shows the folder chosen before.
    newcomer::typePath(w, s.root + "gibt es nicht");
    ASSERT_EQ(s.asked.size(), 1) << s.asked.join('\n').toStdString();
    EXPECT_EQ(s.asked[0], "Das Verzeichnis '" + s.root + "gibt es nicht' ist nicht vorhanden.");
    EXPECT_EQ(QDir::cleanPath(w.LA_QuellPfad->text()), QDir::cleanPath(s.root));
    EXPECT_FALSE(w.BT_Weiter->isEnabled());

    // The old client's folder typed: chosen as from the folder list, its client read.
    newcomer::typePath(w, s.oldClient);
    EXPECT_EQ(s.asked.size(), 1) << s.asked.join('\n').toStdString();
    EXPECT_EQ(w.LA_QuellPfad->text(), QDir::cleanPath(s.oldClient));
    EXPECT_EQ(w.FL_Quell->count(), 1);
    EXPECT_EQ(w.ED_QuellName1->text(), "Demo Altmandant GmbH");
    ASSERT_TRUE(w.BT_Weiter->isEnabled());
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    // The folder is remembered for the next start.
    EXPECT_EQ(s.chosen, QStringList() << QDir::cleanPath(s.oldClient));
}

TEST(ConverterNewcomer, ANewClientsMissingAdminPasswordIsSaidOnTheTargetPage)
{
    newcomer::NewcomerStart s;
    TKKonverter w(s.setup(s.oldClient));
    w.show();
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    ASSERT_EQ(s.asked, QStringList() << "Bitte ein Passwort für den Bediener ADMIN angeben.");
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    EXPECT_TRUE(w.RE_1->toPlainText().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.ED_AdminPass);

    QTest::keyClicks(w.ED_AdminPass, "geheim");
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    EXPECT_EQ(s.asked.size(), 1);

    // An existing client keeps its ADMIN: nothing is asked for it.
    QTest::mouseClick(w.BT_Zurueck, Qt::LeftButton);
    w.ED_AdminPass->clear();
    ASSERT_TRUE(QDir().mkpath(s.root + "Mandanten/7_Demo Altmandant GmbH"));
    QFile database(s.root + "Mandanten/7_Demo Altmandant GmbH/BRQ.GDB");
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    database.close();
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    EXPECT_EQ(s.asked.size(), 1) << s.asked.join('\n').toStdString();
}
