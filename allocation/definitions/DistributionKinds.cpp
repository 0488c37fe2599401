/*
 * Builds the two distribution variants once as static values and maps sub-kind texts, field names
 * and account keys onto the form's pages, selection kinds and captions. distributionVariant and
 * distributionVariantOf hand out references to the same two objects, so callers may keep them. The
 * page and row rules read only the first character of a kind text, in upper case.
 */
#include "allocation/definitions/DistributionKinds.h"

#include "shell/ktools/ValueTexts.h"

namespace vamo::allocation {

namespace {

// Every kind but 'U' builds the distribution. The apportionment differs in its texts, form class,
// lookup and delete key, keeps rows without an account and shows the SENDEKOART edit.
DistributionVariant makeVariant(QChar kind)
{
    const bool u = kind == QLatin1Char('U');
    const QString word = u ? QStringLiteral("Umlage") : QStringLiteral("Verteilung");
    const QString verb = u ? QStringLiteral("umlegen") : QStringLiteral("verteilen");
    DistributionVariant v;
    v.kind = u ? QLatin1Char('U') : QLatin1Char('V');
    v.formClass = u ? QStringLiteral("TFUmlage") : QStringLiteral("TFVerteilung");
    v.caption = word;
    v.numberLabel = word + QStringLiteral(" Nr.");
    v.lookup = u ? QStringLiteral("KUmlage") : QStringLiteral("KVERTEILUNG");
    v.fixedText = u ? QStringLiteral("Festwerte für die Umlage") : QStringLiteral("Festwerte für die Verteilung.");
    v.activityText = QStringLiteral("Leistungsarten für die %1 von").arg(word);
    v.allocationItems = {QStringLiteral(" - fixe/variable - Kosten ") + verb,
                         QStringLiteral("F - nur fixe Kosten ") + verb,
                         QStringLiteral("V - nur variable Kosten ") + verb};
    v.deleteKey = u ? QStringLiteral("kumlage_382") : QStringLiteral("kverteil_399");
    v.dropRowsWithoutAccount = !u;
    v.sendingCostType = u;
    return v;
}

// Gives a null QChar for an empty text, so callers fall to their default: the fixed-value page and
// no distribution rows.
QChar firstUpper(const QString& text) { return text.isEmpty() ? QChar() : text.at(0).toUpper(); }

} // namespace

const DistributionVariant& distributionVariant(QChar kind)
{
    // Built on the first call and kept to the end of the program, so the returned references stay
    // valid.
    static const DistributionVariant distribution = makeVariant(QLatin1Char('V'));
    static const DistributionVariant apportionment = makeVariant(QLatin1Char('U'));
    return kind.toUpper() == QLatin1Char('U') ? apportionment : distribution;
}

const DistributionVariant& distributionVariantOf(const QString& formClass)
{
    const DistributionVariant& u = distributionVariant(QLatin1Char('U'));
    // Only the apportionment class is compared; any other class, including an unknown one, yields
    // the distribution.
    return formClass.compare(u.formClass, Qt::CaseInsensitive) == 0 ? u : distributionVariant(QLatin1Char('V'));
}

DistributionPage distributionPageOf(const QString& kindText)
{
    switch (firstUpper(kindText).unicode()) {
    case 'L':
    case 'T':
        return DistributionPage::Activities;
    case 'B':
        return DistributionPage::Range;
    case 'K':
        return DistributionPage::ReferenceTable;
    default:
        return DistributionPage::FixedValues;
    }
}

bool savesDistributionRows(const QString& kindText)
{
    const QChar c = firstUpper(kindText);
    return c == QLatin1Char('F') || c == QLatin1Char('P') || c == QLatin1Char('K');
}

QChar selectionKindOfField(const QString& fieldName)
{
    const QString f = fieldName.trimmed().toLower();
    if (f == QLatin1String("refkst1"))
        return QLatin1Char('K');
    if (f == QLatin1String("refktr1"))
        return QLatin1Char('T');
    if (f == QLatin1String("refkoart1") || f == QLatin1String("sendekoart"))
        return QLatin1Char('A');
    if (f == QLatin1String("refleistnr"))
        return QLatin1Char('L');
    return {};
}

QString activityPageCaption(const QString& pageText, const QString& ktnr, const QString& description)
{
    const QString key = ktnr.trimmed();
    // For example, ktnr " K100 " gives key "K100": the page text, AccountKindText("K"), "100" and
    // the description, joined by blanks. A key holding only its letter leaves the number part
    // empty.
    return pageText + QLatin1Char(' ') + ktools::AccountKindText(key.left(1)) + QLatin1Char(' ') + key.mid(1) +
           QLatin1Char(' ') + description;
}

QString oneCharacterCode(const QString& itemText)
{
    // "F - nur fixe Kosten verteilen" gives "F", the " - ..." entry gives a blank, and an empty
    // text stays empty.
    return itemText.size() <= 1 ? itemText : itemText.left(1);
}

} // namespace vamo::allocation
