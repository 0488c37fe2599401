#pragma once
// Small value helpers of the cost-accounting forms: codes of value-list entries, number texts for SQL, Name=Value
// texts, the display texts of a few code lists and the display format of quantities.
#include <QString>
#include <optional>

namespace vamo::ktools {

// The code of a value-list entry ("MU - manuelle Umbuchung", "1-Primärkosten", "E  - Externe - Buchung"): of
// its first three characters the part before "-" when they hold one, else the part before " " when they hold
// one, else the first character alone. The empty text (no item selected) gives the empty text.
QString ComboCode(const QString& itemText);

// The number in its shortest floating-point text with its first "," replaced by "."; "0" when that text is empty.
QString FloatToSqlText(double value);

// A number written with a decimal point, as start values carry it ("4711.5"), in the program's number text
// ("4711,5") for an edit that shows numbers; any other text as it is.
QString PointNumberText(const QString& value);

// The text taken as lines with the line of that name (found regardless of case) set to Name=Value; an empty value
// removes the line. Returns the lines, each ended by CR LF.
QString SetNameValue(const QString& text, const QString& name, const QString& value);

// Display texts of a few code lists, translated with their keys; the empty text for any other value.
// By the first character of the value (upper case only; none when the trimmed value is empty): A "Abgrenzung",
// R "Verrechnung", U "Umlage", V "Verteilung", Z "Zuschlag".
QString AllocationKindText(const QString& kind);
// By the same rule: A "Kostenart", K "Kostenstelle", L "Leistungsart", T "Kostenträger".
QString AccountKindText(const QString& kind);
// The master-data status 1..4: "nicht angelegt", "hat Löschkennzeichen", "ist gesperrt",
// "ist zum Buchungsdatum nicht aktiv".
QString MasterStatusText(int status);

// The display format of quantities with NKOMMAMENGEN decimals 0..5 ("###,###,##0" to "###,###,##0.00000");
// nothing for any other value.
std::optional<QString> QuantityDisplayFormat(int decimals);

} // namespace vamo::ktools
