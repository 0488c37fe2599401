/*
 * Shows cost centres and cost objects as one read-only tree. LoadTree runs the server's tree
 * procedure for both halves and, when no filter is set, adds the accounts the tree did not reach.
 * It turns the rows into node and parent numbers and fills the in-memory tree table. The name
 * columns are looked up by key as rows are painted and cached until the next load. Leaving the
 * filter line applies its words as a where clause and reloads. The printer menu runs the reporter
 * with the selected account's key and names in report variables, which are cleared afterwards.
 */
#include "masterdata/struktur/TKKstStruktur.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/Component.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "framework/table/WordFilter.h"
#include "masterdata/pattern/ReportVars.h"
#include "masterdata/pattern/TMasterForm.h"
#include "masterdata/struktur/StructureRead.h"
#include "masterdata/struktur/StructureRows.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QShortcut>

// Outside any namespace, as the resource initialiser requires.
static void initStrukturDesigns() { Q_INIT_RESOURCE(struktur_designs); }

namespace vamo::masterdata {

namespace {

// Levels are offset by 1000 here and by 2000 for cost objects, so that LoadTree can tell the
// halves apart and strip the offset again.
const char* const kCentreTree = "select a.RKTNR as ktnr, 1000+a.REBENE as ebene,1000+a.REBENE-1 as ueberebene\n"
                                "from BRQ_VAMO_KT_TREE(\"K0\",0,0) a";
const char* const kObjectTree = "select a.RKTNR as ktnr, 2000+a.REBENE as ebene,2000+a.REBENE-1 as ueberebene\n"
                                "from BRQ_VAMO_KT_TREE(\"T\",0,0) a";

// Reapplies the filter when the filter line loses focus; returning false still lets the edit
// handle the event itself.
class FilterLine : public QObject {
public:
    explicit FilterLine(TKKstStruktur* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            controls::runGuarded([this] { form_->ApplyFilter(); });
        return false;
    }

private:
    TKKstStruktur* form_;
};

} // namespace

TKKstStruktur::TKKstStruktur(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKKstStruktur::~TKKstStruktur()
{
    // Clears the report variables Report sets, so none stays set after the form is gone.
    clearReportVars(BasisDefs().List(QStringLiteral("ReportVar")),
                    {QStringLiteral("ktnr"), QStringLiteral("Bezeich1"), QStringLiteral("Bezeich2")});
}

void TKKstStruktur::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Kst, QStringLiteral("TA_Kst"))
        .bind(DS_Kst, QStringLiteral("DS_Kst"))
        .bind(TA_Struktur, QStringLiteral("TA_Struktur"))
        .bind(DS_Struktur, QStringLiteral("DS_Struktur"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PAN_Filter, QStringLiteral("PAN_Filter"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"));
}

void TKKstStruktur::FormCreate()
{
    // Read-only, no locking, the whole tree fetched on open.
    TA_Kst->Locking = false;
    TA_Kst->WriteOption = false;
    TA_Kst->InsertOption = false;
    TA_Kst->FetchMaxRecords = 70;
    TA_Kst->SetBufferchunks(70);

    // The key, its level and the level above, the node numbers that link rows into the tree, and
    // three name columns that are filled only on display.
    TFieldDefs& defs = TA_Struktur->FieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("KTNR"), ftString, 13);
    defs.Add(QStringLiteral("EBENE"), ftInteger);
    defs.Add(QStringLiteral("UEBEREBENE"), ftInteger);
    defs.Add(QStringLiteral("NODE"), ftInteger);
    defs.Add(QStringLiteral("PARENT"), ftInteger);
    defs.Add(QStringLiteral("BEZEICH1"), ftString, 30);
    defs.Add(QStringLiteral("BEZEICH2"), ftString, 30);
    defs.Add(QStringLiteral("ABTEILUNG"), ftString, 30);
    // First-level rows get a null PARENT, since LoadTree turns structureRows' parent 0 into a
    // null.
    TA_Struktur->SetTreeFields(QStringLiteral("NODE"), QStringLiteral("PARENT"));

    pNavBar1->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        Report(action ? action->text() : QString());
    };
    // The filter object is a child of the form and is deleted with it.
    ED_Filter->installEventFilter(new FilterLine(this));
    // Ctrl+S saves an edited row (the tree being read-only, it never has one).
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        // A closed table counts as inactive, so the shortcut does nothing before the tree is open.
        const TDataSetState st = TA_Kst->Active() ? TA_Kst->State() : dsInactive;
        if ((st == dsEdit || st == dsInsert) && pNavBar1->Button(QStringLiteral("SAVE")))
            controls::runGuarded([this] { pNavBar1->Click(QStringLiteral("SAVE")); });
    });
}

