/*
 * Turns the selection combos below a widget tree into Name=Value text and back. selectionsText
 * writes one line per combo it finds, in the order of selectionComboNames, joined by CRLF.
 * applySelections reads such text back line by line.
 */
#include "postings/closing/WizardSelections.h"

#include <QComboBox>

namespace vamo::postings::closing {

const QStringList& selectionComboNames()
{
    static const QStringList names{QStringLiteral("ED_KzPlan"), QStringLiteral("ED_KzAPLAN"),
                                   QStringLiteral("ED_KzAbgrenzung"), QStringLiteral("ED_KzLeistung")};
    return names;
}

QString selectionsText(const QObject& root)
{
    QStringList lines;
    for (const QString& name : selectionComboNames())
        if (const auto* combo = root.findChild<QComboBox*>(name))
            lines << name + u'=' + combo->currentText();
    return lines.join(QStringLiteral("\r\n"));
}

void applySelections(QObject& root, const QString& text)
{
    QString normal = text;
    // Turning CRLF into LF lets text with either line ending split the same way.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normal.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& name : selectionComboNames()) {
        auto* combo = root.findChild<QComboBox*>(name);
        if (!combo)
            continue;
        if (lines.isEmpty()) {
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
            continue;
        }
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            // The name is compared trimmed and case-insensitively, but the value after '=' is
            // searched untrimmed: "ED_KzPlan = X" looks for " X".
            if (eq < 0 || line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const int index = combo->findText(line.mid(eq + 1), Qt::MatchExactly);
            if (index >= 0)
                combo->setCurrentIndex(index);
            // The first line that names the combo ends the search, even when its value names no
            // item.
            break;
        }
    }
}

} // namespace vamo::postings::closing
