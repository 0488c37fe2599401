/*
 * Class helpers for the inspector. They match class names without regard to case against the
 * design name, the registered class chain and the meta-object chain. They also map reference
 * properties to conventional classes, find the window for design-mode messages, and create and
 * uniquely name components the way the mask reader does.
 */
#include "framework/designer/inspector/DesignClasses.h"

#include "framework/designer/DesignAlgorithms.h"

#include "framework/forms/Component.h"
#include "framework/forms/SystemMenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QHash>
#include <QMetaObject>
#include <QWidget>

namespace vamo::designer {

using forms::ClassInfo;
using forms::componentState;

bool IsOfClass(const QObject* component, const QString& className)
{
    if (!component)
        return false;
    if (designClassName(component).compare(className, Qt::CaseInsensitive) == 0)
        return true;
    if (const forms::ComponentState* s = componentState(component))
        for (const ClassInfo* c = s->cls; c; c = c->base)
            if (c->name.compare(className, Qt::CaseInsensitive) == 0)
                return true;
    // Meta-object names are cut after the last "::", so a class ns::Foo matches "Foo".
    for (const QMetaObject* m = component->metaObject(); m; m = m->superClass())
        if (QString::fromLatin1(m->className()).section(QLatin1String("::"), -1).compare(className, Qt::CaseInsensitive)
            == 0)
            return true;
    return false;
}

bool isDesignContainer(const QWidget* control, const QWidget* form)
{
    return control && (control == form || acceptsControls(control));
}

QString referenceClass(const QString& propertyName)
{
    static const QHash<QString, QString> classes = {
        {QStringLiteral("DATASOURCE"), QStringLiteral("TDataSource")},
        {QStringLiteral("MASTERSOURCE"), QStringLiteral("TDataSource")},
        {QStringLiteral("DATASET"), QStringLiteral("TDataSet")},
        {QStringLiteral("POPUPMENU"), QStringLiteral("TPopupMenu")},
        {QStringLiteral("MENU"), QStringLiteral("TMainMenu")},
        {QStringLiteral("IMAGES"), QStringLiteral("TImageList")},
        {QStringLiteral("FOCUSCONTROL"), QStringLiteral("TWinControl")},
        {QStringLiteral("ACTIVECONTROL"), QStringLiteral("TWinControl")},
        {QStringLiteral("ACTIVEPAGE"), QStringLiteral("TTabSheet")},
    };
    // Only the last dotted segment counts, in upper case: "Columns.DataSource" gives TDataSource,
    // and an unknown name gives an empty string.
    return classes.value(propertyName.section(QLatin1Char('.'), -1).toUpper());
}

QWidget* designModeTarget()
{
    // When the seam is set, its answer is returned even if it is null. The main-window search runs
    // only when the seam is unset.
    if (const auto& seam = forms::systemMenuSeams().mainWindow)
        return seam();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QObject* createDesignComponent(const ClassInfo& cls, QWidget* form, QWidget* container, const QString& name)
{
    if (!cls.create || !form)
        return nullptr;
    if (!container)
        container = form;
    const forms::ComponentState* containerState = componentState(container);
    // Visual components belong to the container, both as Qt parent and as stream parent; all
    // others belong to the form. A container class with insertChild is handed the new control
    // after creation.
    const bool inserts = cls.visual && containerState && containerState->cls && containerState->cls->insertChild;
    QObject* parent = cls.visual ? static_cast<QObject*>(container) : form;
    QObject* obj = cls.create(parent);
    if (!obj)
        return nullptr;
    if (inserts)
        containerState->cls->insertChild(container, obj);
    forms::attachComponentState(obj, cls, cls.visual ? static_cast<QObject*>(container) : form);
    obj->setObjectName(name);
    // The loaded hook runs last, once the component has its state and name.
    if (cls.loaded)
        cls.loaded(obj);
    // A widget created under an already visible parent stays hidden until shown; under a hidden
    // parent it appears along with that parent.
    if (auto* w = qobject_cast<QWidget*>(obj); w && cls.visual && w->parentWidget() && w->parentWidget()->isVisible())
        w->show();
    return obj;
}

QString formUniqueName(const QObject* form, const QString& baseName)
{
    // A name is taken when findComponent finds any component of the form under it.
    return uniqueComponentName(baseName, [form](const QString& name) { return forms::findComponent(form, name) != nullptr; });
}

} // namespace vamo::designer
