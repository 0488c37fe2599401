/*
 * Keeps a process-wide table of form classes that can be built by name, next to the list of design
 * texts compiled in as resources. The table starts with four framework forms, and
 * registerFormClass adds to it or replaces an entry. Lookups ignore case and surrounding blanks
 * because the factories are keyed by the trimmed, upper-cased class name. CreateFormByName builds
 * a form through that table and returns it hidden, with no owner.
 */
#include "framework/forms/designs/BuiltInDesigns.h"

#include "framework/forms/AddSprachen.h"
#include "framework/forms/TsForm.h"
#include "framework/lookup/GridBtnDesigner.h"
#include "framework/lookup/GridButton.h"

#include <QDir>
#include <QHash>
#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initFrameworkDesigns() { Q_INIT_RESOURCE(framework_designs); }

namespace vamo::forms {
namespace {

// Two views of one registry: names keeps registration order and the first spelling given, while
// factories is what lookups use.
struct FormClasses {
    QStringList names;
    QHash<QString, FormFactory> factories; // upper-case names
};

template <class F>
FormFactory factoryOf()
{
    return [](QWidget* owner, const QString& maskName) -> TsForm* { return TsForm::create<F>(owner, maskName); };
}

// The table is built the first time any function here calls this, so the built-in classes are
// always present before a registration or lookup.
FormClasses& formClasses()
{
    static FormClasses classes = [] {
        FormClasses c;
        c.names << QStringLiteral("TFAddSprachen");
        c.factories.insert(QStringLiteral("TFADDSPRACHEN"), factoryOf<TFAddSprachen>());
        c.names << QStringLiteral("TFGridButton");
        c.factories.insert(QStringLiteral("TFGRIDBUTTON"), factoryOf<lookup::TFGridButton>());
        c.names << QStringLiteral("TFGridBtnDesigner");
        c.factories.insert(QStringLiteral("TFGRIDBTNDESIGNER"), factoryOf<lookup::TFGridBtnDesigner>());
        c.names << QStringLiteral("TFNewGrid");
        c.factories.insert(QStringLiteral("TFNEWGRID"), factoryOf<lookup::TFNewGrid>());
        return c;
    }();
    return classes;
}

} // namespace

void initDesignResources()
{
    static std::once_flag once;
    std::call_once(once, [] { initFrameworkDesigns(); });
}

QStringList builtInDesignNames()
{
    initDesignResources();
    QStringList names;
    // Compiled-in design resources sit under ":/designs"; initDesignResources above must have run
    // before this directory can be listed.
    const QDir dir(QStringLiteral(":/designs"));
    for (const QString& file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

void registerFormClass(const QString& className, FormFactory factory)
{
    FormClasses& c = formClasses();
    // Registering a name again, in any case, only replaces the factory; the name list keeps its
    // first spelling and gets no duplicate.
    if (!c.factories.contains(className.toUpper()))
        c.names << className;
    c.factories.insert(className.toUpper(), std::move(factory));
}

QStringList registeredFormClasses() { return formClasses().names; }

FormFactory formClassFactory(const QString& className)
{
    return formClasses().factories.value(className.trimmed().toUpper());
}

TsForm* CreateFormByName(const QString& className, const QString& maskName)
{
    const auto it = formClasses().factories.constFind(className.trimmed().toUpper());
    if (it == formClasses().factories.constEnd())
        return nullptr;
    TsForm* form = (*it)(nullptr, maskName);
    // The new form is hidden before it is returned; showing it is left to the caller.
    form->setVisible(false);
    return form;
}

} // namespace vamo::forms
