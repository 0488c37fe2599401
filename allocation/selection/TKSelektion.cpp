/*
 * A modal dialog edits a reference selection as rows of a memory table with the string fields
 * Auswahl, Bezeichnung, von and bis. FormInit defines that table and LoadSelection fills it from
 * SelectionText, asking the server either for the members of the selection or for its comma items,
 * then sets the radio buttons; ApplyMode shows the columns of the chosen mode. Grid keys and the
 * edit button run Lookup through the grid-button command. On SAVE and on closing with result 1 the
 * rows go through buildSelection; a build error keeps the dialog open, otherwise the text becomes
 * ReturnValue. While loading_ is set, no descriptions are looked up.
 */
#include "allocation/selection/TKSelektion.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/ValueTexts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QToolButton>

// Outside any namespace, as the resource initialiser requires.
static void initSelectionDesigns() { Q_INIT_RESOURCE(allocation_selection_designs); }

namespace vamo::allocation {

namespace {

// Members of a selection, decided by the server; the columns are the number as text and its description.
QString membersSql(QChar kind)
{
    // The kind must already be upper case, as FormInit makes it; LoadSelection binds the selection
    // text to :Filter, and an unknown kind gives an empty statement.
    switch (kind.unicode()) {
    case 'K':
        // A cost centre lies in the selection when its number does (as BRQ_VAMO_KTNR_INREF decides for an
        // account "K" + number): one query for all of them.
        return QStringLiteral("select k.kstnr as nr, k.bezeich1 as bez from kst k where "
                              "(select c.rok from brq_vamo_koartnr_inref(k.kstnr, :Filter, 'J') c) = 1 order by k.kstnr");
    case 'T':
        return QStringLiteral("select trim(k.ktrnr) as nr, k.bezeich1 as bez from ktr k where "
                              "(select c.rok from brq_vamo_ktnr_inref('T' || trim(k.ktrnr), '', 'J', :Filter, 'J') c) "
                              "= 1 order by k.ktrnr");
    case 'A':
        return QStringLiteral("select k.koartnr as nr, k.bezeich1 as bez from koart k where "
                              "(select c.rok from brq_vamo_koartnr_inref(k.koartnr, :Filter, 'J') c) = 1 "
                              "order by k.koartnr");
    case 'L':
        return QStringLiteral("select k.leistnr as nr, k.bezeich as bez from k_leistung k where "
                              "(select c.rok from brq_vamo_koartnr_inref(k.leistnr, :Filter, 'J') c) = 1 "
                              "order by k.leistnr");
    default:
        return {};
    }
}

// A number of the kind as the list shows it: cost types with "." as decimal separator, activity types as
// integers, account numbers as their text.
QString numberText(QChar kind, const QVariant& value)
{
    // A null value gives an empty text for A, K and L; K and L are rounded, so a value of 4711.6
    // shows as "4712".
    if (kind == QLatin1Char('A'))
        return value.isNull() ? QString() : ktools::FloatToSqlText(value.toDouble());
    if (kind == QLatin1Char('L') || kind == QLatin1Char('K'))
        return value.isNull() ? QString() : QString::number(qRound64(value.toDouble()));
    return value.toString().trimmed();
}

// The number of the kind that stands for the end of the list in single mode.
QString singleUpper(QChar kind)
{
    // LoadSelection uses this as the bis of each member row, so the rows also carry a range when
    // the mode is switched; every kind other than K, T and A, L included, gives "0".
    switch (kind.unicode()) {
    case 'K':
        return QStringLiteral("999999999999");
    case 'T':
        return QStringLiteral("zzzzzzzzzzzz");
    case 'A':
        return QStringLiteral("9999.99");
    default:
        return QStringLiteral("0");
    }
}

// Normalises one bound of a range item: cost types through costTypeText, which may throw
// EConvertError, activity types through sStrToInt, and a blank bound stays empty.
QString rangeText(QChar kind, const QString& text)
{
    if (kind == QLatin1Char('A'))
        return costTypeText(text);
    if (kind == QLatin1Char('L'))
        return text.trimmed().isEmpty() ? QString() : QString::number(sStrToInt(text.trimmed()));
    return text.trimmed();
}

QString listFieldText(TDataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)).AsString(); }

} // namespace

