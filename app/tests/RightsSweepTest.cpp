// No form writes past its rights level, whatever key, paste, button or editor a user tries: an operator of a group
// whose menu reaches every line at one level (1 "Einfügen/Ändern", 2 "Ändern", 3 "Nur Lesen") opens every form of
// the shipped menu through the menu, on the demo client, and drives it with every key a grid or edit handles and
// every enabled button, answering Ja to every question (FormSweep). After every action the tables it wrote are
// compared with what they held: at level 3 nothing may change, at level 2 no row may be inserted or deleted, at
// level 1 none deleted (there only the keys that delete or open a window are sent). Each finding names the form,
// the key or button and the table, with the row as it is now. The menu lines that open no form of the program's
// own are listed with the reason; the administration's lines must be closed to the group. The levels are three
// suites, so that they run side by side. VAMO_SWEEP_ONLY=<command word> sweeps one line, VAMO_SWEEP_TRACE=1 tells
// every action.
#include "app/tests/DataWatch.h"
#include "app/tests/FormSweep.h"
#include "app/tests/MenuSweep.h"
#include "app/tests/TableFingerprint.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "tests/TestApplication.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <iostream>

using namespace vamo;

namespace {

// The writes the data layer refused (its log category "vamo.rights"): a refusal while a form opens means that its
// own loading ran into the level, and the form shows less than it should.
int refusedWrites = 0;
QtMessageHandler previousHandler = nullptr;

void countRefusals(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "vamo.rights") == 0) {
        ++refusedWrites;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Counts the refused writes while alive.
struct RefusalCount {
    RefusalCount()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vamo.rights.debug=true"));
        previousHandler = qInstallMessageHandler(countRefusals);
    }
    ~RefusalCount()
    {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
    }
};

class RightsSweep : public vamo::test::MenuSweepTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { setUpAt(GetParam()); }

    // Every question is answered Ja, any other message with its default; the questions are kept for the findings.
    int answerMessage(const MessageRequest& r) override
    {
        const auto& b = r.style.buttons;
        if (std::find(b.begin(), b.end(), mrYes) != b.end()) {
            if (watch)
                watch->asked << r.text.left(120).simplified();
            return int(mrYes);
        }
        return int(r.style.unattendedResult());
    }

    // Opens a menu line as the user does and drives the form it opens; false when no form opened.
    bool sweepLine(QAction* action, const QString& where, vamo::test::FormSweep& sweep)
    {
        const int refusedBefore = refusedWrites;
        QStringList answered;
        const bool opened = openLine(
            action,
            [&](forms::TsForm& form) {
                if (refusedWrites != refusedBefore)
                    refusedWhileOpening << where;
                sweep.drive(form, where, 1);
            },
            answered);
        for (const QString& a : answered)
            sweep.notes << where + QStringLiteral(": beantwortet ") + a;
        return opened;
    }

    void runSweep()
    {
        const int level = GetParam();
        QElapsedTimer clock;
        clock.start();
        auto readerDb = client.connect();
        vamo::test::TableReader reader(*readerDb);
        ASSERT_GT(reader.tables().size(), 20);
        // The record locks and logon rows (and the names the lock procedure keeps for them) are no data: an edit the
        // level allows takes a lock and its save lets go of it. At level 3 no edit begins, so no lock is taken
        // either: there they count.
        QSet<QString> ignored;
        if (level < 3)
            ignored << QStringLiteral("LOCKING") << QStringLiteral("LOCKING_NAME");
        // The surcharge calculation's report rows of the operator: emptied and written anew by every calculation
        // (which the level allows from 2 on) and read by its print, no data of the client.
        if (level < 3)
            ignored << QStringLiteral("K_BABREPORT");
        vamo::test::DataWatch dataWatch(reader, level, ignored);
        watch = &dataWatch;
        vamo::test::FormSweep sweep(dataWatch, level);
        // Errors the forms show are the program's business here: shown (answered by the seam) as in the program.
        vamo::test::ProgramGuard guard;

        QStringList notOpened, disabled, skipped;
        int forms = 0;
        forEachLine(
            [&](QAction* action, const QString& where, const QString&) {
                QElapsedTimer formClock;
                formClock.start();
                dataWatch.baseline();
                const qsizetype messagesBefore = shown.size();
                if (!sweepLine(action, where, sweep)) {
                    notOpened << where + QStringLiteral(" [") +
                                     shown.mid(messagesBefore).join(QStringLiteral(" | ")) + QLatin1Char(']');
                } else {
                    ++forms;
                }
                // Whatever is still open is closed: the next line starts on an empty desktop.
                for (const QString& title : closeForms())
                    sweep.notes << where + QStringLiteral(": danach noch offen ") + title;
                dataWatch.fullCheck(where + QStringLiteral(" / nach dem Schließen"));
                std::cout << "swept " << where.toStdString() << " in " << formClock.elapsed() << " ms\n"
                          << std::flush;
            },
            skipped, disabled);
        watch = nullptr;

        std::cout << "level " << level << ": " << forms << " forms, " << sweep.actions << " actions, "
                  << dataWatch.reads << " reads of changed tables, " << dataWatch.watchMs << " ms in the database, " << clock.elapsed() / 1000.0 << " s\n";
        for (const QString& s : skipped)
            std::cout << "not swept: " << s.toStdString() << '\n';
        for (const QString& d : disabled)
            std::cout << "closed to the group: " << d.toStdString() << '\n';
        // What the watchdog answered and which windows a button closed early: told when something was written
        // past the level (or with VAMO_SWEEP_TRACE), else only counted.
        std::cout << sweep.notes.size() << " notes\n";
        if (!dataWatch.findings.isEmpty() || qEnvironmentVariableIsSet("VAMO_SWEEP_TRACE"))
            for (const QString& n : sweep.notes)
                std::cout << "note: " << n.toStdString() << '\n';
        EXPECT_TRUE(notOpened.isEmpty()) << "no form opened: " << notOpened.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(refusedWhileOpening.isEmpty())
            << "a write refused while the form opened (its loading runs into the level): "
            << refusedWhileOpening.join(QStringLiteral("; ")).toStdString();
        if (qEnvironmentVariableIsEmpty("VAMO_SWEEP_ONLY")) {
            EXPECT_GT(forms, 30);
        }
        QStringList written;
        for (const vamo::test::SweepFinding& f : dataWatch.findings)
            written << f.text();
        EXPECT_TRUE(written.isEmpty()) << "written past level " << level << " (" << written.size() << "):\n"
                                       << written.join(u'\n').toStdString();
    }

    vamo::test::DataWatch* watch = nullptr;
    QStringList refusedWhileOpening;
    RefusalCount refusals;
};

// One suite per level, so that CTest runs them side by side.
class Level1 : public RightsSweep {};
class Level2 : public RightsSweep {};
class Level3 : public RightsSweep {};

} // namespace

TEST_P(Level1, NoFormOfTheMenuDeletesARow) { runSweep(); }
TEST_P(Level2, NoFormOfTheMenuInsertsOrDeletesARow) { runSweep(); }
TEST_P(Level3, NoFormOfTheMenuChangesAnything) { runSweep(); }

INSTANTIATE_TEST_SUITE_P(RightsSweep, Level1, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(RightsSweep, Level2, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(RightsSweep, Level3, ::testing::Values(3));
