#pragma once
// TKMengenBelegAuszug ("Belegauszug"): the quantity postings behind a quantity figure: those of an ident number
// ("I..."), or those an account sent or received, optionally of one activity type, for a range of periods. Opened
// modally with Name=Value lines (ktnr, leistnr, vonmonat, bismonat; other lines are not used).
#include "postings/extract/ExtractForm.h"

namespace vamo::postings::extract {

class TKMengenBelegAuszug : public ExtractForm {
    Q_OBJECT
    Q_CLASSINFO("FormKey", "TKMengenBelegAuszug")
public:
    using ExtractForm::ExtractForm;

    TsEdit* ED_Leistnr = nullptr;

    QString LookupText(const QString& key);
    QString LookupName(const QString& fieldName, const QString& value);

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    TsEdit* secondEdit() const override { return ED_Leistnr; }
    bool secondKeyInteger() const override { return true; }
    QString secondStartKey() const override { return QStringLiteral("leistnr"); }
    QString originList() const override { return QStringLiteral("K_IDENTBUCH.HERKUNFT"); }
    ExtractStatement statement(int von, int bis) override;
    QString headName(const QString& key) override { return LookupText(key); }
    QString secondHeadKey() const override;
    void decorateCell(const grid::TColumnEh& column, QString& text, QColor& foreground) override;
};

} // namespace vamo::postings::extract
