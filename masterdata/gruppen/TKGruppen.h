#pragma once
// TKGruppen: the groups of one record kind (table K_GRUPPEN, told apart by SATZART), edited directly in one
// grid. One form for the five kinds; each kind is registered under its own class name with its caption and grid
// layout, and new groups take the next number of the kind's own number range. The ident-number groups keep the
// grid's default behaviour (one row selected, no edit actions, Enter to the next cell) and lock the row edited.
#include "masterdata/pattern/TGridListForm.h"

#include <QString>
#include <vector>

class QStatusBar;
class TDataSource;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

struct GroupKind {
    QString formClass; // "TKKostenstellenGruppen"
    QString caption;   // "Kostenstellen Gruppen"
    QString satzart;   // "K"
    QString layout;    // "VA_Kostenstellen_Gruppen"
    bool identVariant = false;
};

// The five kinds in the order of the menu.
const std::vector<GroupKind>& groupKinds();
// The kind of a form class (compared without regard to case); nullptr for any other class.
const GroupKind* groupKindOf(const QString& formClass);
// A text as a quoted string of the design text (characters above 127 as #<code> of windows-1252).
QByteArray designString(const QString& text);

class TKGruppen : public TGridListForm {
    Q_OBJECT
public:
    explicit TKGruppen(QWidget* owner = nullptr);

    TsTable* TA_Gruppen = nullptr;
    TDataSource* DS_Gruppen = nullptr;
    grid::TsGrid* GR_Gruppen = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    const GroupKind& Kind() const;

protected:
    QByteArray builtInDesign() const override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
};

// The registered classes: each one only names its kind.
class TKKostenstellenGruppen : public TKGruppen {
    Q_OBJECT
public:
    using TKGruppen::TKGruppen;
};
class TKKostentraegerGruppen : public TKGruppen {
    Q_OBJECT
public:
    using TKGruppen::TKGruppen;
};
class TKKostenartenGruppen : public TKGruppen {
    Q_OBJECT
public:
    using TKGruppen::TKGruppen;
};
class TKIdentnummernGruppen : public TKGruppen {
    Q_OBJECT
public:
    using TKGruppen::TKGruppen;
};
class TKLeistungsartenGruppen : public TKGruppen {
    Q_OBJECT
public:
    using TKGruppen::TKGruppen;
};

// Registers the five group forms and their built-in design.
void registerGruppenForms();

} // namespace vamo::masterdata
