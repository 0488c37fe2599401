#pragma once
// A program that logs on to the closing client while a closing runs (HUBER on PC3, an attachment of its own): its
// logon as the logon takes it, or a logon row that got past the gate (its first look came just before the closing
// took it), and a posting it stores.
#include "framework/table/Locking.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <QDateTime>
#include <memory>

namespace vamo::test {

inline const table::LockIdentity huberOnPc3{QStringLiteral("HUBER_VAMO"), QStringLiteral("HUBER"), QStringLiteral("PC3"),
                                            QDateTime(QDate(2025, 2, 3), QTime(8, 0))};

class LateProgram {
public:
    explicit LateProgram(const ClientDb& client) : db_(client.connect()) {}

    // Logs on as the logon does; whether it was let in.
    bool logOn()
    {
        table::RecordLocker locker(*db_, huberOnPc3);
        locker.endProgram = [] {};
        return locker.LockRecord(table::sessionDatei, huberOnPc3.bedname);
    }
    // Its logon row stands beside the closing's gate.
    void slipIn()
    {
        table::callLockProcedure(*db_, table::sessionDatei, huberOnPc3.bedname, huberOnPc3, true);
    }
    void logOff()
    {
        table::callLockProcedure(*db_, table::sessionDatei, huberOnPc3.bedname, huberOnPc3, false);
    }
    // Stores a posting of 33.33 with the journal number on the day.
    void post(int journal, const QDate& day)
    {
        TsTransaction tr(*db_);
        TsStatement st(*db_, QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, "
                                            "GKTNR, BETRAG, KZSH, BTRFIXVAR, BUTEXT) values (:J, 'M', :D, :M, 'K100', "
                                            "4711, 'K200', 33.33, 'S', 'F', 'spaet')"));
        st.SetParam(QStringLiteral("J"), journal);
        st.SetParam(QStringLiteral("D"), day.startOfDay());
        st.SetParam(QStringLiteral("M"), day.year() * 100 + day.month());
        st.Execute(tr);
        tr.Commit();
    }

private:
    std::unique_ptr<TsDatabase> db_;
};

} // namespace vamo::test