// The lines Lookup sends to the grid-button command name the returned field and the dialog of the
// kind; Lookup appends the position, and any other kind gives no lines.
QStringList selectionLookupLines(QChar kind)
{
    switch (selectionKind(kind).unicode()) {
    case 'K':
        return {QStringLiteral("Return=kstnr=kstnr"), QStringLiteral("Dialog=Kst")};
    case 'T':
        return {QStringLiteral("Return=ktrnr=ktrnr"), QStringLiteral("Dialog=Ktr")};
    case 'A':
        return {QStringLiteral("Return=koartnr=koartnr"), QStringLiteral("Dialog=Koart")};
    case 'L':
        return {QStringLiteral("Return=leistnr=leistnr"), QStringLiteral("Dialog=leistung")};
    default:
        return {};
    }
}

TKSelektion::TKSelektion(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKSelektion::~TKSelektion() = default;

// Binds the design's components to the members by object name; FormCreate and every later method
// use these pointers.
void TKSelektion::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(RB_Alle, QStringLiteral("RB_Alle"))
        .bind(RB_Einzel, QStringLiteral("RB_Einzel"))
        .bind(RB_Bereich, QStringLiteral("RB_Bereich"))
        .bind(SB_Loeschen, QStringLiteral("SB_Loeschen"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(TA_Auswahl, QStringLiteral("TA_Auswahl"))
        .bind(DS_Auswahl, QStringLiteral("DS_Auswahl"));
}

// toggled fires for the button switched off as well as the one switched on, so only the one turned
// on runs ApplyMode, once per switch.
void TKSelektion::FormCreate()
{
    for (QRadioButton* rb : {RB_Alle, RB_Einzel, RB_Bereich})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                controls::runGuarded([this] { ApplyMode(); });
        });
    connect(SB_Loeschen, &QToolButton::clicked, this, [this] { controls::runGuarded([this] { ClearList(); }); });
    GR_Auswahl->installEventFilter(this);
    GR_Auswahl->OnEditButtonClick = [this](grid::TsGrid&, const grid::TColumnEh&) {
        controls::runGuarded([this] { Lookup(); });
    };
    TA_Auswahl->BeforePost = [this](TDataSet&) { fillDescription(); };
    // OK with a row the selection cannot be built of (a cost type that is no number) is refused, and the editor
    // stays open with the row to be corrected.
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        // runGuarded gives false when BuildSelection throws, and that false refuses the SAVE;
        // every other button leaves ok as it was.
        if (sender && sender->objectName().compare(QLatin1String("SAVE"), Qt::CaseInsensitive) == 0)
            ok = controls::runGuarded([this] { (void)BuildSelection(); });
    };
}

// The table is closed and rebuilt with four string fields of lengths 20, 60, 20 and 20, dropping
// any rows of an earlier call, and opened only when CreateTable has not already done so.
void TKSelektion::defineFields()
{
    TA_Auswahl->Close();
    TFieldDefs& defs = TA_Auswahl->FieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("Auswahl"), ftString, 20);
    defs.Add(QStringLiteral("Bezeichnung"), ftString, 60);
    defs.Add(QStringLiteral("von"), ftString, 20);
    defs.Add(QStringLiteral("bis"), ftString, 20);
    TA_Auswahl->CreateTable();
    if (!TA_Auswahl->Active())
        TA_Auswahl->Open();
}

// ReturnValue is cleared so an earlier result never survives, and AccountKind is upper-cased so
// the switches on 'K', 'T', 'A' and 'L' also match a lower-case kind; errors of the table setup or
// the queries are caught by runGuarded instead of leaving FormInit.
void TKSelektion::FormInit()
{
    TsForm::FormInit();
    ReturnValue.clear();
    AccountKind = AccountKind.toUpper();
    RB_Alle->setText(allCaption(AccountKind));
    controls::runGuarded([this] {
        defineFields();
        LoadSelection();
    });
}

// Post fires BeforePost and so fillDescription, which LoadSelection skips through loading_ because
// the rows already carry their description.
void TKSelektion::appendRow(const SelectionRow& row)
{
    TA_Auswahl->Append();
    TA_Auswahl->FieldByName(QStringLiteral("Auswahl")).SetAsString(row.auswahl);
    TA_Auswahl->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(row.bezeichnung);
    TA_Auswahl->FieldByName(QStringLiteral("von")).SetAsString(row.von);
    TA_Auswahl->FieldByName(QStringLiteral("bis")).SetAsString(row.bis);
    TA_Auswahl->Post();
}

