#pragma once
// The number typed into an edit that no field holds (a total, an amount a calculation starts from), read from the
// text the edit shows: its number picture would read a text that is no number as 0.
#include <QString>

#include <optional>

class TsCustomEdit;

// The edit's text as shown, trimmed; empty for no edit.
QString shownEditText(const TsCustomEdit* edit);

// The edit's number: 0 when it is empty, nothing when its text is no finite number ("nan", "1e999", letters, or a
// sign typed alone so far).
std::optional<double> shownEditNumber(const TsCustomEdit* edit);

// The edit's number for a calculation that needs it: a text that is no number is refused as a number field refuses
// it (EConvertError), with the focus back in the edit.
double requireEditNumber(TsCustomEdit* edit);
