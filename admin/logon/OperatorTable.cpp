/*
 * Runs the logon's queries on the client database. It reads the operator's Usertable row with its
 * group's menu and checks whether a table exists. It adds an operator or changes a password,
 * storing only hashes, and reads the FA1 and VI rows of BRQDEF. Each function opens its own
 * TsTransaction: readers use a read-committed read-only one, while InsertOperator and
 * ChangeOperatorPassword commit theirs. Database errors reach the caller, except in
 * ReadSystemSettings, which turns an EVamo into an empty list.
 */
#include "admin/logon/OperatorTable.h"

#include "admin/logon/PasswordHash.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"

namespace vamo::logon {

namespace {

// Columns are looked up by name; callers pass them upper-case.
QString text(const TsStatement& st, const char* column)
{
    return st.Value(QString::fromLatin1(column)).toString();
}

} // namespace

std::optional<OperatorRow> ReadOperatorRow(TsDatabase& db, const QString& progName, const QString& operatorName)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
        "select a.Gruppe, b.Einstellung, a.Rechte, a.Passwort, a.Bedienernr, b.MENUEMEMO "
        "from Usertable a left join menues b on (a.gruppe = b.gruppe and a.programm = b.programm) "
        "where Upper(a.Programm) = :Programm and Upper(a.Bedienernr) = :Bediener"));
    // Both sides are upper-cased, so program and operator match in any case.
    st.SetParam(QStringLiteral("Programm"), progName.toUpper());
    st.SetParam(QStringLiteral("Bediener"), operatorName.toUpper());
    st.Execute(tr);
    // Only the first matching row is used.
    if (!st.Next())
        return std::nullopt;
    OperatorRow row;
    row.Gruppe = text(st, "GRUPPE");
    row.Einstellung = text(st, "EINSTELLUNG");
    row.Rechte = text(st, "RECHTE");
    row.Passwort = text(st, "PASSWORT");
    row.Bedienernr = text(st, "BEDIENERNR");
    row.MenueMemo = text(st, "MENUEMEMO");
    st.Close();
    return row;
}

bool TableExists(TsDatabase& db, const QString& name)
{
    const QVariantList row = db.SelectRow(
        QStringLiteral("Select RDB$RELATION_NAME Tabelle from RDB$RELATIONS where RDB$RELATION_NAME = :Name1"),
        {{QStringLiteral("Name1"), name.toUpper()}});
    // RDB$RELATIONS is the Firebird system table of relations, whose names the query matches
    // upper-cased; no row means no such table.
    return !row.isEmpty();
}

void InsertOperator(TsDatabase& db, const QString& progName, const QString& operatorName,
                    const QString& operatorFullName, const QString& group, const QString& password)
{
    const QString hash = HashOperatorPassword(password);
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, GRUPPE, PASSWORT) "
                                      "values (:Programm, :Bediener, :Name, :Gruppe, :Passwort)"));
    st.SetParam(QStringLiteral("Programm"), progName);
    // The operator number is stored upper-cased; the program is stored as given.
    st.SetParam(QStringLiteral("Bediener"), operatorName.toUpper());
    st.SetParam(QStringLiteral("Name"), operatorFullName);
    st.SetParam(QStringLiteral("Gruppe"), group);
    st.SetParam(QStringLiteral("Passwort"), hash);
    st.Execute(tr);
    tr.Commit();
}

PasswordChange ChangeOperatorPassword(TsDatabase& db, const QString& progName, const QString& operatorName,
                                      const QString& oldPassword, const std::optional<QString>& newTyped)
{
    // When no new password was typed, nothing is read or written.
    if (!newTyped)
        return PasswordChange::Unchanged;
    TsTransaction tr(db);
    QString stored;
    {
        TsStatement st(db, QStringLiteral("select Passwort from Usertable "
                                          "where Programm = :Programm and Upper(Bedienernr) = :Bediener"));
        st.SetParam(QStringLiteral("Programm"), progName);
        st.SetParam(QStringLiteral("Bediener"), operatorName.toUpper());
        st.Execute(tr);
        if (!st.Next())
            throw EVamo(QStringLiteral("Operator %1 not found").arg(operatorName));
        stored = st.Value(0).toString();
        st.Close();
    }
    // A wrong old password returns before the update, and the transaction is never committed.
    if (!VerifyOperatorPassword(oldPassword, stored))
        return PasswordChange::WrongOldPassword;
    const QString hash = HashOperatorPassword(*newTyped);
    // The update runs in the transaction that read the stored hash.
    TsStatement up(db, QStringLiteral("update Usertable set Passwort = :Passwort "
                                      "where Programm = :Programm and Upper(Bedienernr) = :Bediener"));
    up.SetParam(QStringLiteral("Passwort"), hash);
    up.SetParam(QStringLiteral("Programm"), progName);
    up.SetParam(QStringLiteral("Bediener"), operatorName.toUpper());
    up.Execute(tr);
    tr.Commit();
    return PasswordChange::Changed;
}

QStringList ReadSystemSettings(TsDatabase& db)
{
    QString m1;
    try {
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select M1 from BRQDEF where Satzart = 'FA1'"));
        st.Execute(tr);
        // A missing FA1 row leaves m1 empty, and its single empty line is removed below, giving an
        // empty list.
        if (st.Next())
            m1 = st.Value(0).toString();
        st.Close();
    } catch (const EVamo&) {
        return {};
    }
    QStringList lines = m1.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Every trailing empty line goes, unlike ReadLinesFile, which drops only one.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<CompanyRow> ReadCompanyRow(TsDatabase& db)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select W1, F1, F2, F3, F4, W5 from BRQDEF where Satzart = 'FA1'"));
    st.Execute(tr);
    if (!st.Next())
        return std::nullopt;
    CompanyRow c;
    // W1 goes through sStrToInt and back to text.
    c.MandNr = QString::number(sStrToInt(text(st, "W1")));
    c.Name1 = text(st, "F1");
    c.Name2 = text(st, "F2");
    c.Strasse = text(st, "F3");
    c.Ort = text(st, "F4");
    // W5 is stored scrambled; sUnscramble gives the takeover password.
    c.TakeoverPassword = sUnscramble(text(st, "W5"));
    st.Close();
    return c;
}

QList<ProgramVersion> ReadProgramVersions(TsDatabase& db)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    // One entry per VI row, ordered by Ind1.
    TsStatement st(db, QStringLiteral("select Ind1, F1 from BRQDEF where Satzart = 'VI' order by Ind1"));
    st.Execute(tr);
    QList<ProgramVersion> list;
    while (st.Next())
        list.append({text(st, "IND1"), text(st, "F1")});
    return list;
}

} // namespace vamo::logon
