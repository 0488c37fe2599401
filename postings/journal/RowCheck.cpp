/*
 * Runs the checks on a journal row that is about to be stored and collects one translated message
 * line for each failed check, so the caller can show them together in one message.
 */
#include "postings/journal/RowCheck.h"

#include "framework/core/Translation.h"

#include <cmath>

namespace vamo::postings::journal {

bool needsCounterAccount(const QString& herkunft)
{
    // Case and blanks around the code are ignored, so " ms" counts the same as "MS".
    const QString h = herkunft.trimmed().toUpper();
    return h == QStringLiteral("MS") || h == QStringLiteral("MU");
}

QStringList rowCheckLines(const PostingRow& row)
{
    QStringList lines;
    // The cost-centre message appears only when an origin is present, so a row missing both
    // reports only the origin.
    if (row.herkunft.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Die Herkunft fehlt noch!"), QStringLiteral("kbuchen_919"));
    else if (row.ktnr.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Kostenstelle oder Kostenträger fehlt."), QStringLiteral("kbuchen_920"));
    if (row.koartnr < 1)
        lines << sTranslate(QStringLiteral("-Kostenart fehlt."), QStringLiteral("kbuchen_924"));
    // monat holds year * 100 + month, so 190001 is the lowest value that passes; the 0 of a row
    // without a date fails.
    if (row.monat < 190001)
        lines << sTranslate(QStringLiteral("-Datum prüfen."), QStringLiteral("kbuchen_928"));
    if (needsCounterAccount(row.herkunft) && row.gktnr.trimmed().isEmpty())
        lines << sTranslate(QStringLiteral("-Bei Statistik und Umbuchungen bitte Gegen-Kostenstelle oder "
                                           "Kostenträger angeben."),
                            QStringLiteral("kbuchen_939"));
    // Amounts smaller than 0.001 either way count as none, so -0.0005 fails just as 0 does.
    if (std::fabs(row.betrag) < 0.001)
        lines << sTranslate(QStringLiteral("-Sie haben keinen Betrag angegeben."), QStringLiteral("kbuchen_944"));
    return lines;
}

} // namespace vamo::postings::journal
