/*
 * Shows the selection dialog modally for one account kind and text, and hands back its return
 * value only when the dialog ended with modal result 1; the form is deleted either way.
 */
#include "allocation/selection/SelectionEditor.h"

#include "allocation/selection/TKSelektion.h"

#include <QPointer>

namespace vamo::allocation {

std::optional<QString> EditSelection(QWidget* owner, QChar accountKind, const QString& selectionText)
{
    registerSelectionForm();
    QPointer<TKSelektion> form = forms::TsForm::create<TKSelektion>(owner);
    form->AccountKind = accountKind;
    form->SelectionText = selectionText;
    const QString result = form->ShowModal();
    const bool ok = form && form->ModalResult() == 1;
    delete form.data();
    if (!ok)
        return std::nullopt;
    return result;
}

} // namespace vamo::allocation
