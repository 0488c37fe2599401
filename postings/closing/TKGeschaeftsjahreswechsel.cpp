/*
 * Lets the operator switch the client to another fiscal year or add the next one.
 * BRQ_VA_JAHRESTABELLE is loaded into the in-memory table TA_Jahre shown in GR_Jahr, and the start
 * key of each row is kept in starts_ with the closing month in closed_. YearRowsDelegate reads
 * starts_ and closed_ through RowHighlighted to colour the closed years. FormCreate has to define
 * the table's fields before FormInit fills it. OK does the switch under the run gate once the
 * sole-operator test passes, then reloads the client settings. The new-year button adds the year
 * after the highest one and reloads the list.
 */
#include "postings/closing/TKGeschaeftsjahreswechsel.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridEditors.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "postings/closing/FiscalYearChange.h"
#include "postings/closing/MainCaption.h"
#include "postings/closing/SoleOperator.h"
#include "postings/closing/YearDates.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/FiscalYear.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

// Kept outside the namespace because Q_INIT_RESOURCE must be used at global scope;
// registerFiscalYearChangeForm calls it so the built-in designs are in place before any form is
// registered.
static void initYearChangeDesigns() { Q_INIT_RESOURCE(closing_designs); }

namespace vamo::postings::closing {

namespace {

// Draws the rows of closed fiscal years in the highlight colour; everything else as the grid does.
class YearRowsDelegate : public grid::TsGridDelegate {
public:
    YearRowsDelegate(grid::TsGrid* grid, const TKGeschaeftsjahreswechsel* form) : TsGridDelegate(grid), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is copied so the colour applies to this cell only; setting both Text and
        // HighlightedText keeps a closed year coloured when it is selected, too.
        QStyleOptionViewItem opt = option;
        if (form_->RowHighlighted(index.row())) {
            const QColor colour = datamodule::ColorOf(datamodule::DM_Vamo().Colors().Highlight);
            opt.palette.setColor(QPalette::Text, colour);
            opt.palette.setColor(QPalette::HighlightedText, colour);
        }
        TsGridDelegate::paint(painter, opt, index);
    }

private:
    const TKGeschaeftsjahreswechsel* form_;
};

} // namespace

TKGeschaeftsjahreswechsel::TKGeschaeftsjahreswechsel(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

void TKGeschaeftsjahreswechsel::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("BT_OKClick"), [this](QObject*) { BT_OKClick(); });
    h.addNotify(QStringLiteral("SB_NeuesWJClick"), [this](QObject*) { SB_NeuesWJClick(); });
    // Cancel closes the form without writing anything.
    h.addNotify(QStringLiteral("BT_AbbruchClick"), [this](QObject*) { close(); });
}

void TKGeschaeftsjahreswechsel::bindFields(forms::ComponentBinder& b)
{
    b.bind(LA_1, QStringLiteral("LA_1"))
        .bind(LA_2, QStringLiteral("LA_2"))
        .bind(GR_Jahr, QStringLiteral("GR_Jahr"))
        .bind(TA_Jahre, QStringLiteral("TA_Jahre"))
        .bind(DS_Jahre, QStringLiteral("DS_Jahre"))
        .bind(BT_OK, QStringLiteral("BT_OK"))
        .bind(BT_Abbruch, QStringLiteral("BT_Abbruch"))
        .bind(SB_NeuesWJ, QStringLiteral("SB_NeuesWJ"));
}

void TKGeschaeftsjahreswechsel::FormCreate()
{
    // The fields are defined in this order because LoadYears appends every record as a value list
    // in the same order: jahr, vmon, zeitraum, vgjhr, bgjhr, bemerkung.
    TFieldDefs& defs = TA_Jahre->FieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("jahr"), ftInteger);
    defs.Add(QStringLiteral("vmon"), ftInteger);
    defs.Add(QStringLiteral("zeitraum"), ftString, 30);
    defs.Add(QStringLiteral("vgjhr"), ftString, 10);
    defs.Add(QStringLiteral("bgjhr"), ftString, 10);
    defs.Add(QStringLiteral("bemerkung"), ftString, 40);
    TA_Jahre->CreateTable();
    TA_Jahre->Open();
    // The delegate asks this form, through RowHighlighted, for each row's colour, so it relies on
    // starts_ and closed_ as LoadYears leaves them.
    GR_Jahr->setItemDelegate(new YearRowsDelegate(GR_Jahr, this));
}

