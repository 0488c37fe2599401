#pragma once
// The cost-centre form worked by an operator of group TEST'G, whose menu gives the line "Kostenstellen" a rights
// level: the group's row and its operator stored as the rights administration stores them, and the program working
// with what the logon reads for the operator.
#include "../kostentraeger/AccountMenu.h"
#include "KostenstellenFixture.h"

#include "admin/logon/OperatorTable.h"
#include "admin/menu/MenuText.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <functional>

namespace vamo::masterdata::test {

class CostCentreFormOfAGroup : public CostCentreForm {
protected:
    inline static const QString group = QStringLiteral("TEST'G");
    inline static const QString operatorName = QStringLiteral("TESTE");

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The shipped menu with the level of the line "Kostenstellen" set.
    static QString menuWithCostCentreLevel(int level)
    {
        QStringList lines = vamo::test::MenuWindow::shippedMenu();
        for (QString& line : lines)
            if (line.contains(QLatin1String("\"Kostenstellen\",\"TKKostenstellen||||\",,0,")))
                line.replace(QLatin1String(",,0,"), QStringLiteral(",,%1,").arg(level));
        return lines.join(QStringLiteral("\r\n"));
    }

    void logOnAsGroupOperator(AccountMenu& menu, int level) { logOnWithMenu(menu, menuWithCostCentreLevel(level)); }

    // The group's menu stored as `menuMemo`, its operator stored anew and logged on.
    void logOnWithMenu(AccountMenu& menu, const QString& menuMemo)
    {
        client.exec(QStringLiteral("delete from MENUES where GRUPPE = ?"), {group});
        client.exec(QStringLiteral("delete from USERTABLE where BEDIENERNR = ?"), {operatorName});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {group, menuMemo});
        vamo::logon::InsertOperator(client.db(), QStringLiteral("VAMO"), operatorName, QStringLiteral("Test"), group,
                                    QStringLiteral("geheim"));
        const auto row = vamo::logon::ReadOperatorRow(client.db(), QStringLiteral("VAMO"), operatorName);
        ASSERT_TRUE(row);
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("Bedname"), operatorName);
        defs.SetValue(QStringLiteral("Gruppe"), row->Gruppe.trimmed());
        defs.List(QStringLiteral("Menue")) = vamo::menu::splitLines(row->MenueMemo);
        menu.window().LoadMenue();
    }

    // "Kostenstellen" from the menu, cost centre 1000 opened with a double click on its row, then `drive` on the
    // form; `recht` gets the form's level. False when the menu entry opened nothing.
    static bool openCostCentre1000(AccountMenu& menu, int& recht, const std::function<void(TKKostenstellen&)>& drive)
    {
        return menu.choose(QStringLiteral("Kostenstellen"), QStringLiteral("TKKostenstellen"), [&](vamo::forms::TsForm& form) {
            auto* f = qobject_cast<TKKostenstellen*>(&form);
            ASSERT_NE(f, nullptr);
            recht = f->GetRecht();
            ASSERT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), QStringLiteral("1000")));
            settle();
            QApplication::setActiveWindow(f);
            QTest::mouseDClick(f->GR_Auswahl->viewport(), Qt::LeftButton, {},
                               f->GR_Auswahl->visualRect(f->GR_Auswahl->currentIndex()).center());
            settle();
            ASSERT_TRUE(f->EditPageShown());
            drive(*f);
        });
    }
};

} // namespace vamo::masterdata::test
