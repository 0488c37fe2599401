#include "RowEditorDriver.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"

#include <QApplication>
#include <QTimer>

namespace vamo::allocation::test {

QString driveRowEditor(const QString& start, TDataSet* caller, const std::function<void(TFILVBearbeitung&)>& drive,
                       bool* driven)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<TFILVBearbeitung*>(w);
            if (!editor || !editor->isVisible())
                continue;
            if (!seen && editor->TA_Verrtab->Active() && !editor->TA_Verrtab->IsEmpty()) {
                seen = true;
                QApplication::setActiveWindow(editor);
                drive(*editor);
            }
            if (seen && editor->isVisible())
                editor->close();
        }
    });
    timer.start();
    const QString result = ShowAllocationRowEditor(start, caller);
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
    const QVariantList r = client.rows(QStringLiteral("select kalknr, verrtabnr, verrechnr, koartnr, ktnr, abperiode, "
                                                      "bisperiode from k_verrtab where kalknr = ? and verrtabnr = ?"),
                                       {kalknr, verrtabnr})
                               .at(0);
    t->Append();
    for (int i = 0; i < r.size(); ++i)
        if (!r[i].isNull())
            t->Fields(i)->SetAsString(r[i].toString().trimmed());
    t->Post();
    return t;
}

} // namespace vamo::allocation::test
