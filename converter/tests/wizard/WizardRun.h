#pragma once
// The converter started on a data root that holds the demo old client below "alt", and one run of it driven as a
// user drives it: "&Weiter", the client folder and the ADMIN password typed (and the database login when given),
// "&Weiter", "&Starten"; the reassignment of the activity types a re-run shows is confirmed as proposed. Messages
// go to `answer` and are collected.
#include "converter/data/TDataModule1.h"
#include "converter/steps/StepContext.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "tests/oldclient/OldClientFiles.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vamo::converter::test {

inline const QString demoClientFolder = QStringLiteral("7_Demo Altmandant GmbH");

// A data root in the folder with the demo old client below "alt" and the shipped structure.
inline QString demoDataRoot(const QTemporaryDir& dir)
{
    const QString root = dir.path() + QLatin1Char('/');
    vamo::test::writeDemoOldClient(root + QStringLiteral("alt"));
    QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten"), root + QStringLiteral("MetaDaten"));
    return root;
}

inline QString demoClientFolderOf(const QString& root) { return root + QStringLiteral("Mandanten/") + demoClientFolder; }

// A converter on a data root; its messages go to `answer` (Ja to everything unless told otherwise) and are
// collected.
struct ConverterSession {
    QString root;
    TDataModule1 dm;
    QStringList asked;
    std::function<int(const MessageRequest&)> answer = [](const MessageRequest&) { return int(mrYes); };

    explicit ConverterSession(const QString& dataRoot) : root(dataRoot)
    {
        BasisDefs().List("Mandant").clear();
        setMessageSeam([this](const MessageRequest& r) {
            asked << r.text;
            return answer(r);
        });
    }
    ~ConverterSession()
    {
        setMessageSeam({});
        BasisDefs().List("Mandant").clear();
    }
    ConverterSession(const ConverterSession&) = delete;
    ConverterSession& operator=(const ConverterSession&) = delete;

    // The wizard's set-up on the demo old client's latest year, with these step operations.
    TKKonverter::Setup setup(std::function<StepOperations(StepContext&)> steps = makeStepOperations)
    {
        TKKonverter::Setup s;
        s.dataModule = &dm;
        s.startFolder = root + QStringLiteral("alt/DATEN/KOST97");
        s.dataRoot = root;
        s.stepOperations = std::move(steps);
        s.environment.fallbackPorts = {};
        s.environment.allowPrivateServer = false;
        return s;
    }
};

// While `timer` runs, the reassignment of the activity types a re-run shows is confirmed as proposed.
inline void confirmReassignment(QTimer& timer, TKKonverter& w)
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&w] {
        if (w.NO_Gesamt->currentWidget() != w.TS_LeistungZuord)
            return;
        if (w.BT_Zuordnen->isEnabled())
            w.BT_Zuordnen->click();
        else if (w.BT_Weiter->isEnabled())
            w.BT_Weiter->click();
    });
    timer.start();
}

struct WizardRun : ConverterSession {
    std::function<StepOperations(StepContext&)> steps = makeStepOperations;
    // Called with the window before "&Starten" (hooks, probes).
    std::function<void(TKKonverter&)> beforeStart;
    QString dbUser, dbPassword;

    using ConverterSession::ConverterSession;

    // The protocol's lines once the run has ended.
    QStringList run()
    {
        TKKonverter w(setup(steps));
        w.show();
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        w.ED_Ordner->setText(demoClientFolder);
        QTest::keyClicks(w.ED_AdminPass, QStringLiteral("geheim"));
        QTest::keyClicks(w.ED_DBUser, dbUser);
        QTest::keyClicks(w.ED_DBPass, dbPassword);
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        if (w.NO_Gesamt->currentWidget() != w.TS_Konvert)
            return {QStringLiteral("(not on the run page)")};
        QTimer reassignment;
        confirmReassignment(reassignment, w);
        if (beforeStart)
            beforeStart(w);
        QTest::mouseClick(w.BT_Start, Qt::LeftButton);
        return w.RE_1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace vamo::converter::test
