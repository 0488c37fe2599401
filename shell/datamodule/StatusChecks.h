#pragma once
// The master status checks of an import run inside the run's transaction: what they read and the missing masters
// they create belong to that transaction (a rolled-back run leaves no created master behind). The rows read are
// kept per key for the run, so that a key used by many records is read once.
#include "shell/datamodule/MasterStatus.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <map>

class TsTransaction;

namespace vamo::datamodule {

class MasterChecks {
public:
    MasterChecks(TsTransaction& transaction, const QString& operatorName);

    // Cost centre (number) and cost object: flags first, then the posting date against EROEFDATUM..ABSCHDATUM.
    MasterStatus CostCentre(const QString& kstnr, const QDate& postingDate, bool autoCreate);
    MasterStatus CostObject(const QString& ktrnr, const QDate& postingDate, bool autoCreate);
    // Cost type: KONTENART 6 blocked, KZMORVA "N" not from financial accounting.
    MasterStatus CostType(const QString& koartnr, bool autoCreate);
    bool IsAccrualCostType(const QString& koartnr);
    MasterStatus Ident(const QString& identnr, bool autoCreate);
    MasterStatus ActivityType(const QString& leistnr, bool autoCreate);
    // A column (KTNR or LEISTNR) of an ident number's master row as text; empty when there is none.
    QString IdentColumn(const QString& identnr, const QString& column);

private:
    struct Row {
        bool exists = false;
        QVariantMap values;
    };
    Row& read(std::map<QString, Row>& cache, const QString& sql, const QString& cacheKey, const QVariant& key);
    bool create(const QString& table, const QString& keyColumn, const QVariant& key);
    // The KOART key of a cost-type text as sStrToFloat (or, `thousands`, sStrToFloatEx) reads it; worked out once
    // per text, as an import asks for the same few cost types again and again.
    const QVariant& costTypeKey(const QString& koartnr, bool thousands);

    TsTransaction& tr_;
    QString operator_;
    QDateTime now_;
    std::map<QString, Row> kst_, ktr_, koart_, ident_, leistung_;
    std::map<QString, QVariant> costTypeKeys_[2];
};

} // namespace vamo::datamodule