void TKKstStruktur::FormInit()
{
    TsForm::FormInit();
    LoadTree();
}

QStringList TKKstStruktur::AccountNames(const QString& ktnr)
{
    if (const auto it = names_.constFind(ktnr); it != names_.constEnd())
        return *it;
    // Unknown accounts get three empty names, which are cached too, so the same key is not queried
    // twice in one load.
    QStringList names{QString(), QString(), QString()};
    // A key is a letter followed by the master key; a lone letter or an empty key has nothing to
    // look up.
    if (ktnr.size() > 1) {
        ++nameReads_;
        const QString nr = ktnr.mid(1);
        // By the master table's key: a cost centre's number, a cost object's text unchanged.
        QVariantList row;
        if (ktnr.startsWith(QLatin1Char('K'))) {
            bool ok = false;
            const double kstnr = nr.toDouble(&ok);
            // A rest that is not a number, as in K12x, runs no query and keeps the names empty.
            if (ok)
                row = TA_Kst->ExecSql(QStringLiteral("Select bezeich1, bezeich2, abteilung from kst where kstnr = :kstnr"),
                                      QStringLiteral("kstnr"), QVariant(QVariantList{kstnr}))
                          .toList();
        } else {
            row = TA_Kst->ExecSql(QStringLiteral("Select bezeich1, bezeich2 from ktr where ktrnr = :ktrnr"),
                                  QStringLiteral("ktrnr"), QVariant(QVariantList{nr}))
                      .toList();
        }
        // The result is read from index 1 on, at most three entries; a cost object's query names
        // two columns, so its department stays empty.
        for (int i = 1; i < row.size() && i <= 3; ++i)
            names[i - 1] = row.at(i).toString();
    }
    names_.insert(ktnr, names);
    return names;
}

void TKKstStruktur::LoadTree()
{
    // Emptied so that names are read afresh after each reload.
    names_.clear();
    const QString where = filterWhere_.isEmpty() ? QString() : QStringLiteral("\nwhere ") + filterWhere_;
    // Both halves in the server's order: no UNION, which would sort the rows by key.
    TA_Kst->Close();
    TA_Kst->SetSQL(QLatin1String(kCentreTree) + where + QStringLiteral("\nunion all ") + QLatin1String(kObjectTree) + where);
    // Names and patterns are parallel lists from the filter, bound pairwise.
    for (qsizetype i = 0; i < filterNames_.size(); ++i)
        TA_Kst->ParamByName(filterNames_[i]).Value = filterPatterns_[i];
    TA_Kst->Open();
    std::vector<TreeAccount> centres, objects;
    for (TA_Kst->First(); !TA_Kst->Eof(); TA_Kst->Next()) {
        const int ebene = TA_Kst->FieldByName(QStringLiteral("EBENE")).AsInteger();
        // ebene % 1000 gives back the procedure's level: 1003 and 2003 both give 3, while ebene >=
        // 2000 sends the row to the cost objects.
        TreeAccount a{TA_Kst->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), ebene % 1000};
        (ebene >= 2000 ? objects : centres).push_back(a);
    }
    // Accounts the procedure does not reach from the roots (a missing superior, superiors in a cycle) show at
    // the first level; a filtered tree shows only what the filter lets through.
    AccountKeys unlisted;
    if (filterWhere_.isEmpty()) {
        TsDatabase& db = *TA_Kst->GetDatabase();
        // The counts and key reads run in one transaction, which is committed once they are done.
        TsTransaction tr(db);
        unlisted = unlistedAccountKeys(db, tr, centres, objects);
        tr.Commit();
    }
    const std::vector<StructureRow> rows = structureRows(centres, objects, unlisted.centres, unlisted.objects);
    // Controls are re-enabled on both paths; the catch enables them before it rethrows.
    TA_Struktur->DisableControls();
    try {
        TA_Struktur->Close();
        TA_Struktur->CreateTable();
        // The names are read when a row is painted (the grid reads a row's texts with the row current).
        const char* const nameFields[] = {"BEZEICH1", "BEZEICH2", "ABTEILUNG"};
        for (int i = 0; i < 3; ++i)
            if (TField* f = TA_Struktur->FindField(QLatin1String(nameFields[i])))
                f->OnGetText = [this, i](TField& sender, QString& text, bool) {
                    const TField* key = sender.DataSet() ? sender.DataSet()->FindField(QStringLiteral("KTNR")) : nullptr;
                    text = key ? AccountNames(key->AsString()).value(i) : QString();
                };
        if (!TA_Struktur->Active())
            TA_Struktur->Open();
        // Rows are appended with tree mode off and tree mode is turned back on afterwards.
        TA_Struktur->SetTreeMode(false);
        for (const StructureRow& r : rows)
            TA_Struktur->AppendRecord({r.ktnr, r.ebene, r.ueberebene, r.node, r.parent == 0 ? QVariant() : QVariant(r.parent)});
        TA_Struktur->SetTreeMode(true);
        // Expands every node that has children, so the tree opens fully expanded.
        for (TA_Struktur->First(); !TA_Struktur->Eof(); TA_Struktur->Next())
            if (TA_Struktur->TreeNodeHasChildren() && !TA_Struktur->TreeNodeExpanded())
                TA_Struktur->SetTreeNodeExpanded(true, true);
        // Leaves the first row current after filling.
        TA_Struktur->First();
    } catch (...) {
        TA_Struktur->EnableControls();
        throw;
    }
    TA_Struktur->EnableControls();
}

