/*
 * Turns the free-text cost-centre manager names in KST into PERSONAL rows, points each cost centre
 * at its row, and then clears the names. A separate function resets the plan fields of every cost
 * type. Both run their statements through the step context's data module. On an exception they log
 * the message and return false instead of throwing.
 */
#include "converter/steps/CostCentreManagerConversion.h"

#include "converter/data/TDataModule1.h"
#include "converter/steps/StepSupport.h"

#include <QDateTime>

namespace vamo::converter {

bool ConvertCostCentreManagers(StepContext& context)
{
    TDataModule1& dm = context.dm;
    try {
        // New persons are numbered after the highest existing PERSONALNR; if the maximum converts
        // to 0, numbering starts at 1.
        int next = selectValue(context, QStringLiteral("select max(PERSONALNR) from PERSONAL")).toInt() + 1;
        // One person per manager name without its surrounding blanks.
        QStringList names;
        {
            TsStatement st(dm.IBDB, QStringLiteral("select distinct trim(KSTLEITER) from KST "
                                                   "where KSTLEITER is not null and trim(KSTLEITER) <> '' order by 1"));
            // All names are read and the statement is closed before any insert or update runs, so
            // the loop below does not work against an open result set.
            st.Execute(dm.Transaction());
            while (st.Next())
                names << st.Value(0).toString();
            st.Close();
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& name : names) {
            execSql(context,
                    QStringLiteral("insert into PERSONAL (PERSONALNR, NAME1, AENDBED, AENDDATUM) values (:P, :N, :B, :D)"),
                    {{QStringLiteral("P"), next},
                     {QStringLiteral("N"), name},
                     {QStringLiteral("B"), context.operatorName},
                     {QStringLiteral("D"), now}});
            // The match is on the trimmed name, so " Meier" and "Meier " in two cost centres both
            // get the same person that the distinct select produced.
            execSql(context, QStringLiteral("update KST set PERSONALNR = :P where trim(KSTLEITER) = :N"),
                    {{QStringLiteral("P"), next}, {QStringLiteral("N"), name}});
            ++next;
        }
        // Cleared only after every name has been assigned, because the updates above find their
        // cost centres by this text.
        execSql(context, QStringLiteral("update KST set KSTLEITER = ''"));
        return true;
    } catch (const std::exception& e) {
        dm.Log(stepMessage(e));
        return false;
    }
}

bool ResetCostTypePlanning(StepContext& context)
{
    try {
        // Every cost type is set to the same plan split, VARIATOR 0 and KZFIXVAR 'F', whatever it
        // held before.
        execSql(context, QStringLiteral("update KOART set KZKOSTAUFT = '3', VARIATOR = 0, KZFIXVAR = 'F'"));
        return true;
    } catch (const std::exception& e) {
        context.dm.Log(stepMessage(e));
        return false;
    }
}

} // namespace vamo::converter
