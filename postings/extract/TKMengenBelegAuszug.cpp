/*
 * The quantity extract adds ED_Leistnr, the activity type, as the second head edit. Its statement
 * combines ED_KTNR, the activity key read as an integer and the fiscal year's start month. Head
 * and cell names come from the quantity lookups through the base class's headText and cellName.
 * The cell callback appends names to the account and ident columns, rewrites activity type cells
 * as number and name, and fills empty booking dates from the month.
 */
#include "postings/extract/TKMengenBelegAuszug.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::postings::extract {

namespace {
bool is(const grid::TColumnEh& c, const char* name) { return c.FieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
} // namespace

void TKMengenBelegAuszug::bindFields(forms::ComponentBinder& b)
{
    ExtractForm::bindFields(b);
    // The base fields are bound first, then the subclass's own edit.
    b.bind(ED_Leistnr, QStringLiteral("ED_Leistnr"));
}

QString TKMengenBelegAuszug::secondHeadKey() const
{
    const std::optional<double> leistnr = typedHeadKey(secondKeyText(), true);
    // A blank or unreadable activity key gives an empty key. Otherwise the key is "L" followed by
    // the number as SQL text.
    return leistnr ? QStringLiteral("L") + ktools::FloatToSqlText(*leistnr) : QString();
}

ExtractStatement TKMengenBelegAuszug::statement(int von, int bis)
{
    QuantityExtractRequest r;
    r.ktnr = ED_KTNR->Text().trimmed();
    if (const std::optional<double> leistnr = typedHeadKey(secondKeyText(), true))
        r.leistnr = int(*leistnr);
    r.von = von;
    r.bis = bis;
    r.fiscalStartMonth = datamodule::DM_Vamo().FiscalYear().startMonth();
    return quantityExtractStatement(r);
}

QString TKMengenBelegAuszug::LookupText(const QString& key) { return headText(quantityHeadName(key)); }

QString TKMengenBelegAuszug::LookupName(const QString&, const QString& value) { return cellName(quantityCellName(value)); }

void TKMengenBelegAuszug::decorateCell(const grid::TColumnEh& c, QString& text, QColor&)
{
    if (is(c, "ktnr") || is(c, "empfktnr") || is(c, "identnr")) {
        // The name is looked up from the field's value and appended only when one was found.
        const QString name = LookupName(c.FieldName, TA_1->FieldByName(c.FieldName).AsString());
        if (!name.isEmpty())
            text += u' ' + name;
    } else if (is(c, "leistnr")) {
        const int v = TA_1->FieldByName(c.FieldName).AsInteger();
        // The cell text is rebuilt from the field's integer value followed by the activity type's
        // name.
        text = QString::number(v) + u' ' + LookupName(c.FieldName, QString::number(v));
    } else if (is(c, "buchdatum")) {
        decorateDate(c, text);
    }
}

} // namespace vamo::postings::extract
