/*
 * Builds the statements of the cost-centre and cost-object detail tabs as text with named
 * parameters for the caller to bind, and reads the keys of allocation-tree nodes. Nothing here
 * runs a query.
 */
#include "masterdata/kostenstellen/DetailQueries.h"

#include "shell/datamodule/ValueKinds.h"

#include <QRegularExpression>

namespace vamo::masterdata {

QString childrenStatement()
{
    // Lists each cost centre whose ueberkst is :kstnr, with its degree of employment rounded to 2
    // places. The procedure gets "K" plus the number as text, and the join on 1=1 keeps children
    // for which the procedure returns no row.
    return QStringLiteral(
        " select k.kstnr,k.bezeich1,k.leistnr, runden(b.rbggrad,2) as BGGRAD  from kst k  left outer join "
        "brq_vamo_bg_grad(\"K\"||FloatToStr(k.kstnr),:von,:bis) b  on (1=1) where k.ueberkst = :kstnr");
}

QString costObjectChildrenStatement()
{
    // Same as childrenStatement, but ktrnr is text and is appended to "T" unchanged.
    return QStringLiteral(
        " select k.ktrnr,k.bezeich1,k.leistnr, runden(b.rbggrad,2) as BGGRAD  from ktr k  left outer join "
        "brq_vamo_bg_grad(\"T\"||k.ktrnr,:von,:bis) b  on (1=1) where k.ueberktr = :ktrnr");
}

QString activitiesStatement()
{
    return QStringLiteral(
        " select rowner as owner, rparent as parent,  rfunktion as funktion, rnr as nr,  rbezeichner as "
        "bezeichner,rist as wist, rplan as wplan,  rkeyval as keyval, rleistnr as leistnr, rktnr as ktnr  from "
        "BRQ_VAMO_LOAD_LEISTUNG(:ktnr, :von,:bis, \"1\")");
}

QString allocationsStatement()
{
    return QStringLiteral(
        " select rowner as owner, rparent as parent,  rkzberech as kzberech, rfunktion as funktion, rnr as nr,  "
        "rbezeichner as bezeichner,rist as wist, rplan as wplan,  raplan as waplan, rstat as wstat,  rkeyval as "
        "keyval, rkalknr as kalknr  from brq_vamo_load_verrech(:KZ,:ktnr, :von,:bis,\"1\",:BedienerNr)");
}

QString planStatement(int planKind)
{
    // Plan kinds outside 1..3 fall back to 1.
    const datamodule::PlanColumns c = datamodule::PlanColumnExprs(QString(), planKind >= 1 && planKind <= 3 ? planKind : 1);
    return QStringLiteral("select b.rkoartnr as koartnr, ") + c.a + QStringLiteral(" as WERTA, ") + c.b
           + QStringLiteral(" as WERTB, ") + c.c + QStringLiteral(" as WERTC ")
           + QStringLiteral(" from  BRQ_VAMO_PLANKOSTEN(:ktnr,:von,:bis,\"N\",\"J\") b ")
           + QStringLiteral(" where abs(") + c.a + QStringLiteral(") > 0.009 or abs(") + c.b
           + QStringLiteral(") > 0.009 ") + QStringLiteral(" order by b.rkoartnr");
}

QString planCostKind(int planKind)
{
    return planKind == 2 ? QStringLiteral("APLAN") : QStringLiteral("PLAN");
}

std::optional<qint64> parseVerrtabKey(const QString& keyval)
{
    // Compiled once. At most 18 digits, so the value always fits in qint64.
    static const QRegularExpression re(QStringLiteral("^verrtabnr=([0-9]{1,18})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Trimmed first, so " VerrTabNr=42 " gives 42. "verrtabnr=", "verrtabnr=-1" or any trailing
    // text give nothing.
    const auto m = re.match(keyval.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

std::optional<QChar> allocationKindOf(const QString& nodeKey)
{
    if (nodeKey.isEmpty())
        return std::nullopt;
    // Only the first character counts, upper-cased, so "a12" gives 'A'.
    const QChar c = nodeKey.at(0).toUpper();
    if (QStringLiteral("ARUVZ").contains(c))
        return c;
    return std::nullopt;
}

} // namespace vamo::masterdata
