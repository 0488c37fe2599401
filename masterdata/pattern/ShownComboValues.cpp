/*
 * Chains the table's BeforeInsert and BeforePost handlers, and each still calls the handler it
 * replaces. On insert the earlier handler runs first, then the given defaults are appended to the
 * table's Defaultfields lines. Before a post, each still-null field of a combo-list edit bound to
 * this table gets the first character of the item its combo shows, and then the earlier handler
 * runs.
 */
#include "masterdata/pattern/ShownComboValues.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/table/TsTable.h"

#include <QPointer>
#include <QWidget>

namespace vamo::masterdata {

namespace {

void storeShownItems(TsTable& table, QWidget& form)
{
    for (TsEdit* edit : form.findChildren<TsEdit*>()) {
        if (edit->ButtonStyle() != ebsComboList || !edit->DataSource() || edit->DataSource()->DataSet() != &table)
            continue;
        TField* field = edit->Field();
        const int shown = edit->ItemIndex();
        if (!field || !field->IsNull() || shown < 0 || shown >= edit->Items().size())
            continue;
        field->SetText(edit->Items().at(shown).left(1));
    }
}

} // namespace

void keepShownComboValues(TsTable& table, QWidget& form, const QStringList& defaults)
{
    TsTable* t = &table;
    const auto insert = table.BeforeInsert;
    table.BeforeInsert = [t, insert, defaults](TDataSet& ds) {
        if (insert)
            insert(ds);
        QStringList lines = t->Defaultfields.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines += defaults;
        t->Defaultfields = lines.join(QStringLiteral("\r\n"));
    };
    const auto post = table.BeforePost;
    // The form is held by QPointer: once the form is gone, a post skips the combo step but still
    // runs the earlier handler.
    QPointer<QWidget> owner(&form);
    table.BeforePost = [t, post, owner](TDataSet& ds) {
        if (owner)
            storeShownItems(*t, *owner);
        if (post)
            post(ds);
    };
}

} // namespace vamo::masterdata
