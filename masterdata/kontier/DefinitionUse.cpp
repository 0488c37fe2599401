/*
 * Reads a definition number from a key text and counts the K_VERRTAB rows that use a definition,
 * with the kind and number bound as parameters.
 */
#include "masterdata/kontier/DefinitionUse.h"

#include "framework/table/TsTable.h"

#include <QRegularExpression>

namespace vamo::masterdata {

std::optional<int> definitionNumberOf(const QString& keyval)
{
    // " VerrechNr = 42 " gives 42, while "verrechnr=4a" or any other text gives nothing.
    static const QRegularExpression pattern(QStringLiteral("^\\s*verrechnr\\s*=\\s*([+-]?\\d{1,10})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(keyval);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int number = m.captured(1).toInt(&ok);
    // Ten digits can exceed an int: "9999999999" matches the pattern but fails toInt, so it gives
    // nothing.
    if (!ok)
        return std::nullopt;
    return number;
}

int assignmentRowsUsing(TsCustomTable& query, const QString& kind, int number)
{
    const QVariantList row = query
                                 .ExecSql(QStringLiteral("select count(*) as N from K_VERRTAB where KZVERRECH = :KZ "
                                                         "and VERRECHNR = :NR"),
                                          QStringLiteral("KZ;NR"), QVariant(QVariantList{kind, number}))
                                 .toList();
    // The count is read from the second entry of the returned list. A shorter list counts as 0.
    return row.size() > 1 ? row.at(1).toString().toInt() : 0;
}

} // namespace vamo::masterdata
