/*
 * The shared form behind the document extracts works in three steps. FormCreate makes the grid
 * read-only, fills the origin column's lists, hooks the cell-text callback and leaves the data
 * source detached. FormInit runs its start-up part once: it splits StartValue into Name=Value
 * lines, closes the form when no "ktnr" is given, fills the head edits, loads, and then watches
 * the four head edits for focus-out. A real focus-out goes to ED_KTNRExit, which checks the second
 * key and the period months, tidies the periods and loads again. LoadExtract runs the subclass's
 * statement on the data module's TA_SQL, copies the rows into TA_1 and attaches DS_1 only when
 * rows were found.
 */
#include "postings/extract/ExtractForm.h"

#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QPointer>
#include <QFocusEvent>
#include <QEvent>
#include <QRegularExpression>
#include <QLabel>

namespace vamo::postings::extract {

using datamodule::DM_Vamo;

ExtractForm::~ExtractForm() = default;

void ExtractForm::bindFields(forms::ComponentBinder& b)
{
    b.bind(sNavBar1, QStringLiteral("sNavBar1"))
        .bind(ED_KTNR, QStringLiteral("ED_KTNR"))
        .bind(TX_1bez, QStringLiteral("TX_1bez"))
        .bind(TX_2bez, QStringLiteral("TX_2bez"))
        .bind(ED_VonPer, QStringLiteral("ED_VonPer"))
        .bind(ED_BisPer, QStringLiteral("ED_BisPer"))
        .bind(GR_Buchen, QStringLiteral("GR_Buchen"))
        .bind(TA_1, QStringLiteral("TA_1"))
        .bind(DS_1, QStringLiteral("DS_1"));
}

void ExtractForm::FormCreate()
{
    // The button-coloured background is set only when the basis value Designmodus is anything
    // other than "1".
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) != QStringLiteral("1"))
        GR_Buchen->setStyleSheet(QStringLiteral("QTableView { background: palette(button); }"));
    // The list cannot be edited, and clicks select whole rows, several at a time.
    GR_Buchen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GR_Buchen->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Buchen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the column bound to field "herkunft" (in any case) gets lists. PickList holds the
    // display lines of the basis list named by the subclass's originList(), and KeyList holds the
    // code of each line in the same order, so entry i of one belongs to entry i of the other.
    for (grid::TColumnEh& c : GR_Buchen->Columns())
        if (c.FieldName.compare(QLatin1String("herkunft"), Qt::CaseInsensitive) == 0) {
            c.PickList = BasisDefs().List(originList());
            QStringList keys;
            for (const QString& line : c.PickList)
                keys << ktools::ComboCode(line);
            c.KeyList = keys;
        }
    // The grid is told about the column changes once, after all columns were handled.
    GR_Buchen->ColumnsChanged();
    // Names are added only while TA_1 is open and holds rows; otherwise the grid's own text stays.
    // The foreground colour is handed to the subclass unchanged.
    GR_Buchen->gridModel()->OnCellText = [this](const grid::TColumnEh& c, QString& text, QColor& fg) {
        if (TA_1->Active() && !TA_1->IsEmpty())
            decorateCell(c, text, fg);
    };
    // The list starts detached and is attached only after a load finds rows.
    attach(false);
}

