#pragma once
// The "journal client": a client database with the cost centres 100, 200 (blocked) and 300 (opened 01.06.2024),
// the cost object A1, the cost types 4711 (side "H") and 4712 (blocked), K_BASIS with current period 3, closed
// until 29.02.2024, automatic document numbers after "41", and the fiscal year 2024 (or one starting in July).
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/table/Locking.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <mutex>
#include <vector>

namespace vamo::test {

inline const table::LockIdentity journalAnna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC1"),
                                             QDateTime(QDate(2024, 3, 1), QTime(8, 0))};
inline const table::LockIdentity journalBernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"),
                                              QStringLiteral("PC2"), QDateTime(QDate(2024, 3, 1), QTime(9, 0))};

inline void fillJournalClient(ClientDb& client, bool julyStart = false)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Werk')"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (200, 'Alt', '2')"));
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, EROEFDATUM) values (300, 'Neu', ?)"),
                {QDate(2024, 6, 1).startOfDay()});
    client.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1) values ('A1', 'Auftrag')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZSH, KONTENART) values (4711, 'Material', 'H', '1')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4712, 'Gesperrt', '6')"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER, ABGERECHBIS, ARTBLGNRERF, AKTBELEGNR) "
                               "values (1, 3, ?, 'A', '41')"),
                {QDate(2024, 2, 29).startOfDay()});
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', ?, ?)"),
                {julyStart ? QStringLiteral("01.07.2024") : QStringLiteral("01.01.2024"),
                 julyStart ? QStringLiteral("30.06.2025") : QStringLiteral("31.12.2024")});
}

// The settings object and data module of one workstation on its own connection.
struct JournalWorkstation {
    explicit JournalWorkstation(TsDatabase& db, const QString& operatorName = QStringLiteral("MAI")) : dm(defs, &db)
    {
        defs.Database = &db;
        defs.SetValue(QStringLiteral("Bedname"), operatorName);
        dm.LoadClientSettings();
    }
    TBasisDefs defs;
    datamodule::TDM_Vamo dm;
};

// Records every message and answers from a script (Yes when it runs out).
class JournalMessages {
public:
    explicit JournalMessages(std::vector<int> answers = {}) : answers_(std::move(answers))
    {
        setMessageSeam([this](const MessageRequest& r) {
            std::lock_guard lock(mutex_);
            shown_.push_back(r);
            return next_ < answers_.size() ? answers_[next_++] : int(mrYes);
        });
    }
    ~JournalMessages() { setMessageSeam({}); }
    QStringList texts() const
    {
        std::lock_guard lock(mutex_);
        QStringList t;
        for (const MessageRequest& r : shown_)
            t << r.text;
        return t;
    }
    // The translation keys of the messages shown, upper-cased as the dialog takes them.
    QStringList keys() const
    {
        std::lock_guard lock(mutex_);
        QStringList k;
        for (const MessageRequest& r : shown_)
            k << r.key.toUpper();
        return k;
    }
    void answer(std::vector<int> answers)
    {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
        next_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<MessageRequest> shown_;
    std::vector<int> answers_;
    size_t next_ = 0;
};

} // namespace vamo::test
