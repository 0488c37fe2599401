#pragma once
// Fixtures of the writing tests: a database with the client's cost-centre table KST, the lock table and
// procedure and the definition table BRQDEF, two attachments for two operators, and scripted messages.
#include "LockingSchema.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace vamo::test {

inline const table::LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC1"),
                                      QDateTime(QDate(2024, 3, 1), QTime(8, 15, 30))};
inline const table::LockIdentity bernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"), QStringLiteral("PC2"),
                                       QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0))};

// Records the messages and answers them from a script (Yes when the script is used up); callable from threads.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(std::vector<int> answers = {}) : answers_(std::move(answers))
    {
        setMessageSeam([this](const MessageRequest& r) {
            std::lock_guard lock(mutex_);
            shown_.push_back(r);
            return next_ < answers_.size() ? answers_[next_++] : int(mrYes);
        });
    }
    ~ScriptedAnswers() { setMessageSeam({}); }
    std::vector<MessageRequest> shown() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    QStringList keys() const
    {
        QStringList k;
        for (const MessageRequest& r : shown())
            k << r.key;
        return k;
    }

private:
    mutable std::mutex mutex_;
    std::vector<MessageRequest> shown_;
    std::vector<int> answers_;
    size_t next_ = 0;
};

// KST rows 100, 110, ... 390 (30 rows) with their names; the operator ANNA.
class KstDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBedname_ = BasisDefs().GetValue(QStringLiteral("Bedname"));
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("ANNA"));
        createLockingSchema(t.db());
        createTablesFromMeta(t.db(), QStringLiteral("vamo_stamm.meta"), {QStringLiteral("KST")});
        TsTransaction tr(t.db());
        TsStatement st(t.db(), QStringLiteral("insert into KST (KSTNR, SUCHNAME, BEZEICH1, BEZEICH2, PERSONALNR, "
                                              "EROEFDATUM) values (:NR, :SN, :B1, 'Zusatz', 7, '01.01.2024')"));
        for (int i = 0; i < 30; ++i) {
            st.SetParam(QStringLiteral("NR"), 100 + 10 * i);
            st.SetParam(QStringLiteral("SN"), QStringLiteral("S%1").arg(100 + 10 * i));
            st.SetParam(QStringLiteral("B1"), QStringLiteral("Stelle %1").arg(100 + 10 * i));
            st.Execute(tr);
        }
        tr.Commit();
        other.Open(t.path(), embeddedParams());
    }
    void TearDown() override { BasisDefs().SetValue(QStringLiteral("Bedname"), savedBedname_); }

    // A table on KST for an operator on an attachment.
    void openKst(TsTable& table, TsDatabase& db, const table::LockIdentity& who = anna)
    {
        table.SetDatabase(&db);
        table.SetLockIdentity(who);
        table.SetSQL(QStringLiteral("select * from KST order by KSTNR"));
        table.Open();
    }

    QVariantList kst(int nr, const char* columns)
    {
        return other.SelectRow(QStringLiteral("select %1 from KST where KSTNR = %2").arg(QLatin1String(columns)).arg(nr));
    }
    int count(const QString& sql) { return other.SelectRow(sql).value(0).toInt(); }

    TempDatabase t;
    TsDatabase other; // the second operator's attachment
    QString savedBedname_;
};

} // namespace vamo::test
