/*
 * Reads the QLineEdit text directly, not through the edit's own text, and parses it with
 * sTypedNumber; requireEditNumber turns a failed parse into EConvertError.
 */
#include "framework/controls/EditNumber.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/Errors.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/FieldValues.h"

QString shownEditText(const TsCustomEdit* edit) { return edit ? edit->QLineEdit::text().trimmed() : QString(); }

std::optional<double> shownEditNumber(const TsCustomEdit* edit)
{
    const QString text = shownEditText(edit);
    // An empty edit counts as 0, so only text that cannot be read yields no value.
    return text.isEmpty() ? std::optional<double>(0) : sTypedNumber(text);
}

double requireEditNumber(TsCustomEdit* edit)
{
    if (const std::optional<double> value = shownEditNumber(edit))
        return *value;
    const QString typed = shownEditText(edit);
    // The focus goes back before the throw, so the operator can correct the text.
    edit->setFocus();
    throw EConvertError(vamo::data::refusedNumberText(ftFloat, typed));
}
