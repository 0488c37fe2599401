#pragma once
// The program worked by an operator of a restricted group: the shipped menu with rights levels on the lines of some
// forms, the operator stored as the rights administration stores it, and the program's logon row that it watches
// (taken as the logon takes it), so that a second program can delete the operator or take the row over.
#include "admin/logon/OperatorTable.h"
#include "framework/core/BasisDefs.h"
#include "framework/table/Locking.h"
#include "tests/client/ClientDb.h"
#include "tests/MenuWindow.h"

#include <QList>
#include <memory>
#include <utility>
#include <vector>

namespace vamo::test {

inline const QString restrictedGroup = QStringLiteral("TEST'G");
inline const QString restrictedOperator = QStringLiteral("TESTE");

// The shipped menu with these levels on the lines of these form classes.
inline QStringList menuWithLevels(const QList<std::pair<QString, int>>& levels)
{
    QStringList lines = MenuWindow::shippedMenu();
    for (QString& line : lines)
        for (const auto& [formClass, level] : levels)
            line.replace(QLatin1Char('"') + formClass + QStringLiteral("||||\",,0,"),
                         QLatin1Char('"') + formClass + QStringLiteral("||||\",,%1,").arg(level));
    return lines;
}

// The group's operator logged on to the client (the settings are given back at the end): stored first, then
// `enter` on the main window built with the group's menu.
class GroupOperator {
public:
    explicit GroupOperator(ClientDb& client) : client_(client)
    {
        TBasisDefs& defs = BasisDefs();
        for (const char* name : {"BEDNAME", "BED_PROG", "Gruppe", "RechnerName", "STARTDATUM", "SITZUNG"})
            saved_.emplace_back(QString::fromLatin1(name), defs.GetValue(QString::fromLatin1(name)));
        client_.exec(QStringLiteral("delete from USERTABLE where BEDIENERNR = ?"), {restrictedOperator});
        logon::InsertOperator(client_.db(), QStringLiteral("VAMO"), restrictedOperator, QStringLiteral("Test"),
                              restrictedGroup, QStringLiteral("geheim"));
        defs.SetValue(QStringLiteral("BEDNAME"), restrictedOperator);
        defs.SetValue(QStringLiteral("BED_PROG"), restrictedOperator + QStringLiteral("_VAMO"));
        defs.SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    }
    ~GroupOperator()
    {
        other_.reset();
        for (const auto& [name, value] : saved_)
            BasisDefs().SetValue(name, value);
        BasisDefs().List(QStringLiteral("Rechte")).clear();
    }
    GroupOperator(const GroupOperator&) = delete;
    GroupOperator& operator=(const GroupOperator&) = delete;

    // The main window's menu and rights become the group's.
    static void enter(MenuWindow& menu)
    {
        BasisDefs().SetValue(QStringLiteral("Gruppe"), restrictedGroup);
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        menu.window().LoadMenue();
    }

    // Takes the operator's logon row as the logon does: from now on every save and delete confirms it.
    bool takeLogonRow() { return table::RecordLocker(client_.db()).LockRecord(table::sessionDatei, restrictedOperator); }

    // What a second program does meanwhile (it stays connected: the rows of an ended program would be free).
    void deleteOperator()
    {
        other().ExecuteImmediate(QStringLiteral("delete from USERTABLE where BEDIENERNR = '%1'").arg(restrictedOperator));
    }
    void takeOverFromAnotherComputer()
    {
        const table::LockIdentity elsewhere{restrictedOperator + QStringLiteral("_VAMO"), restrictedOperator,
                                            QStringLiteral("PC9"), QDateTime::currentDateTime()};
        table::deleteOperatorLocks(other(), elsewhere.bedProg);
        table::callLockProcedure(other(), table::sessionDatei, restrictedOperator, elsewhere, table::LockAction::Lock);
    }

private:
    TsDatabase& other()
    {
        if (!other_)
            other_ = client_.connect();
        return *other_;
    }

    ClientDb& client_;
    std::unique_ptr<TsDatabase> other_;
    std::vector<std::pair<QString, QString>> saved_;
};

} // namespace vamo::test