// The query table of the data module is reused for each statement and closed after it; an empty or
// blank selection gives no rows.
void TKSelektion::LoadSelection()
{
    const QChar kind = AccountKind;
    const QString selection = SelectionText;
    std::vector<SelectionRow> rows;
    TsTable& q = datamodule::DM_Vamo().TA_SQL;
    const auto run = [&q](const QString& sql, const QString& filter, const std::function<void(TsTable&)>& each) {
        if (q.Active())
            q.Close();
        q.SetSQL(sql);
        if (TParam* p = q.Params().FindParam(QStringLiteral("Filter")))
            p->Value = filter;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            each(q);
        q.Close();
    };
    const bool all = !selection.isEmpty() && selection == allSelection(kind);
    // A text without a dash, or the exact all value, is asked from the server for its members,
    // which become single rows; any other non-blank text is split into its comma items by the
    // server.
    if (!selection.trimmed().isEmpty() && (all || !selection.contains(QLatin1Char('-')))) {
        std::vector<std::pair<QString, QString>> found;
        run(membersSql(kind), selection, [&](TsTable& t) {
            found.emplace_back(numberText(kind, t.Fields(0)->Value()), t.Fields(1)->AsString().trimmed());
        });
        if (all) {
            // "All" stays the kind's whole range, shown with its first member: one row, whatever the members.
            QString von, bis;
            splitRangeItem(allSelection(kind), von, bis);
            // For K, "1" is padded to twelve characters, "1" followed by eleven blanks; for T the
            // lower bound becomes twelve blanks instead of one.
            if (kind == QLatin1Char('K'))
                von = von.leftJustified(12);
            else if (kind == QLatin1Char('T'))
                von = QString(12, QLatin1Char(' '));
            // With no member found, the row still carries the kind's whole range, with an empty
            // Auswahl and Bezeichnung.
            const auto first = found.empty() ? std::pair<QString, QString>() : found.front();
            rows.push_back({first.first, first.second, von, bis});
        } else {
            for (const auto& [nr, bez] : found)
                rows.push_back({nr, bez, nr, singleUpper(kind)});
        }
    } else if (!selection.trimmed().isEmpty()) {
        // Each item becomes one row whose Auswahl is its normalised lower bound and whose
        // Bezeichnung is one blank; a kind A item that is no number throws from rangeItem out of
        // LoadSelection.
        run(QStringLiteral("select rvalue from brq_vamo_komma_value(:Filter)"), selection, [&](TsTable& t) {
            QString von, bis;
            splitRangeItem(t.Fields(0)->AsString(), von, bis);
            von = rangeText(kind, von);
            bis = rangeText(kind, bis);
            rows.push_back({von, QStringLiteral(" "), von, bis});
        });
    }
    // The catch restores loading_ and the grid updates before rethrowing, so a failed append does
    // not leave descriptions switched off or the grid frozen.
    loading_ = true;
    TA_Auswahl->DisableControls();
    try {
        TA_Auswahl->EmptyTable();
        for (const SelectionRow& r : rows)
            appendRow(r);
        TA_Auswahl->First();
    } catch (...) {
        TA_Auswahl->EnableControls();
        loading_ = false;
        throw;
    }
    TA_Auswahl->EnableControls();
    loading_ = false;
    // A checked RB_Alle stays; otherwise any dash, the all value's included, selects range mode,
    // as "1-999999999999" does for K.
    if (!RB_Alle->isChecked()) {
        if (selection.contains(QLatin1Char('-')))
            RB_Bereich->setChecked(true);
        else
            RB_Einzel->setChecked(true);
    }
    // Called directly because setChecked on a button that is already checked emits no toggled
    // signal.
    ApplyMode();
}

// With neither RB_Alle nor RB_Bereich checked, the mode is Single.
SelectionMode TKSelektion::Mode() const
{
    if (RB_Alle->isChecked())
        return SelectionMode::All;
    return RB_Bereich->isChecked() ? SelectionMode::Range : SelectionMode::Single;
}

