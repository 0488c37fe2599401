#pragma once
// The form language file of a dialog that is no base form (the logon dialog and its wizard): the dialog and the
// components whose captions the file may translate become components of the form registry, keyed by `formKey`,
// so that the language file "<formKey>.<Sprache>.txt" applies at creation as it does to a base form, and again
// when the language is switched (the main window retranslates every open dialog).
#include <QList>
#include <QString>

class QWidget;

namespace vamo::logon {

// Registers the dialog and the components (buttons, radio buttons, check boxes, labels, data grids; other kinds
// are left out) under the dialog, then applies the language file unless the setting CanLoadSprache is "0".
void ApplyDialogLanguage(QWidget* dialog, const QString& formKey, const QList<QWidget*>& components);

} // namespace vamo::logon
