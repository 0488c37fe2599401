/*
 * Decides the journal grid's key handling as plain functions of the column, the row's values and
 * the origin, so the form only carries out the returned action. Column names are compared trimmed
 * and case-insensitive. Origin "M" makes the counter account read-only, and enterAction,
 * functionKeyAction, f7Move and prefixRuleApplies all consult that rule.
 */
#include "postings/journal/KeyRules.h"

#include "framework/core/TypedNumber.h"

namespace vamo::postings::journal {

namespace {
bool is(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
} // namespace

bool counterAccountReadOnly(const QString& herkunft) { return herkunft.trimmed() == QStringLiteral("M"); }

EnterAction enterAction(const EnterInput& in)
{
    // The rules are tried in order and the first match wins. Enter on an amount of 0 without an
    // open editor gives AmountMissing before the origin-M skip is checked, and the kzsh drop-down
    // opens even while an editor is visible.
    if (is(in.column, "koartnr") && in.koartnr < 0.01 && !in.editorVisible)
        return EnterAction::Lookup;
    if (is(in.column, "ktnr") && in.ktnr.trimmed().isEmpty() && !in.editorVisible)
        return EnterAction::Lookup;
    if (is(in.column, "kzsh") && in.kzsh.trimmed().isEmpty())
        return EnterAction::DropDown;
    // An amount text that is not a number counts as 0.
    if (is(in.column, "betrag") && sTypedNumber(in.betragText).value_or(0) == 0 && !in.editorVisible)
        return EnterAction::AmountMissing;
    if (is(in.column, "betrag") && counterAccountReadOnly(in.herkunft))
        return EnterAction::SkipToLast;
    if (is(in.column, "gktnr") && in.gktnr.trimmed().isEmpty() && !in.editorVisible)
        return EnterAction::Lookup;
    return EnterAction::Tab;
}

F2Action functionKeyAction(bool isF4, bool manualTab, const QString& column, const QString& herkunft)
{
    // F4 does nothing away from the manual tab, while F2 goes on to the rules below.
    if (isF4 && !manualTab)
        return F2Action::None;
    if (is(column, "herkunft") || is(column, "budatum") || is(column, "kzsh"))
        return F2Action::DropDown;
    if (counterAccountReadOnly(herkunft) && is(column, "gktnr"))
        return F2Action::Beep;
    return F2Action::Lookup;
}

F7Move f7Move(const std::vector<ColumnInfo>& columns, int current, const QString& herkunft)
{
    const int last = int(columns.size()) - 1;
    F7Move move{current, false};
    // Scans right from the next column past read-only and hidden columns, and on origin M past the
    // counter account, but never beyond the last column, which is taken anyway. With 5 columns,
    // current 1 and columns 2 and 3 read-only, the move lands on 4 and becomes Enter; on the last
    // column the position stays and becomes Enter.
    if (current < last) {
        int c = current + 1;
        while (c < last) {
            const ColumnInfo& col = columns[size_t(c)];
            const bool skip = col.readOnly || !col.visible || (is(col.field, "gktnr") && counterAccountReadOnly(herkunft));
            if (!skip)
                break;
            ++c;
        }
        move.column = c;
    }
    move.becomesEnter = move.column == last;
    return move;
}

std::optional<QChar> accountKeyPress(QChar typed, int caret, const QString& editorText)
{
    if (caret == 0) {
        if (typed == u'k')
            return QChar(u'K');
        if (typed == u't')
            return QChar(u'T');
    }
    // A cost-centre number takes digits only; control keys and the other characters below "0" pass.
    if (caret >= 1 && caret <= 13 && editorText.startsWith(u'K') && (typed == u' ' || typed > u'9'))
        return std::nullopt;
    return typed;
}

std::optional<PrefixFix> accountPrefix(const QString& editorText)
{
    if (editorText.isEmpty())
        return std::nullopt;
    const QChar first = editorText.front();
    // A lowercase first letter is upper-cased and the rest kept. Any other first character turns
    // the whole text into "K" with the caret after it, so "5" becomes "K".
    if (first == u'k' || first == u't')
        return PrefixFix{first.toUpper() + editorText.mid(1), 1};
    if (first != u'K' && first != u'T')
        return PrefixFix{QStringLiteral("K"), 1};
    return std::nullopt;
}

bool prefixRuleApplies(const QString& column, const QString& herkunft)
{
    // ktnr always takes the rule; gktnr only where the counter account is editable.
    return is(column, "ktnr") || (is(column, "gktnr") && !counterAccountReadOnly(herkunft));
}

} // namespace vamo::postings::journal