// Finds a start value by name. The name is the trimmed text before the first '=', compared without
// case, and the value is the trimmed rest. The first matching line wins. A line without '=' or
// starting with '=' never matches, and an unknown name gives an empty string. Example: the line "
// KTNR = K100 " with name "ktnr" gives "K100".
QString ExtractForm::startValue(const char* name) const
{
    for (const QString& line : start_) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

void ExtractForm::FormInit()
{
    TsForm::FormInit();
    // Later FormInit calls run only the base class part, so the edits are filled, the first load
    // made and the event filter installed just once.
    if (started_)
        return;
    started_ = true;
    // Lines may end in LF or CRLF, and empty lines are dropped.
    start_ = StartValue.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // A blank start, or one without a ktnr value, closes the form before any edit is filled or any
    // query is run.
    if (StartValue.trimmed().isEmpty() || startValue("ktnr").isEmpty()) {
        close();
        return;
    }
    ED_KTNR->SetText(startValue("ktnr"));
    // The start name of the second key comes from the subclass (for example the activity type's).
    secondEdit()->SetText(ktools::PointNumberText(startValue(secondStartKey().toLatin1().constData())));
    // vonmonat and bismonat are YYYYMM keys shown as MM.YYYY: "202409" shows "09.2024", and a
    // missing value leaves the edit empty.
    ED_VonPer->SetText(periodEditText(startValue("vonmonat")));
    ED_BisPer->SetText(periodEditText(startValue("bismonat")));
    controls::runGuarded([this] { attach(LoadExtract()); });
    for (TsEdit* e : {ED_KTNR, secondEdit(), ED_VonPer, ED_BisPer})
        e->installEventFilter(this);
}

bool ExtractForm::eventFilter(QObject* watched, QEvent* e)
{
    // Leaving a head edit inside the form reloads the list. A dialog or menu taking the focus (the message that
    // refuses a period among them) is no leaving: its focus-out would check the edits again and refuse twice.
    if (e->type() == QEvent::FocusOut
        && (watched == ED_KTNR || watched == secondEdit() || watched == ED_VonPer || watched == ED_BisPer)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            controls::runGuarded([this] { ED_KTNRExit(); });
    }
    // The focus-out is never swallowed here; the result comes from the base class filter, so the
    // edit still handles its own leaving.
    return TsForm::eventFilter(watched, e);
}

// Reads the line edit's own text rather than TsEdit::Text, trimmed, so the check sees exactly what
// was typed.
QString ExtractForm::secondKeyText() const { return secondEdit()->QLineEdit::text().trimmed(); }

// The checks run in order: the second key, then From, then To. The first refusal returns, so
// nothing loads. From is tidied before To is checked, so a refused To leaves From already showing
// its tidied text.
void ExtractForm::ED_KTNRExit()
{
    // A second key that is no number is refused as a number field refuses it: the list stays as it was, and the
    // edit gets the focus back with the text to be corrected.
    if (const QString refused = refusedHeadKey(secondKeyText(), secondKeyInteger()); !refused.isEmpty()) {
        // The untrimmed text is kept so that exactly what was typed can be put back.
        const QString typed = secondEdit()->QLineEdit::text();
        sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"), QStringLiteral("%s"), QString(), {refused});
        secondEdit()->setFocus();
        // The edit's own leaving shows its text in its number picture, which reads the refused text as 0 (an
        // empty edit): the text comes back once that is done.
        QPointer<TsEdit> edit = secondEdit();
        // The queued call runs after the current event work, when the edit's own leaving has
        // rewritten the text. The QPointer skips it if the edit is gone by then, and the text is
        // put back only when it differs.
        QMetaObject::invokeMethod(
            edit, [edit, typed] {
                if (edit && edit->QLineEdit::text() != typed) {
                    edit->QLineEdit::setText(typed);
                    edit->selectAll();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    for (TsEdit* e : {ED_VonPer, ED_BisPer}) {
        // "93.2024" and "00.2024" are refused, while a blank month passes and reads as 0 in the
        // load.
        if (periodEditMonthOutside(e->Text())) {
            // Refused: the list stays as it was, and the edit gets the focus back.
            sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"),
                        QStringLiteral("Ungültige Periode \"%s\": der Monat muss zwischen 1 und 13 liegen."),
                        QStringLiteral("kbelegauszug_periode"), {e->Text().trimmed()});
            e->setFocus();
            return;
        }
        // A period is tidied only after it has passed the check.
        showPeriodRead(e);
    }
    // The load still runs when period edits are blank; they read as period 0.
    attach(LoadExtract());
}

// A period edit shows the period it was read as ("9 .2024" becomes "09.2024"); a text that gives no month of a
// year stays as typed.
void ExtractForm::showPeriodRead(TsEdit* edit)
{
    // Example: "9 .2024" reads as 202409, so month 9 and year 2024 show "09.2024". A bare "9"
    // reads as 9; year 0 leaves it as typed. Month 13 is kept as a closing period.
    const int key = periodOfEdit(edit->Text());
    const int month = key % 100;
    if (key / 100 > 0 && month >= 1 && month <= 13)
        edit->SetText(periodEditText(QString::number(key)));
}

// Detaching leaves TA_1's rows in place; only the data source stops showing them.
void ExtractForm::attach(bool on) { DS_1->SetDataSet(on ? TA_1 : nullptr); }

bool ExtractForm::attached() const { return DS_1->DataSet() == TA_1; }

// Runs the head select with its single parameter and returns the first row's TEXT column, trimmed.
// No statement or no row gives an empty text. Unlike cellName, nothing is cached.
QString ExtractForm::headText(const std::optional<NameStatement>& lookup)
{
    if (!lookup)
        return {};
    const auto row = datamodule::selectFirst(DM_Vamo().database(), lookup->sql, {{lookup->param, lookup->value}});
    return row ? row->text(QStringLiteral("TEXT")).trimmed() : QString();
}

QString ExtractForm::cellName(const std::optional<NameStatement>& lookup)
{
    if (!lookup)
        return {};
    // The key joins the statement text and the value, so equal values in different lookups (a cost
    // type and an activity type, say) stay apart. A lookup that found no row is cached as empty
    // and is not queried again.
    const QString key = lookup->sql + u'|' + lookup->value.toString();
    auto it = names_.find(key);
    if (it == names_.end()) {
        const auto row = datamodule::selectFirst(DM_Vamo().database(), lookup->sql, {{lookup->param, lookup->value}});
        it = names_.insert(key, row ? row->text(QStringLiteral("BEZEICH1")).trimmed() : QString());
    }
    return *it;
}

bool ExtractForm::LoadExtract()
{
    // The guard on TA_1 is held for the whole load and released on every return.
    ControlsOff controlsOff(*TA_1);
    const int von = periodOfEdit(ED_VonPer->Text());
    const int bis = periodOfEdit(ED_BisPer->Text());
    // The head names are renewed before the query, so they change even when the load then finds
    // nothing.
    TX_1bez->setText(ED_KTNR->Text().trimmed().isEmpty() ? QString() : headName(ED_KTNR->Text().trimmed()));
    TX_2bez->setText(headName(secondHeadKey()));
    const ExtractStatement s = statement(von, bis);
    TsTable& q = DM_Vamo().TA_SQL;
    // The query is closed before its text is set and closed again on both outcomes, so it never
    // stays open after the load.
    q.Close();
    q.SetSQL(s.sql);
    // Each parameter of the statement is bound by name.
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.ParamByName(it.key()).Value = it.value();
    q.Open();
    // When nothing is found, TA_1 is not reloaded. The subclass's afterEmptyLoad and the false
    // result let the caller detach the list.
    if (q.IsEmpty()) {
        q.Close();
        afterEmptyLoad();
        return false;
    }
    TA_1->LoadFromDataSet(q, mtcpoStructure);
    q.Close();
    afterLoad();
    // The cursor starts on the first copied row.
    TA_1->First();
    return true;
}

void ExtractForm::decorateDate(const grid::TColumnEh& c, QString& text)
{
    // Only a date cell without a value is filled, from the row's monat; a monat of 0 or less
    // leaves it blank.
    if (TA_1->FieldByName(c.FieldName).IsNull()) {
        const int monat = TA_1->FieldByName(QStringLiteral("monat")).AsInteger();
        if (monat > 0)
            text = ktools::MonatToDateText(monat, true);
    }
}

} // namespace vamo::postings::extract
