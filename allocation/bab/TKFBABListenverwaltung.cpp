/*
 * Edits the lists of the cost allocation sheet in a grid over TA_BABLst, where the kind column is
 * shown as text and stored as a code. FormCreate wires the table's events: a posted list gets its
 * line number range, and a deletion begins a RowDelete transaction in BeforeDelete that removes
 * the list's dependants and is committed in AfterDelete. The bar's COPY runs CopyList through the
 * copy dialog. Closing the dialog first asks whether pending changes are stored.
 */
#include "allocation/bab/TKFBABListenverwaltung.h"

#include "allocation/bab/BabLineStore.h"
#include "allocation/bab/BabListStore.h"
#include "allocation/bab/TStammBABKoartKopieren.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/db/DatabaseError.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>

#include <memory>

namespace vamo::allocation {

// Kind "2" (after trimming) shows as the calculation kind; every other code, an empty one
// included, shows as kind 1.
QString listKindText(const QString& kind)
{
    return kind.trimmed() == QLatin1String("2") ? QStringLiteral("2-BAB/Kalkulationen") : QStringLiteral("1-Kostenarten BAB");
}

// Only the first character counts: "2-BAB/Kalkulationen" stores "2", while "1-Kostenarten BAB" or
// any other text stores an empty string.
QString listKindOf(const QString& text)
{
    return text.trimmed().startsWith(QLatin1Char('2')) ? QStringLiteral("2") : QString();
}

TKFBABListenverwaltung::TKFBABListenverwaltung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKFBABListenverwaltung::~TKFBABListenverwaltung()
{
    // The handlers capture this and use listDelete_, so they are detached before that RowDelete is
    // released.
    if (TA_BABLst) {
        TA_BABLst->AfterOpen = nullptr;
        TA_BABLst->AfterPost = nullptr;
        TA_BABLst->BeforeDelete = nullptr;
        TA_BABLst->AfterDelete = nullptr;
    }
    listDelete_.reset();
}

void TKFBABListenverwaltung::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_BABLst, QStringLiteral("TA_BABLst"))
        .bind(DS_BABLst, QStringLiteral("DS_BABLst"))
        .bind(GR_BABListen, QStringLiteral("GR_BABListen"))
        .bind(NV_Verteil, QStringLiteral("NV_Verteil"));
}

void TKFBABListenverwaltung::FormCreate()
{
    GR_BABListen->EnterAsTab = true;
    // Set on every open because the field object is looked up from the opened table; the grid then
    // reads and writes the kind through these two conversions.
    TA_BABLst->AfterOpen = [this](TDataSet&) {
        if (TField* f = TA_BABLst->FindField(QStringLiteral("KZLISTENART"))) {
            f->OnGetText = [](TField& sender, QString& text, bool) { text = listKindText(sender.AsString()); };
            f->OnSetText = [](TField& sender, const QString& text) { sender.SetAsString(listKindOf(text)); };
        }
    };
    // A saved list has the number range of its lines.
    TA_BABLst->AfterPost = [this](TDataSet& ds) {
        const int list = ds.FieldByName(QStringLiteral("LISTENNR")).AsInteger();
        // A row without a positive number gets no range.
        if (list > 0)
            bab::ensureLineNumberRange(*BasisDefs().Database, list);
    };
    // A list's lines, their cost types and surcharges go in the transaction that deletes the list row.
    listDelete_ = std::make_unique<table::RowDelete>(*TA_BABLst, TsTransactionOptions::readCommittedWrite());
    TA_BABLst->BeforeDelete = [this](TDataSet& ds) {
        const int list = ds.FieldByName(QStringLiteral("LISTENNR")).AsInteger();
        listDelete_->begin([list](TsTransaction& tr) {
            if (list > 0)
                bab::deleteListDependants(tr, list);
        });
    };
    TA_BABLst->AfterDelete = [this](TDataSet&) {
        try {
            // end(true) commits the transaction begun in BeforeDelete, with the dependants and the
            // list row together.
            listDelete_->end(true);
        } catch (...) {
            // A refused commit rolls back: the list shows the row again.
            TA_BABLst->Refresh();
            throw;
        }
    };
    NV_Verteil->OnButtonClick = [this](QObject* sender, bool& ok) {
        if (sender && sender->objectName().compare(QLatin1String("COPY"), Qt::CaseInsensitive) == 0) {
            // ok = false keeps the bar from handling COPY itself.
            ok = false;
            controls::runGuarded([this] { CopyList(); });
        }
    };
}

void TKFBABListenverwaltung::FormInit()
{
    TsForm::FormInit();
    if (!TA_BABLst->Active())
        TA_BABLst->Open();
    GR_BABListen->setFocus();
}

void TKFBABListenverwaltung::closeEvent(QCloseEvent* e)
{
    // A list changed and not yet stored: the question whether to store it, whichever way the dialog is closed.
    bool mayClose = true;
    if (TA_BABLst && TA_BABLst->Active())
        controls::runGuarded([this, &mayClose] {
            // Refused until the question answers, so a question that ends in an error keeps the
            // dialog open.
            mayClose = false;
            mayClose = AskSaveChanges(*TA_BABLst);
        });
    if (!mayClose) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

void TKFBABListenverwaltung::CopyList()
{
    if (!TA_BABLst->Active() || TA_BABLst->IsEmpty())
        return;
    TA_BABLst->CheckBrowseMode();
    const TField& number = TA_BABLst->FieldByName(QStringLiteral("LISTENNR"));
    // A row without a number, or with number 0, has nothing to copy from.
    if (number.IsNull() || number.AsInteger() == 0)
        return;
    std::unique_ptr<TStammBABKoartKopieren> dialog(forms::TsForm::create<TStammBABKoartKopieren>(this));
    dialog->CaptionWord = QStringLiteral("BAB-Liste");
    dialog->SourceNumber = number.AsInteger();
    dialog->SetWithoutDependants(TA_BABLst->FieldByName(QStringLiteral("KZLISTENART")).AsString().trimmed() ==
                                 QLatin1String("2"));
    dialog->ShowModal();
    // 1 is the OK result; an empty NewNumber means the source list was gone and nothing was made.
    if (dialog->ModalResult() != 1 || dialog->NewNumber.isEmpty())
        return;
    const int made = dialog->NewNumber.toInt();
    // Refreshed so the new row is loaded before it is located.
    TA_BABLst->Refresh();
    TA_BABLst->Locate(QStringLiteral("LISTENNR"), made);
}

} // namespace vamo::allocation