void TKGeschaeftsjahreswechsel::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] { LoadYears(); });
    // The change of the client's year and a new year are stored for every operator: past the level, greyed.
    BT_OK->setEnabled(table::formAllowsWrite(this, data::WriteKind::Edit));
    SB_NeuesWJ->setEnabled(table::formAllowsWrite(this, data::WriteKind::Insert));
}

int TKGeschaeftsjahreswechsel::closedMonat() const
{
    // As the database holds it now: another program may have closed months since the logon.
    const QDate closed = datamodule::RefreshClosingDate(datamodule::DM_Vamo().database(), BasisDefs());
    // With no valid closing date the closing month is 0.
    return closed.isValid() ? ktools::MonatOfDate(closed) : 0;
}

void TKGeschaeftsjahreswechsel::LoadYears()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    const int currentStart = dm.FiscalYearStartMonat();
    const int currentEnd = dm.FiscalYearEndMonat();
    // Cached for painting; BT_OKClick reads the closing month again instead of relying on this
    // value.
    closed_ = closedMonat();
    // Controls are disabled while the table is emptied and refilled, and starts_ is cleared
    // together with it so that index i in starts_ stays the i-th record.
    TA_Jahre->DisableControls();
    TA_Jahre->EmptyTable();
    starts_.clear();
    for (const datamodule::SqlRow& row :
         datamodule::selectRows(dm.database(), QStringLiteral("select * from BRQ_VA_JAHRESTABELLE"))) {
        const int jahr = row.value(QStringLiteral("JAHR")).toInt();
        const int vmon = row.value(QStringLiteral("VMON")).toInt();
        // The start key is jahr times 100 plus vmon. For example, jahr 12 with vmon 4 gives 1204,
        // so keys sort by year first and then by month.
        const int s = jahr * 100 + vmon;
        starts_ << s;
        TA_Jahre->AppendRecord({jahr, vmon, row.text(QStringLiteral("ZEITRAUM")).trimmed(),
                                dateText(datamodule::dateOf(row.value(QStringLiteral("VGJHR")))),
                                dateText(datamodule::dateOf(row.value(QStringLiteral("BGJHR")))),
                                yearRowRemark(s, closed_, currentStart, currentEnd)});
    }
    TA_Jahre->EnableControls();
    // currentStart divided by 100 is the year part of the current start key, and the row of that
    // year is selected. If no row has that year, the first row is selected.
    if (!TA_Jahre->Locate(QStringLiteral("jahr"), currentStart / 100))
        TA_Jahre->First();
}

bool TKGeschaeftsjahreswechsel::RowHighlighted(int row) const
{
    // The position in the data set, from 0.
    const int i = GR_Jahr && GR_Jahr->gridModel() ? GR_Jahr->gridModel()->PositionOfRow(row) : row;
    return i >= 0 && i < starts_.size() && yearRowClosed(starts_[i], closed_);
}