void TKKstStruktur::ApplyFilter()
{
    const QString text = ED_Filter->Text();
    // Leaving the line without a change causes no reload.
    if (text == appliedFilter_)
        return;
    appliedFilter_ = text;
    // The bare column of the procedure's rows, the server's own upper-casing.
    table::WordFilter f = table::buildWordFilter(text, {{QStringLiteral("a.RKTNR"), ftString}});
    filterWhere_ = f.where;
    // The filter is built with uppercase(, which is replaced here by the server's upper(.
    filterWhere_.replace(QStringLiteral("uppercase("), QStringLiteral("upper("));
    filterNames_ = f.names;
    filterPatterns_ = f.patterns;
    withWaitCursor([this] { LoadTree(); });
}

void TKKstStruktur::Report(const QString& menuCaption)
{
    const QString caption = QString(menuCaption).remove(QLatin1Char('&'));
    QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    // Without a row the key is empty, and AccountNames then returns three empty names without a
    // query.
    const QString ktnr = TA_Struktur->Active() && !TA_Struktur->IsEmpty()
                             ? TA_Struktur->FieldByName(QStringLiteral("KTNR")).AsString()
                             : QString();
    const QStringList names = AccountNames(ktnr);
    setReportVar(vars, QStringLiteral("ktnr"), ktnr);
    setReportVar(vars, QStringLiteral("Bezeich1"), names.value(0));
    setReportVar(vars, QStringLiteral("Bezeich2"), names.value(1));
    const auto clear = [] {
        clearReportVars(BasisDefs().List(QStringLiteral("ReportVar")),
                        {QStringLiteral("ktnr"), QStringLiteral("Bezeich1"), QStringLiteral("Bezeich2")});
    };
    // The variables are cleared whether the reporter returns or throws.
    try {
        BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                                   structureReportStart(caption));
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

void TKKstStruktur::closeEvent(QCloseEvent* e)
{
    bool mayClose = true;
    // A false answer from AskSaveChanges keeps the form open.
    if (TA_Kst && TA_Kst->Active())
        controls::runGuarded([this, &mayClose] { mayClose = AskSaveChanges(*TA_Kst); });
    if (!mayClose) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void registerKstStrukturForm()
{
    // The static local runs the registration once per process.
    static const bool done = [] {
        initStrukturDesigns();
        forms::registerFormClass(QStringLiteral("TKKstStruktur"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKstStruktur>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
