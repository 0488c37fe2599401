#pragma once
// The built-in designs compiled into the program (Qt resources ":/designs/<form class>.txt") and the form
// classes that go with them, by class name. The framework's own forms are registered on first use; a subsystem
// registers its forms with `registerFormClass`, and a test that opens every registered form covers them.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vamo::forms {

class TsForm;

// Makes the design resources of the framework library available (safe to call any number of times).
void initDesignResources();

// The names of the built-in designs (resource names without ".txt"), sorted.
QStringList builtInDesignNames();

// Creates a form of a class from a mask (or its built-in design when the mask name is empty).
using FormFactory = std::function<TsForm*(QWidget* owner, const QString& maskName)>;
void registerFormClass(const QString& className, FormFactory factory);
QStringList registeredFormClasses();
// The factory of a registered class (regardless of case); empty when the class is not registered.
FormFactory formClassFactory(const QString& className);

// An invisible, non-MDI instance of a registered form class, built from the mask when one is given; nullptr
// when the class is not registered. Errors of the design or mask are thrown.
TsForm* CreateFormByName(const QString& className, const QString& maskName);

} // namespace vamo::forms
