// The bar's copy creates a record: an operator whose group reaches a master-data form at "2 - Ändern" or
// "3 - Nur Lesen" finds the copy button grey, and neither a click on it nor the bar's own click reaches the copy
// dialog; at "1 - Einfügen/Ändern" the button copies. Each form is opened from the menu of the operator's group.
#include "../kostenstellen/KostenstellenFixture.h"
#include "../kostentraeger/AccountMenu.h"

#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "framework/data/DataSource.h"
#include "framework/grid/TsNavBar.h"

#include <QApplication>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreForm;

namespace {

const QString copyGroup = QStringLiteral("TEST'G");
const QString copyOperator = QStringLiteral("TESTE");

void settleCopy()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The shipped menu with the level of one form's line set.
QString menuWithCopyLevel(const QString& formClass, int level)
{
    QStringList lines = vamo::test::MenuWindow::shippedMenu();
    const QString entry = QLatin1Char('"') + formClass + QStringLiteral("||||\",,0,");
    for (QString& line : lines)
        if (line.contains(entry))
            line.replace(entry, QLatin1Char('"') + formClass + QStringLiteral("||||\",,%1,").arg(level));
    return lines.join(QStringLiteral("\r\n"));
}

// The form's bar that offers the copy.
vamo::grid::TsNavBar* barWithCopy(QWidget& form)
{
    for (auto* bar : form.findChildren<vamo::grid::TsNavBar*>())
        if (bar->Button(QStringLiteral("COPY")))
            return bar;
    return nullptr;
}

} // namespace

class CopyRights : public CostCentreForm {
protected:
    // The group's row and its operator as the rights administration stores them, logged on.
    void logOnAsGroupOperator(AccountMenu& menu, const QString& formClass, int level)
    {
        client.exec(QStringLiteral("delete from MENUES where GRUPPE = ?"), {copyGroup});
        client.exec(QStringLiteral("delete from USERTABLE where BEDIENERNR = ?"), {copyOperator});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {copyGroup, menuWithCopyLevel(formClass, level)});
        vamo::logon::InsertOperator(client.db(), QStringLiteral("VAMO"), copyOperator, QStringLiteral("Test"), copyGroup,
                                    QStringLiteral("geheim"));
        const auto row = vamo::logon::ReadOperatorRow(client.db(), QStringLiteral("VAMO"), copyOperator);
        ASSERT_TRUE(row);
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Bedname"), copyOperator);
        defs.SetValue(QStringLiteral("Gruppe"), row->Gruppe.trimmed());
        defs.List(QStringLiteral("Menue")) = vamo::menu::splitLines(row->MenueMemo);
        defs.List(QStringLiteral("Rechte")).clear();
        menu.window().LoadMenue();
    }
};

TEST_F(CopyRights, TheCopyButtonCreatesOnlyWhereTheLevelAllowsAnInsert)
{
    struct FormCase {
        const char* caption;
        const char* formClass;
        const char* table;
    };
    const FormCase forms[] = {
        {"Kostenstellen", "TKKostenstellen", "KST"},
        {"Leistungsarten", "TKLeistungsarten", "K_LEISTUNG"},
        {"Saisonfaktoren", "TKSaisonfaktoren", "K_SAISON"},
    };
    struct LevelCase {
        int level;
        bool copies;
    };
    const LevelCase levels[] = {{1, true}, {2, false}, {3, false}};
    for (const FormCase& fc : forms) {
        const QString countSql = QStringLiteral("select count(*) from ") + QLatin1String(fc.table);
        for (const LevelCase& c : levels) {
            SCOPED_TRACE(QStringLiteral("%1 at level %2").arg(QLatin1String(fc.caption)).arg(c.level).toStdString());
            const int before = client.value(countSql).toInt();
            AccountMenu menu;
            logOnAsGroupOperator(menu, QLatin1String(fc.formClass), c.level);
            ASSERT_FALSE(HasFatalFailure());
            // The copy dialog is answered here: it is asked for, and cancelled.
            QStringList asked;
            menu.answer = [&asked](const CommandRequest& r, QString&) {
                if (r.Name.startsWith(QLatin1String("TStamm"), Qt::CaseInsensitive)) {
                    asked << r.Name;
                    return true;
                }
                return r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
            };
            bool enabled = false;
            int recht = -1;
            ASSERT_TRUE(menu.choose(QString::fromUtf8(fc.caption), QLatin1String(fc.formClass),
                                    [&](vamo::forms::TsForm& form) {
                                        recht = form.GetRecht();
                                        vamo::grid::TsNavBar* bar = barWithCopy(form);
                                        ASSERT_NE(bar, nullptr);
                                        TDataSet* ds = bar->DataSource()->DataSet();
                                        ASSERT_TRUE(ds && ds->Active() && !ds->IsEmpty());
                                        ds->First();
                                        settleCopy();
                                        QApplication::setActiveWindow(&form);
                                        enabled = bar->ButtonEnabled(QStringLiteral("COPY"));
                                        QTest::mouseClick(bar->Button(QStringLiteral("COPY")), Qt::LeftButton);
                                        settleCopy();
                                        // The bar's click, as a shortcut or the repeat would send it.
                                        bar->Click(QStringLiteral("COPY"));
                                        settleCopy();
                                    }));
            ASSERT_TRUE(menu.opened);
            EXPECT_EQ(recht, c.level);
            EXPECT_EQ(enabled, c.copies);
            EXPECT_EQ(!asked.isEmpty(), c.copies) << asked.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(client.value(countSql).toInt(), before);
        }
    }
}
