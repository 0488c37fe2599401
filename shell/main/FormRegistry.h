#pragma once
// The form registry: the form classes a command word may open, each with its flags line "a,b,c" (b = "1": close
// all MDI children first; c = "1": always modal; a is not read) and the factory that creates it. The classes
// of the subsystems register as they are built; the flags of the known classes come from one table.
#include "framework/forms/TsForm.h"
#include "shell/dispatch/DispatchServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vamo::shell {

// Creates the form with its owner and reads its design (a mask when a name is given).
using FormFactory = std::function<forms::TsForm*(QWidget* owner, const QString& maskName)>;

template <class F>
FormFactory formFactory()
{
    return [](QWidget* owner, const QString& maskName) { return forms::TsForm::template create<F>(owner, maskName); };
}

// The registry lines of the program's form classes, "Name=a,b,c", in registry order.
const QStringList& standardFormLines();

// The lines of the words forms send to open a form under a name of its own ("Name=a,b,c").
const QStringList& commandFormLines();

// The flags of a flags text "a,b,c".
FormFlags formFlagsOf(const QString& flags);

struct FormClass {
    QString name;
    QString flags; // "a,b,c"
    FormFactory create;
};

class FormRegistry {
public:
    // Registers (or replaces) a class with the flags of the standard table or of the command words ("0,0,0" for a
    // name in neither).
    void add(const QString& name, FormFactory factory);
    // Registers (or replaces) a class with its own flags.
    void add(const QString& name, const QString& flags, FormFactory factory);
    // The class of a name (regardless of case), or none.
    const FormClass* find(const QString& name) const;
    // "Name=a,b,c" per registered class, in registration order.
    QStringList lines() const;

private:
    std::vector<FormClass> classes_;
};

// The registry of the running program.
FormRegistry& formRegistry();

} // namespace vamo::shell
