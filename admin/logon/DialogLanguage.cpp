/*
 * Makes a plain dialog translatable by the form language file. Each widget is mapped to a
 * component class name, registry state is attached to the dialog and to every mapped widget, and
 * then the file is applied.
 */
#include "admin/logon/DialogLanguage.h"

#include "framework/core/BasisDefs.h"
#include "framework/forms/Component.h"
#include "framework/forms/LanguageFile.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace vamo::logon {

namespace {

const char* componentClassOf(const QWidget* w)
{
    // The order matters: radio buttons and check boxes are also QAbstractButton, so they are
    // tested before the general button case.
    if (qobject_cast<const QRadioButton*>(w))
        return "TRadioButton";
    if (qobject_cast<const QCheckBox*>(w))
        return "TCheckBox";
    if (qobject_cast<const QAbstractButton*>(w))
        return "TButton";
    if (qobject_cast<const QLabel*>(w))
        return "TLabel";
    if (qobject_cast<const grid::TsGrid*>(w))
        return "TsGrid";
    return nullptr;
}

} // namespace

void ApplyDialogLanguage(QWidget* dialog, const QString& formKey, const QList<QWidget*>& components)
{
    // Runs before the registry is read, so the TsGrid lookup below can find whatever it registers.
    grid::ensureGridClasses();
    const forms::ComponentRegistry& registry = forms::componentClasses();
    const forms::ClassInfo* formClass = registry.find(QStringLiteral("TForm"));
    // Without a TForm class nothing is attached and nothing is translated.
    if (!formClass)
        return;
    forms::attachComponentState(dialog, *formClass).streamClassName = formKey;
    for (QWidget* w : components) {
        const char* name = componentClassOf(w);
        // A widget of an unmapped kind, or whose class is missing from the registry, gets no state
        // and stays untranslated.
        if (const forms::ClassInfo* cls = name ? registry.find(QString::fromLatin1(name)) : nullptr)
            forms::attachComponentState(w, *cls, dialog);
    }
    // Any value other than "0", an empty one included, allows loading.
    if (BasisDefs().GetValue(QStringLiteral("CanLoadSprache")) != QLatin1String("0"))
        forms::ApplyLanguageFile(dialog, QString());
}

} // namespace vamo::logon
