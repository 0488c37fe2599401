#pragma once
// The checks of a number range before it is taken over: the customer (KUNDEN) and supplier (LIEFER) ranges must
// lie within the company's number bounds (system settings VonDebitor/BisDebitor and VonKreditor/BisKreditor;
// an empty setting sets no bound). Pure.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace vamo::numberranges {

struct RangeRefusal {
    QString text;
    QString key;
    QVariantList args;
};

// The refusal of a range of the table `ind1` from `w1` to `w2` under the settings text (FA1.M1 lines); nothing
// when the range may be taken over or the table is neither KUNDEN nor LIEFER.
std::optional<RangeRefusal> checkPartnerRange(const QString& ind1, const QString& w1, const QString& w2,
                                              const QStringList& settings);

} // namespace vamo::numberranges
