/*
 * Opens the assignment row editor modally through driveModal, waiting until the editor's data set
 * is open and holds a record before the caller's steps run. It also copies one stored k_verrtab
 * row into a one-row in-memory table shaped like a caller's data set, so an Update start has a
 * record to edit.
 */
#include "RowEditorDriver.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "tests/ModalDriver.h"

namespace vamo::allocation::test {

QString driveRowEditor(const QString& start, TDataSet* caller, const std::function<void(TFILVBearbeitung&)>& drive,
                       bool* driven)
{
    QString result;
    // The readiness check needs TA_Verrtab both active and non-empty, so `drive` only runs once
    // the editor shows a record; driveModal's result says whether that happened.
    const bool seen = vamo::test::driveModal<TFILVBearbeitung>(
        [&] { result = ShowAllocationRowEditor(start, caller); },
        [](TFILVBearbeitung& editor) { return editor.TA_Verrtab->Active() && !editor.TA_Verrtab->IsEmpty(); }, drive);
    if (driven)
        *driven = seen;
    return result;
}

std::unique_ptr<TMemTable> storedAssignmentRow(vamo::test::ClientDb& client, int kalknr, int verrtabnr)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("KALKNR"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("VERRTABNR"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("VERRECHNR"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("KOARTNR"), ftFloat);
    t->FieldDefs().Add(QStringLiteral("KTNR"), ftString, 12);
    t->FieldDefs().Add(QStringLiteral("ABPERIODE"), ftString, 7);
    t->FieldDefs().Add(QStringLiteral("BISPERIODE"), ftString, 7);
    t->CreateTable();
    t->Open();
    // The row must exist. Only the first result row is read.
    const QVariantList r = client.rows(QStringLiteral("select kalknr, verrtabnr, verrechnr, koartnr, ktnr, abperiode, "
                                                      "bisperiode from k_verrtab where kalknr = ? and verrtabnr = ?"),
                                       {kalknr, verrtabnr})
                               .at(0);
    t->Append();
    // Values are set by position, so the select's column order must match the field definitions
    // above. Null columns stay unset, and values are trimmed, so a padded ktnr 'K100 ' is stored
    // as 'K100'.
    for (int i = 0; i < r.size(); ++i)
        if (!r[i].isNull())
            t->Fields(i)->SetAsString(r[i].toString().trimmed());
    t->Post();
    return t;
}

} // namespace vamo::allocation::test