void TKGeschaeftsjahreswechsel::BT_OKClick()
{
    // Does nothing when there is no year to select or no edit right.
    if (TA_Jahre->IsEmpty() || !table::formAllowsWrite(this, data::WriteKind::Edit))
        return;
    // Set only at the very end of the guarded block, so an early return or an exception leaves the
    // form open.
    bool done = false;
    controls::runGuarded([this, &done] {
        TBasisDefs& defs = BasisDefs();
        datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
        // From the check of other programs to the commit nobody logs on, the question's time included.
        const std::unique_ptr<table::RunGate> gate =
            enterAlone(dm.database(), sTranslate(QStringLiteral("Jahreswechsel"), QStringLiteral("kjahreswechsel_140")),
                       [&] {
                           const QStringList lines = otherSessionLines(
                               dm.database(), defs.GetValue(QStringLiteral("BED_PROG")), QStringLiteral("kvorjahruebern_81"));
                           if (lines.isEmpty())
                               return true;
                           const QString title = defs.GetValue(QStringLiteral("ProgTitle"));
                           sMessageDlg(QStringLiteral("!O"), title,
                                       QStringLiteral("Der Jahreswechsel kann nur durchgeführt werden, wenn Sie der "
                                                      "einzige\\nangemeldete Bediener in der %s sind.\\n\\n"
                                                      "Angemeldete Bediener :\\n\\n%s"),
                                       QStringLiteral("kjahreswechsel_127"), {title, lines.join(QString())});
                           return false;
                       });
        // Either another run holds the gate or other programs are logged on; in both cases the
        // operator has already been told.
        if (!gate)
            return;
        // The closing month is read from the database again, since months may have been closed
        // since the list was loaded; a closed year only draws a warning and does not stop the
        // change.
        const int s = TA_Jahre->FieldByName(QStringLiteral("jahr")).AsInteger() * 100 +
                      TA_Jahre->FieldByName(QStringLiteral("vmon")).AsInteger();
        if (yearRowClosed(s, closedMonat()))
            sMessageDlg(QStringLiteral("!O"), QString(),
                        QStringLiteral("Achtung Sie wechseln in ein abgeschlossenes Wirtschaftsjahr!"),
                        QStringLiteral("kjahreswechsel_117"), {});
        // The fiscal year's bounds are parsed back from the text shown in the vgjhr and bgjhr
        // columns.
        const QDate from = sStrToDate(TA_Jahre->FieldByName(QStringLiteral("vgjhr")).AsString()).date();
        const QDate to = sStrToDate(TA_Jahre->FieldByName(QStringLiteral("bgjhr")).AsString()).date();
        // The write right is checked again against the database just before the change is written.
        table::requireFormWrite(this, data::WriteKind::Edit, dm.database());
        // Runs just before the switch commits: first the BeforeCommit hook, then the gate check,
        // and a lost gate raises with its reason and the note that the change was not made.
        switchFiscalYear(dm.database(), from, to, [this, &gate] {
            if (BeforeCommit)
                BeforeCommit();
            if (const QString why = gate->lostBecause(); !why.isEmpty())
                throw EVamo(why + sTranslate(QStringLiteral("\r\n\r\nDer Jahreswechsel wurde nicht durchgeführt."),
                                             QStringLiteral("kjahreswechsel_141")));
        });
        // The settings follow the commit.
        defs.SetDate(QStringLiteral("VonGJahr"), from);
        defs.SetDate(QStringLiteral("BisGJahr"), to);
        // The client settings and then the main caption are reloaded so that they show the dates
        // just stored.
        dm.LoadClientSettings();
        renewMainCaption();
        done = true;
    });
    if (done)
        close();
}

void TKGeschaeftsjahreswechsel::SB_NeuesWJClick()
{
    if (!table::formAllowsWrite(this, data::WriteKind::Insert))
        return;
    controls::runGuarded([this] {
        datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
        // A highest year of 0 or less means there is no year to follow, so nothing is offered;
        // otherwise the new year is maxYear + 1.
        const int maxYear = highestTableYear(dm.database());
        if (maxYear <= 0)
            return;
        if (sMessageDlg(QStringLiteral("?_JN"), QString(), QStringLiteral("Wollen Sie ein neues Wirtschaftsjahr %d anlegen?"),
                        QStringLiteral("kjahreswechsel_137"), {maxYear + 1}) != mrYes)
            return;
        const TBasisDefs& defs = BasisDefs();
        table::requireFormWrite(this, data::WriteKind::Insert, dm.database());
        // Gets the current fiscal year's bounds from the settings and the same BeforeCommit hook
        // as the change.
        createNextFiscalYear(dm.database(), maxYear, defs.GetDate(QStringLiteral("VonGJahr")),
                             defs.GetDate(QStringLiteral("BisGJahr")), BeforeCommit);
        // Reloaded so the new year shows up in the list.
        LoadYears();
    });
}

void registerFiscalYearChangeForm()
{
    initYearChangeDesigns();
    forms::registerFormClass(QStringLiteral("TKGeschaeftsjahreswechsel"),
                             [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                 return forms::TsForm::create<TKGeschaeftsjahreswechsel>(owner, maskName);
                             });
}

} // namespace vamo::postings::closing
