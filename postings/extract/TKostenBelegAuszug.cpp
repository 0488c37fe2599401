/*
 * Implements the cost-posting extract form on top of ExtractForm. It builds the extract statement
 * from the account edit, the optional cost type and the form's start values. After each load it
 * reworks the loaded rows of an allocation origin and sums the rows into totals_. FormCreate reads
 * the KZSOLLHABEN setting once into plusMinus_, which later decides whether the side column is
 * drawn as "+"/"-". showTotals writes soll and haben into the two labels, and decorateCell adds
 * names and colours while the grid draws each cell.
 */
#include "postings/extract/TKostenBelegAuszug.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/ValueTexts.h"

#include <QLabel>

namespace vamo::postings::extract {

namespace {

// Colours returned by SetAmountColour: kDebit when the amount's sign and the side disagree as
// described in the header, kCredit otherwise.
const QColor kDebit(20, 34, 154);
const QColor kCredit(187, 19, 65);
// Both total labels use this one format, so soll and haben always look alike.
const QString kAmountFormat = QStringLiteral("###,###,##0.00;;#");

// Compares column names case-insensitively without trimming, so "KZSH" matches "kzsh".
bool isColumn(const grid::TColumnEh& c, const char* name) { return c.FieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

} // namespace

// Reads the head's second edit as a non-integer key (false matches secondKeyInteger). Text that
// yields no number and the value 0 both give no cost type, so "0" and an empty edit filter the
// same way.
std::optional<double> TKostenBelegAuszug::costType() const
{
    // The edit's number picture shows cost type 0 as an empty edit: 0 stands for no cost type.
    const std::optional<double> koartnr = typedHeadKey(secondKeyText(), false);
    // A present value other than 0 is returned unchanged; e.g. 12.5 stays 12.5 while 0 becomes
    // nullopt.
    return koartnr && *koartnr != 0 ? koartnr : std::nullopt;
}

void TKostenBelegAuszug::bindFields(forms::ComponentBinder& b)
{
    // The base binds the shared controls first; only the three controls of this form are added
    // here.
    ExtractForm::bindFields(b);
    b.bind(ED_KOARTNR, QStringLiteral("ED_KOARTNR")).bind(LA_Soll, QStringLiteral("LA_Soll")).bind(LA_Haben, QStringLiteral("LA_Haben"));
}

void TKostenBelegAuszug::FormCreate()
{
    ExtractForm::FormCreate();
    // Only the exact text "1" turns the "+"/"-" display on; an empty or any other setting keeps
    // the stored side letters.
    plusMinus_ = datamodule::DM_Vamo().BasisSetting(QStringLiteral("KZSOLLHABEN")) == QStringLiteral("1");
    // The pick list of the kzsh column is replaced only in "+"/"-" mode; otherwise the columns
    // keep their designed lists.
    if (plusMinus_)
        for (grid::TColumnEh& c : GR_Buchen->Columns())
            if (isColumn(c, "kzsh"))
                c.PickList = {QStringLiteral("+"), QStringLiteral("-")};
    GR_Buchen->ColumnsChanged();
    // Shows the zeroed totals_ before the first load has filled them.
    showTotals();
}

QString TKostenBelegAuszug::secondHeadKey() const
{
    // An empty key means the head names no cost type; otherwise the number goes through
    // FloatToSqlText.
    const std::optional<double> koartnr = costType();
    return koartnr ? ktools::FloatToSqlText(*koartnr) : QString();
}

ExtractStatement TKostenBelegAuszug::statement(int von, int bis)
{
    CostExtractRequest r;
    r.ktnr = ED_KTNR->Text().trimmed();
    r.koartnr = costType();
    r.von = von;
    r.bis = bis;
    // The fiscal year's start month is passed along with the period range von..bis.
    r.fiscalStartMonth = datamodule::DM_Vamo().FiscalYear().startMonth();
    r.herkunft = startValue("herkunft");
    // Only "JA", in any letter case, sets completeLines; a missing or different start value leaves
    // it false.
    r.completeLines = startValue("komplette_ilv").compare(QLatin1String("JA"), Qt::CaseInsensitive) == 0;
    return costExtractStatement(r);
}

void TKostenBelegAuszug::afterLoad()
{
    // For an allocation origin, the counter account is cleared on the first row of every run of
    // equal journalnr values. For example, rows with journalnr 5, 5, 6 lose gktnr on the first and
    // third rows. This assumes the rows of one journal come next to each other.
    if (isAllocationOrigin(startValue("herkunft"))) {
        // The first line of every journal is the charged posting itself: no counter account.
        QVariant journal;
        // first forces the very first row to be cleared, whatever the initial empty journal
        // variant compares as.
        bool first = true;
        for (TA_1->First(); !TA_1->Eof(); TA_1->Next()) {
            const QVariant nr = TA_1->FieldByName(QStringLiteral("journalnr")).Value();
            if (first || nr != journal) {
                TA_1->Edit();
                TA_1->FieldByName(QStringLiteral("gktnr")).SetAsString(QString());
                TA_1->Post();
            }
            journal = nr;
            first = false;
        }
    }
    // Reset before summing, so a reload never adds to the previous totals.
    totals_ = {};
    for (TA_1->First(); !TA_1->Eof(); TA_1->Next()) {
        // saldo is summed as well, but showTotals only writes soll and haben; saldo reaches
        // callers through totals().
        totals_.saldo += TA_1->FieldByName(QStringLiteral("saldo")).AsFloat();
        totals_.soll += TA_1->FieldByName(QStringLiteral("soll")).AsFloat();
        totals_.haben += TA_1->FieldByName(QStringLiteral("haben")).AsFloat();
    }
    showTotals();
}

void TKostenBelegAuszug::afterEmptyLoad()
{
    // An empty result shows zero totals rather than keeping the totals of the previous load.
    totals_ = {};
    showTotals();
}

void TKostenBelegAuszug::showTotals()
{
    LA_Soll->setText(data::formatFloat(kAmountFormat, totals_.soll));
    LA_Haben->setText(data::formatFloat(kAmountFormat, totals_.haben));
}

// Head text for a key: costHeadName maps the key, and headText renders it.
QString TKostenBelegAuszug::LookupText(const QString& key) { return headText(costHeadName(key)); }

// The field name is ignored; the name depends only on the value passed through costCellName.
QString TKostenBelegAuszug::LookupName(const QString&, const QString& value) { return cellName(costCellName(value)); }

QColor TKostenBelegAuszug::SetAmountColour(double betrag, const QString& kzsh)
{
    // The result depends on whether "amount > 0" differs from "side is H". For example: 100 with
    // "S" gives kDebit; 100 with "H" gives kCredit; -50 with "H" gives kDebit; 0 with "S" gives
    // kCredit.
    return (betrag > 0) != (kzsh.trimmed().toUpper() == QStringLiteral("H")) ? kDebit : kCredit;
}

void TKostenBelegAuszug::decorateCell(const grid::TColumnEh& c, QString& text, QColor& fg)
{
    if (isColumn(c, "ktnr") || isColumn(c, "gktnr")) {
        // Account and counter account get their name appended after a space; when no name is
        // found, the text stays as drawn.
        const QString name = LookupName(c.FieldName, TA_1->FieldByName(c.FieldName).AsString());
        if (!name.isEmpty())
            text += u' ' + name;
    } else if (isColumn(c, "koartnr")) {
        const double v = TA_1->FieldByName(c.FieldName).AsFloat();
        // The cost type is shown with two decimals and the locale's separator. The name lookup
        // uses the '.' form, so 12.5 is shown as "12,50 <name>" when the separator is ",".
        text = QString::number(v, 'f', 2).replace(u'.', BasisDefs().formats().DecimalSeparator) + u' '
               + LookupName(c.FieldName, QString::number(v, 'f', 2));
    } else if (isColumn(c, "budatum")) {
        decorateDate(c, text);
    } else if (isColumn(c, "betrag") || isColumn(c, "kzsh")) {
        // Both the amount and the side column are coloured from the same row's betrag and kzsh, so
        // the two cells always share a colour.
        fg = SetAmountColour(TA_1->FieldByName(QStringLiteral("betrag")).AsFloat(),
                             TA_1->FieldByName(QStringLiteral("kzsh")).AsString());
        if (plusMinus_ && isColumn(c, "kzsh")) {
            const QString side = TA_1->FieldByName(QStringLiteral("kzsh")).AsString().trimmed().toUpper();
            // In "+"/"-" mode, "H" is drawn as "-" and "S" as "+"; any other side keeps its drawn
            // text.
            text = side == QLatin1String("H") ? QStringLiteral("-") : side == QLatin1String("S") ? QStringLiteral("+") : text;
        }
    }
}

} // namespace vamo::postings::extract
