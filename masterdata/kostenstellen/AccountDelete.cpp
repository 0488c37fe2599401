#include "masterdata/kostenstellen/AccountDelete.h"

#include "framework/table/TsTable.h"

#include <QVariant>

namespace vamo::masterdata {

QStringList accountDependantDeletes()
{
    // Postings first: their triggers remove the derived cost-table and quantity rows of both sides.
    return {
        QStringLiteral("delete from k_buch where ktnr = :KTNR or gktnr = :KTNR"),
        QStringLiteral("delete from k_identbuch where ktnr = :KTNR or empfktnr = :KTNR"),
        QStringLiteral("delete from k_mengen where ktnr = :KTNR or empfktnr = :KTNR"),
        QStringLiteral("delete from k_leistvor where ktnr = :KTNR or empfktnr = :KTNR"),
        QStringLiteral("delete from k_planvor where ktnr = :KTNR"),
        QStringLiteral("delete from k_autobuch where ktnr = :KTNR"),
        QStringLiteral("delete from k_verdicht where ktnr = :KTNR"),
        QStringLiteral("delete from k_verrtab where ktnr = :KTNR"),
        QStringLiteral("delete from k_verteil where ktnr = :KTNR"),
        QStringLiteral("delete from k_babzusch where ktnr = :KTNR"),
        QStringLiteral("delete from k_babreport where ktnr = :KTNR"),
        QStringLiteral("update ident set ktnr = null where ktnr = :KTNR"),
    };
}

QString accountChildrenRelease(QChar letter)
{
    return letter == u'T' ? QStringLiteral("update ktr set ueberktr = null where ueberktr = :KEY")
                          : QStringLiteral("update kst set ueberkst = null where ueberkst = :KEY");
}

void AccountDelete::begin(const QString& ktnr, QChar letter, const QVariant& key)
{
    delete_.begin([&](TsTransaction&) {
        for (const QString& sql : accountDependantDeletes())
            table_.ExecSql(sql, QStringLiteral("KTNR"), QVariant(QVariantList{ktnr}));
        table_.ExecSql(accountChildrenRelease(letter), QStringLiteral("KEY"), QVariant(QVariantList{key}));
    });
}

} // namespace vamo::masterdata
