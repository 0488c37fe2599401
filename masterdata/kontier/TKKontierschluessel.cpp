/*
 * Shows the allocation definitions of kind "V" as a tree and lets the user edit, delete and print
 * them. LoadTree fills the in-memory TA_Verteil from a stored procedure over the fiscal year's
 * months. EditDefinition hands the current row's key to the TFVerteilung command. DeleteDefinition
 * removes a definition only after its key parses, the delete right holds, no assignment row uses
 * it and the user agrees. Editing and deleting both reload the tree, and clicking a header sorts
 * the tree by that column.
 */
#include "masterdata/kontier/TKKontierschluessel.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/kontier/DefinitionUse.h"
#include "masterdata/pattern/QueryLoad.h"
#include "masterdata/pattern/TMasterForm.h"
#include "shell/datamodule/TDM_Vamo.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>

// Outside any namespace, as the resource initialiser requires.
static void initKontierDesigns() { Q_INIT_RESOURCE(kontier_designs); }

namespace vamo::masterdata {

namespace {

// The aliases give the fields OWNER, PARENT, FUNKTION and KEYVAL that the tree and the handlers
// read. LoadTree binds KZ, von, bis and BedienerNr.
const QString kTreeSql = QStringLiteral(
    " select rowner as owner, rparent as parent,  rkzberech as kzberech, rfunktion as funktion, rnr as nr,  "
    "rbezeichner as bezeichner,rist as wist, rplan as wplan,  rkeyval as keyval, rkalknr as kalknr  from  "
    "brq_vamo_load_verteil (:KZ, :von, :bis, \"1\", :BedienerNr)");

QString text(const TDataSet& ds, const char* name)
{
    // A missing column reads as an empty text rather than failing.
    const TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// A null, closed or empty table all count as having no current row.
bool hasRow(const TMemTable* t) { return t && t->Active() && !t->IsEmpty(); }

} // namespace

TKKontierschluessel::TKKontierschluessel(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
    // F1 in the form opens this topic of the help.
    setProperty("HelpKeyword", QStringLiteral("Kontierschlüssel"));
}

TKKontierschluessel::~TKKontierschluessel() = default;

void TKKontierschluessel::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Verteil, QStringLiteral("TA_Verteil"))
        .bind(DS_Verteil, QStringLiteral("DS_Verteil"))
        .bind(GR_Verteilung, QStringLiteral("GR_Verteilung"))
        .bind(NV_Verteil, QStringLiteral("NV_Verteil"));
}

void TKKontierschluessel::FormCreate()
{
    TA_Verteil->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    GR_Verteilung->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Verteilung->installEventFilter(this);
    // A double-click here and Enter in eventFilter both open the current definition.
    GR_Verteilung->OnDblClick = [this](grid::TsGrid&) { controls::runGuarded([this] { EditDefinition(); }); };
    connect(GR_Verteilung->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { controls::runGuarded([this, column] { sortByColumn(column); }); });
    NV_Verteil->OnButtonClick = [this](QObject* sender, bool& ok) {
        // Buttons are told apart by their object name in upper case. INSERT and DELETE take over
        // the button by clearing ok, and every other button leaves ok as it came.
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            EditDefinition();
        } else if (word == QLatin1String("DELETE")) {
            ok = false;
            DeleteDefinition();
        }
    };
    NV_Verteil->OnReportClick = [this](QObject* item) {
        auto* action = qobject_cast<QAction*>(item);
        // A sender that is not a QAction reports with an empty caption.
        Report(action ? action->text() : QString());
    };
}

void TKKontierschluessel::FormInit()
{
    TsForm::FormInit();
    LoadTree();
}

void TKKontierschluessel::LoadTree()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    // The months span the current fiscal year, and BEDNAME gives the operator passed as
    // BedienerNr.
    const int from = dm.FiscalYearStartMonat();
    const int to = dm.FiscalYearEndMonat();
    const QString operatorName = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
    withWaitCursor([&] {
        loadQueryInto(dm.TA_SQL, *TA_Verteil, kTreeSql, [&](TsTable& q) {
            q.ParamByName(QStringLiteral("KZ")).Value = QStringLiteral("V");
            q.ParamByName(QStringLiteral("von")).Value = from;
            q.ParamByName(QStringLiteral("bis")).Value = to;
            q.ParamByName(QStringLiteral("BedienerNr")).Value = operatorName;
        });
    });
}

void TKKontierschluessel::EditDefinition()
{
    // Without a current row, the command gets an empty key. The tree reloads after the command
    // returns in either case.
    const QString keyval = hasRow(TA_Verteil) ? text(*TA_Verteil, "KEYVAL") : QString();
    BasisDefs().ExecuteCommand(this, this, TA_Verteil, 0, QStringLiteral("TFVerteilung"), 1, keyval);
    LoadTree();
}

