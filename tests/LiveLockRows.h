#pragma once
// LOCKING rows as programs that still run hold them: each row is stored by an attachment of its own (its
// VERBINDUNG), which stays open while this object lives, so that the rule "a row no live attachment holds is
// stale" counts it. Tests that put other operators' logon rows or record locks in place use it.
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vamo::test {

class LiveLockRows {
public:
    LiveLockRows(const QString& database, const TsConnectParams& params) : database_(database), params_(params) {}

    // A row held by a new attachment; `datum` may be left out.
    void add(const QString& datei, const QString& referenz, const QString& bediener, const QString& rechner,
             const QVariant& datum = {})
    {
        auto db = std::make_unique<TsDatabase>();
        db->Open(database_, params_);
        TsTransaction tr(*db);
        TsStatement st(*db, QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM, VERBINDUNG) "
                                           "values (:D, :R, :B, :C, :T, current_connection)"));
        st.SetParam(QStringLiteral("D"), datei);
        st.SetParam(QStringLiteral("R"), referenz);
        st.SetParam(QStringLiteral("B"), bediener);
        st.SetParam(QStringLiteral("C"), rechner);
        st.SetParam(QStringLiteral("T"), datum);
        st.Execute(tr);
        tr.Commit();
        holders_.push_back(std::move(db));
    }
    // A logon row ("$BEDIENER$").
    void session(const QString& referenz, const QString& bediener, const QString& rechner, const QVariant& datum = {})
    {
        add(QStringLiteral("$BEDIENER$"), referenz, bediener, rechner, datum);
    }

private:
    QString database_;
    TsConnectParams params_;
    std::vector<std::unique_ptr<TsDatabase>> holders_;
};

} // namespace vamo::test
