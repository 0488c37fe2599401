#pragma once
// TKostenBelegAuszug ("Belegauszug"): the cost postings behind a cost figure: the postings of an account for a
// range of periods and a set of origins, optionally one cost type, with its counter-account postings negated;
// for an allocation origin the allocation lines of the journals the run charged to the account. Totals "Saldo",
// "Soll", "Haben" below the list. Opened modally with Name=Value lines (ktnr, koartnr, vonmonat, bismonat,
// herkunft, komplette_ilv).
#include "postings/extract/ExtractForm.h"

namespace vamo::postings::extract {

class TKostenBelegAuszug : public ExtractForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TKostenBelegAuszug")
public:
    using ExtractForm::ExtractForm;

    TsEdit* ED_KOARTNR = nullptr;
    QLabel* LA_Soll = nullptr;
    QLabel* LA_Haben = nullptr;

    void FormCreate() override;
    // The three totals of the list: saldo, soll, haben.
    struct Totals {
        double saldo = 0, soll = 0, haben = 0;
    };
    Totals totals() const { return totals_; }
    QString LookupText(const QString& key);
    QString LookupName(const QString& fieldName, const QString& value);
    // Blue when the amount being above 0 differs from the side being "H", otherwise red.
    static QColor SetAmountColour(double betrag, const QString& kzsh);

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    TsEdit* secondEdit() const override { return ED_KOARTNR; }
    bool secondKeyInteger() const override { return false; }
    QString secondStartKey() const override { return QStringLiteral("koartnr"); }
    QString originList() const override { return QStringLiteral("K_BUCH.HERKUNFT"); }
    ExtractStatement statement(int von, int bis) override;
    QString headName(const QString& key) override { return LookupText(key); }
    QString secondHeadKey() const override;
    void afterLoad() override;
    void afterEmptyLoad() override;
    void decorateCell(const grid::TColumnEh& column, QString& text, QColor& foreground) override;

private:
    std::optional<double> costType() const; // the cost type typed into the head; none when empty
    void showTotals();
    Totals totals_;
    bool plusMinus_ = false; // KZSOLLHABEN "1": the side shows "+" and "-"
};

} // namespace vamo::postings::extract