QString TKKontierschluessel::DefinitionCaption() const
{
    if (!hasRow(TA_Verteil))
        return {};
    const QString keyval = text(*TA_Verteil, "KEYVAL");
    // The position is kept, controls are disabled, and the guard restores both even when a read
    // throws, so the grid stays on the row the user chose.
    const int current = TA_Verteil->RecNo();
    // If no row with an empty parent carries the key, the current row's FUNKTION is used as the
    // caption.
    QString caption = text(*TA_Verteil, "FUNKTION");
    TA_Verteil->DisableControls();
    auto restore = qScopeGuard([&] {
        TA_Verteil->SetRecNo(current);
        TA_Verteil->EnableControls();
    });
    // The definition's own row: no parent and the same key, wherever a sort has put it.
    for (TA_Verteil->First(); !TA_Verteil->Eof(); TA_Verteil->Next())
        if (text(*TA_Verteil, "KEYVAL") == keyval && text(*TA_Verteil, "PARENT").trimmed().isEmpty()) {
            caption = text(*TA_Verteil, "FUNKTION");
            break;
        }
    return caption;
}

void TKKontierschluessel::DeleteDefinition()
{
    // The tree is read again whatever happens.
    auto reload = qScopeGuard([this] { controls::runGuarded([this] { LoadTree(); }); });
    if (!hasRow(TA_Verteil))
        return;
    // Only a key of the expected form names a definition; anything else deletes nothing.
    const std::optional<int> number = definitionNumberOf(text(*TA_Verteil, "KEYVAL"));
    if (!number)
        return;
    TsTable& query = datamodule::DM_Vamo().TA_SQL;
    TsDatabase& db = *query.GetDatabase();
    // Asked before anything is said about the definition, and again before it goes.
    table::requireFormWrite(this, data::WriteKind::Delete, db);
    // The caption is read before the query is closed and reused, and it names the definition in
    // both messages.
    const QString caption = DefinitionCaption();
    // TA_SQL is shared with the tree load, so an open result is closed before the count runs on
    // it.
    if (query.Active())
        query.Close();
    // One or more assignment rows of kind "V" with this number stop the delete with a message.
    if (assignmentRowsUsing(query, QStringLiteral("V"), *number) > 0) {
        sMessageDlg(QStringLiteral("!O"), windowTitle(),
                    QStringLiteral("Die Verteilung \"%s\" wird in der Leistungsverrechnung verwendet und kann nicht "
                                   "gelöscht werden."),
                    QStringLiteral("kontier_106"), {caption});
        return;
    }
    if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Wollen Sie die Verteilung \"%s\" wirklich löschen?"),
                    QStringLiteral("kontier_105"), {caption})
        != mrYes)
        return;
    // The delete goes through execFormWrite with the number bound, limited to kind 'V' as the
    // count was.
    table::execFormWrite(this, data::WriteKind::Delete, db,
                         QStringLiteral("delete from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = :NR"),
                         {{QStringLiteral("NR"), *number}});
}

void TKKontierschluessel::Report(const QString& menuCaption)
{
    QString caption = menuCaption;
    // The ampersand of a menu accelerator is removed: "&Liste" gives "Reportname=KListe*.fr4".
    caption.remove(QLatin1Char('&'));
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1,
                               QStringLiteral("Reportname=K") + caption + QStringLiteral("*.fr4"));
}

void TKKontierschluessel::sortByColumn(int viewColumn)
{
    const grid::TColumnEh* column = GR_Verteilung->ShownColumn(viewColumn);
    // The order stays as it is when the view column has no shown column, the table is closed, or
    // the table lacks the field name.
    if (!column || !TA_Verteil->Active() || !TA_Verteil->FindField(column->FieldName.trimmed()))
        return;
    // The name is taken from the field the table found, and the same name both sorts the table and
    // marks the column ascending.
    const QString field = TA_Verteil->FindField(column->FieldName.trimmed())->FieldName();
    TA_Verteil->SortOn(field);
    grid::markSortedAscending(GR_Verteilung->Columns(), field);
    GR_Verteilung->ColumnsChanged();
}

bool TKKontierschluessel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == GR_Verteilung && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return and Enter open the definition, and the key press is consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            controls::runGuarded([this] { EditDefinition(); });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

void registerKontierschluesselForm()
{
    // Runs once per process. The design resource is initialised before the class is registered.
    static const bool done = [] {
        initKontierDesigns();
        forms::registerFormClass(QStringLiteral("TKKontierschluessel"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKontierschluessel>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
