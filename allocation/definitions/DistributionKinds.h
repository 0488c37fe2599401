#pragma once
// The distribution and apportionment definitions (K_VERRECH kinds "V" and "U") as their form shows them: the texts
// that tell the two kinds apart, the page each sub-kind (KZVERTEIL) shows, which sub-kinds keep distribution rows,
// the selection kind of each reference-selection field and the caption of the activity page.
#include <QChar>
#include <QString>
#include <QStringList>

namespace vamo::allocation {

struct DistributionVariant {
    QChar kind;              // 'V' or 'U'
    QString formClass;       // "TFVerteilung"
    QString caption;         // "Verteilung"
    QString numberLabel;     // "Verteilung Nr."
    QString lookup;          // lookup list of the definition number
    QString fixedText;       // text above the fixed-value grid
    QString activityText;    // start of the activity page's caption
    QStringList allocationItems; // the drop-down list of KZZUORD
    QString deleteKey;       // translation key of the delete question
    bool dropRowsWithoutAccount = true;
    bool sendingCostType = false; // the header edit of SENDEKOART
};

// "V" distribution, "U" apportionment; any other kind gives the distribution.
const DistributionVariant& distributionVariant(QChar kind);
// The variant of a form class ("TFVerteilung", "TFUmlage", compared without regard to case); the distribution
// for any other class.
const DistributionVariant& distributionVariantOf(const QString& formClass);

enum class DistributionPage { FixedValues, Activities, Range, ReferenceTable };

// The page of a sub-kind by the first character of its list text: L and T the activities, B the reference range,
// K the reference table, F, P and any other code the fixed values.
DistributionPage distributionPageOf(const QString& kindText);
// Only fixed values, percentages and reference tables (F, P, K) keep distribution rows.
bool savesDistributionRows(const QString& kindText);
// The selection kind of a reference-selection field: refkst1 'K', refktr1 'T', REFKOART1 and SENDEKOART 'A',
// refleistnr 'L' (without regard to case); a null character for any other field.
QChar selectionKindOfField(const QString& fieldName);
// The caption of the activity page: the page text, the kind text of the account's first letter, the rest of the
// account key and its description, separated by blanks.
QString activityPageCaption(const QString& pageText, const QString& ktnr, const QString& description);
// The stored code of a drop-down text bound to a one-character field: its first character (a blank for the
// " - ..." entry); the text itself when it is not longer than one character.
QString oneCharacterCode(const QString& itemText);

} // namespace vamo::allocation