// In mode All the grid is only disabled and the columns keep their visibility; otherwise Auswahl
// and Bezeichnung show for Single and von and bis for Range, matched by trimmed, lower-cased field
// name.
void TKSelektion::ApplyMode()
{
    const SelectionMode mode = Mode();
    GR_Auswahl->setEnabled(mode != SelectionMode::All);
    if (mode == SelectionMode::All)
        return;
    const bool single = mode == SelectionMode::Single;
    for (grid::TColumnEh& c : GR_Auswahl->Columns()) {
        const QString f = c.FieldName.trimmed().toLower();
        if (f == QLatin1String("auswahl") || f == QLatin1String("bezeichnung"))
            c.Visible = single;
        else if (f == QLatin1String("von") || f == QLatin1String("bis"))
            c.Visible = !single;
    }
    GR_Auswahl->ColumnsChanged();
}

// A blank number gives an empty description without asking the database; the account kind is
// passed as a one-character text.
QString TKSelektion::description(const QString& number) const
{
    if (number.trimmed().isEmpty())
        return {};
    return ktools::LookupBezeich1(*datamodule::DM_Vamo().TA_SQL.GetDatabase(), QString(AccountKind), number.trimmed());
}

// Only an empty Bezeichnung next to a filled Auswahl is looked up, so a description already typed
// or set by Lookup stays.
void TKSelektion::fillDescription()
{
    if (loading_)
        return;
    TField& bez = TA_Auswahl->FieldByName(QStringLiteral("Bezeichnung"));
    const QString nr = listFieldText(*TA_Auswahl, "Auswahl").trimmed();
    if (!nr.isEmpty() && bez.AsString().trimmed().isEmpty())
        bez.SetAsString(description(nr));
}

// True only for an inserted row whose Auswahl, von and bis are all blank; AddRow and Lookup use it
// so that no second empty row is appended.
bool TKSelektion::blankNewRow()
{
    if (TA_Auswahl->State() != dsInsert)
        return false;
    for (const char* name : {"Auswahl", "von", "bis"})
        if (!listFieldText(*TA_Auswahl, name).trimmed().isEmpty())
            return false;
    return true;
}

// CheckBrowseMode ends the editing of the current row before the new one is appended.
void TKSelektion::AddRow()
{
    if (Mode() == SelectionMode::All || !TA_Auswahl->Active() || blankNewRow())
        return;
    TA_Auswahl->CheckBrowseMode();
    TA_Auswahl->Append();
}

