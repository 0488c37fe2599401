// The activity-type reassignment page offscreen during a real run on the demo old client: the proposed number is
// changed in the grid, "&Zuordnen" writes it, "&Weiter" leaves the page and the run goes on. Its texts are read whole
// within the window.
#include "converter/data/TDataModule1.h"
#include "converter/tests/ConverterTestSupport.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/grid/TsGrid.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using namespace vamo::converter;

TEST(ConverterWizard, ActivityReassignmentPage)
{
    test::ConverterDb db;
    QTemporaryDir dir;
    const QString current = vamo::test::writeDemoOldClient(dir.path() + "/alt");
    BasisDefs().List("Mandant").clear();
    QStringList asked;
    setMessageSeam([&](const MessageRequest& r) {
        asked << r.text;
        return mrOk;
    });
    // The old activity type 1 finds its number taken.
    db.client.exec("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (1, 'Anders', 'h')");
    const QString clientFolder = dir.path() + "/ziel";
    QDir().mkpath(clientFolder);
    TKKonverter::Setup s;
    s.dataModule = &db.dm;
    s.startFolder = current;
    s.dataRoot = dir.path() + "/";
    s.commandLine = db.client.path() + ";" + sScramble("SYSDBA") + ";" + sScramble("pw") + ";MAI;" + clientFolder;
    s.stepOperations = makeStepOperations;
    TKKonverter w(s);
    db.dm.DatabaseName = db.client.path();

    // A text of the page can be read whole: it breaks into lines within the window instead of running past its edge.
    const auto readWhole = [&w](const QString& start) {
        for (const QLabel* l : w.TS_LeistungZuord->findChildren<QLabel*>()) {
            if (!l->text().startsWith(start))
                continue;
            const QRect shown = l->contentsRect();
            const QRect needed =
                l->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 10000), Qt::TextWordWrap, l->text());
            const QRect inWindow(l->mapTo(&w, shown.topLeft()), shown.size());
            return needed.width() <= shown.width() && needed.height() <= shown.height() && w.rect().contains(inWindow);
        }
        return false;
    };
    bool seen = false, changed = false, left = false, warningReadable = false;
    // Back on the run page while the run still works: "Zurück" stays off.
    std::optional<bool> backAfterLeaving;
    QVariant proposed;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (left && w.Running && !backAfterLeaving && w.NO_Gesamt->currentWidget() == w.TS_Konvert)
            backAfterLeaving = w.BT_Zurueck->isEnabled();
        if (w.NO_Gesamt->currentWidget() != w.TS_LeistungZuord || left)
            return;
        if (!seen) {
            seen = true;
            warningReadable = readWhole("Achtung: ");
            EXPECT_FALSE(w.BT_Zurueck->isEnabled());
            EXPECT_TRUE(w.BT_Zuordnen->isEnabled());
            EXPECT_EQ(w.GR_Zuord->model()->rowCount(), 1);
            EXPECT_EQ(w.GR_NeuStd->model()->rowCount(), 0);
            proposed = w.GR_Zuord->model()->data(w.GR_Zuord->model()->index(0, 1));
            changed = w.GR_Zuord->model()->setData(w.GR_Zuord->model()->index(0, 1), 7);
            w.BT_Zuordnen->click();
        } else if (w.BT_Weiter->isEnabled() && !w.BT_Zuordnen->isEnabled()) {
            left = true;
            w.BT_Weiter->click();
        }
    });
    poll.start();
    w.show();
    w.BT_Weiter->click();
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    w.BT_Start->click();
    poll.stop();

    EXPECT_TRUE(seen);
    EXPECT_TRUE(warningReadable);
    EXPECT_EQ(proposed.toInt(), 2);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(left);
    ASSERT_TRUE(backAfterLeaving.has_value());
    EXPECT_FALSE(*backAfterLeaving);
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    EXPECT_TRUE(asked.contains(QStringLiteral("Zuordnung durchgeführt.")));
    const QString protocol = w.RE_1->toPlainText();
    EXPECT_TRUE(protocol.contains(" importiert: Alt Leistung: 1 Maschinenstunden (Std) => Neu: 7")) << protocol.toStdString();
    EXPECT_EQ(db.client.value("select trim(BEZEICH) from K_LEISTUNG where LEISTNR = 7").toString(),
              QStringLiteral("Maschinenstunden"));
    // The steps after the activity types ran.
    EXPECT_TRUE(protocol.contains("Importiere Mengen"));

    setMessageSeam({});
    BasisDefs().List("Mandant").clear();
    BasisDefs().SetValue("MandPfad", QString());
    BasisDefs().SetValue("BedName", QString());
}
