// Every print entry of every form of the program finds a report definition the program ships: each registered
// form is opened on the demo client, and every entry of its navigation bars' print menus and every "Drucken"
// button is triggered as the user triggers it; the report name each one hands to the report plug-in must match a
// definition of the reports folder.
#include "admin/newclient/DemoData.h"
#include "allocation/AllocationForms.h"
#include "exchange/ExchangeForms.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "tests/client/ClientDb.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString shippedReportsFolder()
{
    return QDir(qEnvironmentVariable("VAMO_SOURCE_DIR")).filePath(QStringLiteral("plugins/reporter/Reports"));
}

// The print entries of a shown form: the print menus of its navigation bars and its "Drucken" buttons.
std::vector<std::pair<QString, std::function<void()>>> printEntries(QWidget& form)
{
    std::vector<std::pair<QString, std::function<void()>>> entries;
    for (auto* bar : form.findChildren<vamo::grid::TsNavBar*>()) {
        auto* printer = qobject_cast<QToolButton*>(bar->Button(QStringLiteral("PRINTER")));
        if (!printer || !printer->menu())
            continue;
        for (QAction* a : printer->menu()->actions())
            if (!a->isSeparator())
                entries.emplace_back(bar->objectName() + QStringLiteral(": ") + a->text(), [a] { a->trigger(); });
    }
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (QString(b->text()).remove(u'&').trimmed() == QLatin1String("Drucken"))
            entries.emplace_back(b->objectName(), [b] { b->click(); });
    return entries;
}

} // namespace

TEST(PrintEntries, EveryPrintEntryOfEveryFormOfTheProgramFindsItsReport)
{
    vamo::test::ClientDb client;
    TBasisDefs& defs = BasisDefs();
    defs.Database = &client.db();
    defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    vamo::datamodule::TDM_Vamo dm(defs, &client.db());
    const vamo::datamodule::DM_VamoRegistration registration(dm);
    dm.LoadClientSettings();
    for (auto& [name, list] : vamo::datamodule::BuildValueLists())
        defs.List(name) = list;
    QStringList reports;
    defs.OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        result.clear();
        if (r.Name.compare(QLatin1String("zqReporter4.dll"), Qt::CaseInsensitive) == 0)
            reports << sTextValue(r.Start, QStringLiteral("Reportname"));
    };
    setMessageSeam([](const MessageRequest& r) { return r.style.buttons.size() > 1 ? int(mrNo) : int(mrOk); });
    // A dialog a form opens on its own is closed again.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start(50);

    vamo::masterdata::registerMasterDataForms();
    vamo::postings::registerPostingsForms();
    vamo::allocation::registerAllocationForms();
    vamo::exchange::registerExchangeForms();
    int entries = 0;
    QStringList withEntries;
    for (const QString& className : vamo::forms::registeredFormClasses()) {
        SCOPED_TRACE(className.toStdString());
        std::unique_ptr<vamo::forms::TsForm> form;
        try {
            // A form that needs its caller's start text may fail while it opens, raised or shown.
            const vamo::test::ExpectedActionErrors opening;
            form.reset(vamo::forms::formClassFactory(className)(nullptr, {}));
            if (!form)
                continue;
            form->show();
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            if (!opening.texts().isEmpty())
                continue;
        } catch (...) {
            continue;
        }
        for (const auto& [entry, trigger] : printEntries(*form)) {
            ++entries;
            withEntries << className;
            reports.clear();
            try {
                trigger();
            } catch (...) {
            }
            for (const QString& pattern : reports)
                EXPECT_FALSE(QDir(shippedReportsFolder()).entryList({pattern}, QDir::Files).isEmpty())
                    << className.toStdString() << " " << entry.toStdString() << ": no report " << pattern.toStdString();
        }
    }
    withEntries.removeDuplicates();
    EXPECT_TRUE(withEntries.contains(QStringLiteral("TFILVerrechnung"))) << withEntries.join(u' ').toStdString();
    EXPECT_TRUE(withEntries.contains(QStringLiteral("TKLeistungsarten")));
    EXPECT_GE(entries, 20);
    closer.stop();
    setMessageSeam({});
    defs.OnExecuteCommand = {};
    defs.Database = nullptr;
}
