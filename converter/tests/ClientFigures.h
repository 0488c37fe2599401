#pragma once
// Counts and sums of what a conversion writes, table by table, as text lines: two clients with equal lines hold the
// same converted figures.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace vamo::converter::test {

// `selectRow` gives the one row of a select; with `withLedger` the rows the converter keeps of what it wrote count
// as well.
inline QStringList clientFigures(const std::function<QVariantList(const QString& sql)>& selectRow,
                                 bool withLedger = false)
{
    QStringList measures = {
        "count(*), sum(case when KZSH = 'H' then -BETRAG else BETRAG end) from K_BUCH",
        "count(*), sum(BUCHMENGE) from K_IDENTBUCH",
        "count(*), sum(FIXKOST), sum(VARKOST) from K_AUTOBUCH",
        "count(*), sum(ISTMENGE), sum(PLANMENGE) from K_MENGEN",
        "count(*), sum(PLANMENGE) from K_LEISTVOR",
        "count(*), sum(PLANFIX) from K_PLANVOR",
        "count(*), sum(VERTEILNR) from K_VERRECH",
        "count(*), sum(VERRECHNR) from K_VERRTAB",
        "count(*), sum(PLANWERT), sum(ISTWERT) from K_VERTEIL",
        "count(*) from K_BASIS", "count(*) from KST", "count(*) from KTR",
        "count(*) from KOART", "count(*) from K_BAB", "count(*) from K_BABKOART", "count(*) from K_BABZUSCH",
        "count(*) from IDENT", "count(*) from K_SAISON", "count(*) from K_LEISTUNG", "count(*) from K_IMPORT",
        "count(*) from PERSONAL"};
    if (withLedger)
        measures << "count(*) from BRQDEF";
    QStringList lines;
    for (const QString& m : measures) {
        QStringList values;
        for (const QVariant& v : selectRow("select " + m))
            values << QString::number(v.toDouble(), 'f', 4);
        lines << m.mid(m.lastIndexOf(' ') + 1) + '=' + values.join('/');
    }
    return lines;
}

} // namespace vamo::converter::test
