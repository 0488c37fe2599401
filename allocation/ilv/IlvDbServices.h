#pragma once
// What an allocation run needs, served by the cost-accounting data module and its client database: the
// calculation names, the assignment rows, the status checks, the validity texts and the per-row call (one
// transaction per call: every result row fetched, then committed; an error rolls the whole call back).
#include "allocation/ilv/IlvRun.h"

#include <QHash>

namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::allocation {

class IlvDbServices : public IlvServices {
public:
    explicit IlvDbServices(datamodule::TDM_Vamo& dm);

    QString calculationName(int kalknr) override;
    std::optional<IlvAssignment> assignment(int kalknr, int verrtabnr) override;
    int costCentreStatus(const QString& kstnr, const QString& date) override;
    int costObjectStatus(const QString& ktrnr, const QString& date) override;
    int costTypeStatus(double koartnr) override;
    int validityMonat(const QString& periodYear) override;
    QStringList callRow(const IlvRowCall& call) override;
    void processEvents() override;

    // The rows of a tree procedure (the top level or a children call) with named parameters.
    std::vector<IlvRow> treeRows(const QString& statement, const QVariantHash& params, bool withDetailInfo);

private:
    datamodule::TDM_Vamo& dm_;
};

} // namespace vamo::allocation
