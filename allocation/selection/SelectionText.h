#pragma once
// Reference selections as text: the "all" value and the caption of each account kind, the split of a range item,
// and the text built from the rows of the selection editor (single values or ranges), cut to the 255 characters a
// selection column holds at its last whole item.
#include <QChar>
#include <QString>
#include <vector>

namespace vamo::allocation {

enum class SelectionMode { All, Single, Range };

struct SelectionRow {
    QString auswahl;
    QString bezeichnung;
    QString von;
    QString bis;
};

struct BuiltSelection {
    QString text;
    bool cut = false; // items at the end were left out to keep the text within the limit
};

constexpr int kSelectionMaxLength = 255;

// "1-999999999999" (K), " -zzzzzzzzzzzz" (T), "0.00-9999.99" (A), "0-99999" (L); empty for any other kind.
QString allSelection(QChar kind);
// "&Alle (" + the "all" value + ")".
QString allCaption(QChar kind);
// The kind in upper case when it is one of K, T, A, L; else a null character.
QChar selectionKind(QChar kind);

// The lower and upper value of a range item: the parts before and after its first "-" (the upper part empty when
// there is none).
void splitRangeItem(const QString& item, QString& von, QString& bis);

// A cost-type number as the selection writes it: read as a typed number ("4711,5" and "4711.5" alike) and written
// with "." as decimal separator; an empty text stays empty. Throws EConvertError for a text that is no finite
// number.
QString costTypeText(const QString& text);

// The selection text of the rows: the kind's "all" value for mode All; else the rows in order separated by ",",
// each its Auswahl (Single) or von "-" bis, or von alone when bis is empty (Range). An empty lower bound of a
// range is written as one blank (a range without lower value would read as a single value). Rows without a value
// are left out. Cost-type values are written with "." as decimal separator. A range list whose one item is the kind's
// whole range gives the kind's "all" value.
BuiltSelection buildSelection(QChar kind, SelectionMode mode, const std::vector<SelectionRow>& rows);

// The text cut after its last whole item that ends within `limit` characters (nothing cut when it fits).
BuiltSelection cutSelection(const QString& text, int limit = kSelectionMaxLength);

} // namespace vamo::allocation
