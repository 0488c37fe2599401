/*
 * Stores the rows that hang on a line of the cost allocation sheet: k_babkoart cost types and
 * k_babzusch surcharges, keyed by list and line number. It also keeps the BRQDEF "TI" number-range
 * row of a list's lines and reads a list's (BABNR, KZSUMMEN) pairs. saveLineDetails and
 * ensureLineNumberRange each open their own read-committed CallerTransaction and commit it at the
 * end. deleteLineDependants works inside a transaction the caller holds, so it commits or rolls
 * back with the line row's own delete.
 */
#include "allocation/bab/BabLineStore.h"

#include "framework/core/Errors.h"
#include "shell/ktools/AccountKey.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/CallerTransaction.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::allocation::bab {

using datamodule::execIn;
using datamodule::selectRows;

namespace {

// Finds another line of the same list that already has the cost type; `first 1` stops at one
// holder, and `babnr <> :babnr` keeps the saved line's own rows from counting.
const QString holderSql = QStringLiteral("select first 1 babnr from k_babkoart where listennr = :listennr and "
                                         "koartnr = :koartnr and babnr <> :babnr");

// Ends the save with a message naming the cost type as FloatText formats it and the holding line;
// [[noreturn]] lets callers call it inside an if without an else.
[[noreturn]] void refuseHeld(double koartnr, const QString& babnr)
{
    throw EVamo(QStringLiteral("Die Kostenart %1 gehört schon zur BAB-Zeile %2.").arg(ktools::FloatText(koartnr), babnr));
}

} // namespace

int saveLineDetails(TsDatabase& db, int list, int babnr, const LineDetails& details)
{
    // With neither part given there is nothing to replace, so no transaction is opened and 0 is
    // answered.
    if (!details.costTypes && !details.surcharges)
        return 0;
    // Counts every delete, holder check and insert. E.g. one surcharge row and two cost types give
    // 1+1 for surcharges plus 1+2*2 for cost types, 7 in all.
    int statements = 0;
    table::CallerTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    const QVariantMap line{{QStringLiteral("listennr"), list}, {QStringLiteral("babnr"), babnr}};
    // Surcharges are replaced wholesale: the delete and the inserts share the transaction, so an
    // empty vector clears the line's surcharges.
    if (details.surcharges) {
        ++statements, execIn(tr.transaction(), QStringLiteral("delete from k_babzusch where listennr = :listennr and babnr = :babnr"),
               line);
        for (const SurchargeRow& r : *details.surcharges) {
            QVariantMap p = line;
            p.insert(QStringLiteral("ktnr"), r.ktnr);
            p.insert(QStringLiteral("istvar"), r.istvar);
            p.insert(QStringLiteral("istfix"), r.istfix);
            p.insert(QStringLiteral("planvar"), r.planvar);
            p.insert(QStringLiteral("planfix"), r.planfix);
            p.insert(QStringLiteral("aplanvar"), r.aplanvar);
            p.insert(QStringLiteral("aplanfix"), r.aplanfix);
            ++statements, execIn(tr.transaction(),
                   QStringLiteral("insert into k_babzusch (listennr, babnr, ktnr, istvar, istfix, planvar, planfix, "
                                  "aplanvar, aplanfix) values (:listennr, :babnr, :ktnr, :istvar, :istfix, :planvar, "
                                  ":planfix, :aplanvar, :aplanfix)"),
                   p);
        }
    }
    if (details.costTypes) {
        ++statements, execIn(tr.transaction(), QStringLiteral("delete from k_babkoart where listennr = :listennr and babnr = :babnr"),
               line);
        // Each cost type is checked before its insert; the line's own rows were just deleted, so
        // only other lines of the list can turn up.
        for (double koartnr : *details.costTypes) {
            QVariantMap p = line;
            p.insert(QStringLiteral("koartnr"), koartnr);
            ++statements;
            if (const auto other = selectRows(tr.transaction(), holderSql, p); !other.empty())
                refuseHeld(koartnr, other.front().text(QStringLiteral("BABNR")));
            try {
                ++statements, execIn(tr.transaction(),
                       QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (:listennr, :babnr, :koartnr)"),
                       p);
            } catch (const EDatabaseError&) {
                // Another operator's save of the cost type on another line came first (the unique index).
                tr.Rollback();
                // After the rollback the holder is looked up through the database rather than the
                // rolled-back transaction; with no holder found, the original database error is
                // rethrown unchanged.
                if (const auto other = selectRows(db, holderSql, p); !other.empty())
                    refuseHeld(koartnr, other.front().text(QStringLiteral("BABNR")));
                throw;
            }
        }
    }
    // Reached only when every statement succeeded; any throw above leaves before this commit.
    tr.Commit();
    return statements;
}

// Counts the list's TI row and inserts it only when the count is 0, both in one transaction; IND2
// carries the list number as text, e.g. list 7 gives "7".
void ensureLineNumberRange(TsDatabase& db, int list)
{
    table::CallerTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    const QVariantMap p{{QStringLiteral("ind2"), QString::number(list)}};
    if (!selectRows(tr.transaction(),
                    QStringLiteral("select count(*) as N from BRQDEF where SATZART = 'TI' and IND1 = 'K_BAB' and IND2 = :ind2"),
                    p)
             .front()
             .value(QStringLiteral("N"))
             .toInt())
        execIn(tr.transaction(),
               QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                              "('TI', 'K_BAB', :ind2, '', 'BAB-Zeilen', 'BABNR', '1', '9999', '0', '1')"),
               p);
    tr.Commit();
}

void deleteLineDependants(TsTransaction& tr, int list, int babnr)
{
    // Runs no commit of its own: both deletes belong to the caller's transaction, together with
    // the line row's delete.
    const QVariantMap p{{QStringLiteral("listennr"), list}, {QStringLiteral("babnr"), babnr}};
    execIn(tr, QStringLiteral("delete from k_babkoart where listennr = :listennr and babnr = :babnr"), p);
    execIn(tr, QStringLiteral("delete from k_babzusch where listennr = :listennr and babnr = :babnr"), p);
}

std::vector<std::pair<int, QString>> listLevels(TsDatabase& db, int list)
{
    std::vector<std::pair<int, QString>> out;
    // KZSUMMEN is trimmed, so a padded code such as "1 " reads "1"; a list without lines gives an
    // empty vector.
    for (const datamodule::SqlRow& r : selectRows(db, QStringLiteral("select babnr, kzsummen from k_bab where listennr = "
                                                                    ":listennr order by babnr"),
                                                  {{QStringLiteral("listennr"), list}}))
        out.emplace_back(r.value(QStringLiteral("BABNR")).toInt(), r.text(QStringLiteral("KZSUMMEN")).trimmed());
    return out;
}

} // namespace vamo::allocation::bab