// The value goes into the selected column, or into Auswahl (Single) or von (Range) when the column
// is Bezeichnung or none is selected.
void TKSelektion::Lookup(bool newRow)
{
    if (Mode() == SelectionMode::All || !TA_Auswahl->Active())
        return;
    const grid::TColumnEh* column = GR_Auswahl->SelectedColumn();
    QString fieldName = column ? column->FieldName.trimmed() : QString();
    if (fieldName.compare(QLatin1String("Bezeichnung"), Qt::CaseInsensitive) == 0 || fieldName.isEmpty())
        fieldName = Mode() == SelectionMode::Single ? QStringLiteral("Auswahl") : QStringLiteral("von");
    QStringList lines = selectionLookupLines(AccountKind);
    // The bottom-left corner of the grid, in screen coordinates, is passed as Left and Top.
    const QPoint corner = GR_Auswahl->mapToGlobal(QPoint(0, GR_Auswahl->height()));
    lines << QStringLiteral("Left=%1").arg(corner.x()) << QStringLiteral("Top=%1").arg(corner.y());
    const QString answer = BasisDefs().ExecuteCommand(this, GR_Auswahl, nullptr, 0, QStringLiteral("zqGridBtn.dll"),
                                                      1, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QString value = ktools::GridButtonAnswerValue(answer).trimmed();
    // An empty answer, such as a lookup left without a choice, changes nothing.
    if (value.isEmpty())
        return;
    if (AccountKind == QLatin1Char('A'))
        value = costTypeText(value);
    // A new row is appended for Insert unless an empty inserted row is already there, and for an
    // empty table; a browsed row is put into edit, and an inserted or edited row is written as it
    // is.
    if (newRow && !blankNewRow()) {
        TA_Auswahl->CheckBrowseMode();
        TA_Auswahl->Append();
    } else if (TA_Auswahl->IsEmpty() && TA_Auswahl->State() != dsInsert)
        TA_Auswahl->Append();
    else if (TA_Auswahl->State() != dsEdit && TA_Auswahl->State() != dsInsert)
        TA_Auswahl->Edit();
    TA_Auswahl->FieldByName(fieldName).SetAsString(value);
    // Setting Bezeichnung here keeps fillDescription from looking it up again when Post fires
    // BeforePost, unless the description found was empty.
    if (fieldName.compare(QLatin1String("Auswahl"), Qt::CaseInsensitive) == 0)
        TA_Auswahl->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(description(value));
    TA_Auswahl->Post();
}

// A pending insert or edit is cancelled first, so the emptied table has no row left in editing.
void TKSelektion::ClearList()
{
    if (TA_Auswahl->Active()) {
        if (TA_Auswahl->State() == dsEdit || TA_Auswahl->State() == dsInsert)
            TA_Auswahl->Cancel();
        TA_Auswahl->EmptyTable();
    }
}

// A pending edit is posted first so a value still being typed is counted; the cursor row is
// restored afterwards, and controls are disabled so the grid does not follow the scan.
std::vector<SelectionRow> TKSelektion::Rows()
{
    std::vector<SelectionRow> rows;
    if (!TA_Auswahl->Active())
        return rows;
    if (TA_Auswahl->State() == dsEdit || TA_Auswahl->State() == dsInsert)
        TA_Auswahl->Post();
    const int current = TA_Auswahl->RecNo();
    TA_Auswahl->DisableControls();
    for (TA_Auswahl->First(); !TA_Auswahl->Eof(); TA_Auswahl->Next())
        rows.push_back({listFieldText(*TA_Auswahl, "Auswahl"), listFieldText(*TA_Auswahl, "Bezeichnung"),
                        listFieldText(*TA_Auswahl, "von"), listFieldText(*TA_Auswahl, "bis")});
    if (current > 0)
        TA_Auswahl->SetRecNo(current);
    TA_Auswahl->EnableControls();
    return rows;
}

BuiltSelection TKSelektion::BuildSelection() { return buildSelection(AccountKind, Mode(), Rows()); }

// Insert, F2 and F4 are taken with any modifiers; Down is taken only without modifiers, and every
// other key goes on to TsForm.
bool TKSelektion::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == GR_Auswahl && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        const bool plain = (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
        // Insert looks up into a new row; F2 and F4 into the current one.
        if (key == Qt::Key_Insert || key == Qt::Key_F2 || key == Qt::Key_F4) {
            controls::runGuarded([this, key] { Lookup(key == Qt::Key_Insert); });
            return true;
        }
        // Down on the last row adds a row.
        if (key == Qt::Key_Down && plain && TA_Auswahl->Active() &&
            (TA_Auswahl->IsEmpty() || TA_Auswahl->State() == dsInsert ||
             TA_Auswahl->RecNo() == TA_Auswahl->RecordCount())) {
            controls::runGuarded([this] { AddRow(); });
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

// ReturnValue stays empty for any close other than result 1. A text that was cut is still returned
// after the message, which shows the limit and the cut text.
void TKSelektion::closeEvent(QCloseEvent* e)
{
    ReturnValue.clear();
    if (ModalResult() == 1) {
        BuiltSelection built;
        // A selection that cannot be built (a cost type that is no number) is never returned: the close is refused.
        if (!controls::runGuarded([&] { built = BuildSelection(); })) {
            e->ignore();
            return;
        }
        if (built.cut)
            sMessageDlg(QStringLiteral("!O"), windowTitle(),
                        QStringLiteral("Die Selektion ist länger als %s Zeichen und wurde nach dem letzten "
                                       "vollständigen Eintrag gekürzt:\n%s"),
                        QString(), {QString::number(kSelectionMaxLength), built.text});
        ReturnValue = built.text;
    }
    // Any close that goes on discards a pending row edit and closes the table, which FormInit
    // rebuilds on the next opening.
    if (TA_Auswahl->Active()) {
        if (TA_Auswahl->State() == dsEdit || TA_Auswahl->State() == dsInsert)
            TA_Auswahl->Cancel();
        TA_Auswahl->Close();
    }
    TsForm::closeEvent(e);
}

// The static initialiser runs the resource setup once per process, however often EditSelection
// calls this before creating the form.
void registerSelectionForm()
{
    static const bool done = [] {
        initSelectionDesigns();
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
