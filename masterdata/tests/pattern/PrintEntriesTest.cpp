// Every print entry of every registered form finds a report definition the program ships: each form is opened on
// the demo client, and every entry of its navigation bars' print menus and every "Drucken" button is triggered as
// the user triggers it; the report name each one hands to the report plug-in must match a shipped definition.
#include "../kostenarten/CostTypeFixture.h"

#include "framework/core/Helpers.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/MasterDataForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

QString printReportsFolder()
{
    return QDir(qEnvironmentVariable("VAMO_SOURCE_DIR")).filePath(QStringLiteral("plugins/reporter/Reports"));
}

class PrintEntries : public test::MasterDataClient {
protected:
    // The report names the triggered entry handed to the report plug-in.
    QStringList reportsOf(const std::function<void()>& trigger)
    {
        commands.clear();
        trigger();
        QStringList names;
        for (const auto& c : commands)
            if (c.name.compare(QLatin1String("zqReporter4.dll"), Qt::CaseInsensitive) == 0)
                names << sTextValue(c.start, QStringLiteral("Reportname"));
        return names;
    }
};

} // namespace

TEST_F(PrintEntries, EveryPrintEntryOfEveryFormFindsItsReport)
{
    registerMasterDataForms();
    int entries = 0;
    QStringList opened;
    for (const QString& className : vamo::forms::registeredFormClasses()) {
        SCOPED_TRACE(className.toStdString());
        vamo::forms::TsForm* form = nullptr;
        try {
            form = create(className);
        } catch (...) {
            continue; // a dialog that needs its caller's start text
        }
        if (!form)
            continue;
        opened << className;
        std::vector<std::pair<QString, std::function<void()>>> triggers;
        for (auto* bar : form->findChildren<vamo::grid::TsNavBar*>()) {
            auto* printer = qobject_cast<QToolButton*>(bar->Button(QStringLiteral("PRINTER")));
            if (!printer || !printer->menu())
                continue;
            for (QAction* a : printer->menu()->actions())
                if (!a->isSeparator())
                    triggers.emplace_back(bar->objectName() + QStringLiteral(" ▸ ") + a->text(), [a] { a->trigger(); });
        }
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
            if (QString(b->text()).remove(u'&').trimmed() == QLatin1String("Drucken"))
                triggers.emplace_back(b->objectName(), [b] { b->click(); });
        for (const auto& [entry, trigger] : triggers) {
            ++entries;
            for (const QString& pattern : reportsOf(trigger))
                EXPECT_FALSE(QDir(printReportsFolder()).entryList({pattern}, QDir::Files).isEmpty())
                    << className.toStdString() << " " << entry.toStdString() << ": no report " << pattern.toStdString();
        }
        shown.reset();
    }
    EXPECT_TRUE(opened.contains(QStringLiteral("TKLeistungsarten"))) << opened.join(u' ').toStdString();
    EXPECT_TRUE(opened.contains(QStringLiteral("TKIdentnummern")));
    EXPECT_GE(entries, 20);
}
