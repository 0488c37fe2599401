// The window of a run while it removes what a killed run left (the engine works on it for a long while in single
// statements): its clock goes on and a close request is asked about, as during the steps, and the re-run ends with a
// clean run's figures. The next start's message about a broken-off run fits the screen with all of its advice.
#include "converter/run/RunProtocolFile.h"
#include "converter/tests/ClientFigures.h"
#include "converter/tests/wizard/WizardRun.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include <atomic>

using namespace vamo::converter;

namespace runwindow {

QStringList figures(const QString& root)
{
    TsDatabase db;
    db.Open(test::demoClientFolderOf(root) + "/BRQ.GDB", vamo::test::embeddedParams());
    return test::clientFigures([&db](const QString& sql) { return db.SelectRow(sql); });
}

} // namespace runwindow

// A re-run killed inside its posting step, after that step's operation wrote its rows.
TEST(ConverterRunWindow, Child)
{
    const QString root = vamo::test::killDatabase();
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    test::WizardRun run(root);
    run.steps = [](StepContext& c) {
        StepOperations ops = makeStepOperations(c);
        ops.importPostings = [done = ops.importPostings](const QString& folder) {
            const bool ok = done(folder);
            vamo::test::stopHere("importPostings");
            return ok;
        };
        return ops;
    };
    run.run();
    vamo::test::sayFinished();
}

TEST(ConverterRunWindow, TheWindowStaysAliveWhileAKilledRunsRestsAreRemoved)
{
    QTemporaryDir dir;
    const QString root = test::demoDataRoot(dir);
    {
        test::WizardRun first(root);
        const QStringList lines = first.run();
        ASSERT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
    }
    const QStringList clean = runwindow::figures(root);
    const vamo::test::KilledChild killed = vamo::test::killChildWhen(
        "ConverterRunWindow.Child",
        {{QString::fromLatin1(vamo::test::kKillDatabase), root},
         {QString::fromLatin1(vamo::test::kKillPoint), "importPostings"}},
        [](const QByteArray& out) { return out.contains("stopped\n"); });
    ASSERT_TRUE(killed.reached) << killed.output.toStdString();

    test::WizardRun rerun(root);
    // The close request made during the removal: asked, and "Nein" lets the run go on.
    rerun.answer = [](const MessageRequest& r) {
        return int(r.text == "Konvertierung wirklich abbrechen?" ? mrNo : mrYes);
    };
    std::atomic<bool> inRemoval = false, onWindowThread = false, clockMoved = false, hookReached = false;
    bool closeRequested = false;
    QString clockAtStart;
    QTimer probe;
    rerun.beforeStart = [&](TKKonverter& w) {
        // Inside the removal (its tables' indexes off) the run waits until the window has shown its clock going on.
        w.run().Hook = [&](const QString& point) {
            if (point != "indexes off" || hookReached.exchange(true))
                return;
            if (QThread::currentThread() == w.thread()) {
                onWindowThread = true; // the window cannot run meanwhile
                return;
            }
            inRemoval = true;
            for (int i = 0; i < 2000 && !clockMoved; ++i)
                QThread::msleep(10);
            inRemoval = false;
        };
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!inRemoval)
                return;
            if (clockAtStart.isEmpty()) {
                clockAtStart = w.LA_20->text().isEmpty() ? QString("-") : w.LA_20->text();
            } else if (w.LA_20->text() != clockAtStart && !closeRequested) {
                closeRequested = true;
                w.close();
                clockMoved = true;
            }
        });
        probe.start();
    };
    const QStringList lines = rerun.run();
    ASSERT_TRUE(hookReached);
    EXPECT_FALSE(onWindowThread);
    EXPECT_TRUE(clockMoved);
    EXPECT_TRUE(rerun.asked.contains("Konvertierung wirklich abbrechen?")) << rerun.asked.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Reste eines abgebrochenen Laufs werden aus der Datenbank entfernt ..."))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
    EXPECT_EQ(runwindow::figures(root), clean);
}

// The message of the next start names the client and says what to do, whatever the last line of the broken run:
// broken into lines within the screen's width, every word of it shown.
TEST(ConverterRunWindow, TheBrokenRunMessageFitsTheScreen)
{
    const QString longLine = "SQL Insertfehler: " + QString("violation of PRIMARY or UNIQUE KEY constraint ").repeated(6);
    const QString text =
        BrokenRunsText({{"123_Ein Mandant mit einem recht langen Namen GmbH & Co. KG", false, longLine},
                        {"124_Zweiter Mandant", true, {}}});
    MessageRequest r;
    r.style = MessageStyle::parse("!");
    r.caption = TKKonverter::Caption();
    r.text = text;
    std::unique_ptr<QDialog> dialog(createMessageDialog(r));
    const QScreen* screen = dialog->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_LE(dialog->sizeHint().width(), screen->availableGeometry().width());
    const QString shown = dialog->findChild<QLabel*>("Message")->text();
    EXPECT_EQ(shown.simplified(), text.simplified());
    EXPECT_TRUE(shown.simplified().contains("Bitte arbeiten Sie nicht mit ihm, sondern konvertieren Sie ihn erneut"));
}

// A run whose last line is its end line ran to its end: named so, never "abgebrochen (zuletzt: … beendet.)".
TEST(ConverterRunWindow, TheBrokenRunMessageNeverContradictsItsLastLine)
{
    struct Case {
        QString lastLine;
        bool broken;
    };
    const Case cases[] = {{"Konvertierung erfolgreich beendet.", false},
                          {"Konvertierung mit Fehlern beendet (2 Fehler).", false},
                          {"Importiere Buchungen", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine.toStdString());
        const QString text = BrokenRunsText({{"7_Demo", false, c.lastLine}});
        EXPECT_EQ(text.contains("wurde abgebrochen"), c.broken) << text.toStdString();
        EXPECT_EQ(text.contains("ist zu Ende gelaufen (" + c.lastLine + ")"), !c.broken) << text.toStdString();
        if (c.broken) {
            EXPECT_TRUE(text.contains("(zuletzt: " + c.lastLine + ")")) << text.toStdString();
        }
    }
}
