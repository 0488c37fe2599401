/*
 * Edits one assignment row of a calculation in a modal dialog, either a new row (start kind "I")
 * or an existing one ("U"), for one allocation kind taken from the start text. FormInit reads the
 * start text, rebuilds the one-record memory table and fills it from the calling data set or from
 * the start text's "name=value" lines. Saving runs through the table's BeforePost hook into store,
 * which writes through AllocationRowStore and leaves the row's number in ReturnValue. The lookup
 * texts get their parameters from the memory record through OnClientsql callbacks, and the period
 * edits normalise their text when they lose focus. Closing asks whether to save a record still in
 * edit, and the form is registered under two class names.
 */
#include "allocation/rows/TFILVBearbeitung.h"

#include "allocation/rows/AllocationRowStore.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/dispatch/CallingDataSet.h"
#include "shell/dispatch/Rights.h"
#include "shell/ktools/ControlEnabling.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

// Outside any namespace, as the resource initialiser requires.
static void initAllocationRowDesigns() { Q_INIT_RESOURCE(allocation_rows_designs); }

namespace vamo::allocation {

namespace {

// The settings each allocation kind needs: the lookup dialog for the definition number, the filter
// on cost types and the command that opens the definition.
struct KindSetup {
    QChar kind;
    const char* lookup;
    const char* costTypeFilter;
    const char* definitionForm; // empty: the accrual command
};

// A kind not listed here gets no lookup and no filter, and its definition button does nothing.
const KindSetup kKinds[] = {
    {QLatin1Char('A'), "kabgrenzung", "kontenart=\"3\"", ""},
    {QLatin1Char('R'), "kverrechnung", "kontenart=\"4\"", "TFVerrechnung"},
    {QLatin1Char('U'), "kumlage", "kontenart=\"5\"", "TFUmlage"},
    {QLatin1Char('V'), "kverteilung", "", "TFVerteilung"},
    {QLatin1Char('Z'), "kzuschlag", "kontenart=\"8\"", "TFZuschlag"},
};

const KindSetup* setupOf(QChar kind)
{
    for (const KindSetup& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The fields copied from the calling data set when an existing row is opened.
const char* const kRowFields[] = {"kalknr", "verrtabnr", "verrechnr", "koartnr", "ktnr", "abperiode", "bisperiode"};

// Used for the start keys, so " u" gives 'U'; an empty text gives a null QChar, which FormInit
// replaces with its default.
QChar firstUpper(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QChar() : t.at(0).toUpper();
}

// A missing field and a null value both give an empty text, which callers treat as "not given".
QString rowFieldText(TDataSet& ds, const char* name)
{
    TField* f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// The full name; storedOperator cuts it to five characters when it is written.
QString currentOperator() { return BasisDefs().GetValue(QStringLiteral("BEDNAME")); }

// The first month whose postings can still be reset.
int firstResettableMonat()
{
    // Passed to updateAllocationRow as the first month whose postings block a change of scope.
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    return ktools::FiscalPeriodToMonat(dm.FiscalYear(), dm.FirstOpenPeriod());
}

// "PP.YYYY": the fiscal period and the start year of its fiscal year; nothing for a text without both.
bool parsePeriod(const QString& text, int& period, int& year)
{
    // Worked example: "12.99" gives period 12 and year 99 and returns true; "12" and "0.99" return
    // false, and the caller then shows the text as it stands.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    bool okP = false, okY = false;
    period = parts[0].trimmed().toInt(&okP);
    year = parts[1].trimmed().toInt(&okY);
    return okP && okY && period > 0;
}

// A mask holding nothing but the separator counts as empty.
bool emptyPeriod(const QString& text) { return storedPeriod(text).isEmpty(); }

} // namespace

TFILVBearbeitung::TFILVBearbeitung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TFILVBearbeitung::~TFILVBearbeitung() = default;

// Each member is found by its name in the design, so the design and these strings must keep the
// same names.
void TFILVBearbeitung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(LA_Verrechnr, QStringLiteral("LA_Verrechnr"))
        .bind(ED_Verrechnr, QStringLiteral("ED_Verrechnr"))
        .bind(CDT_VerrechBez, QStringLiteral("CDT_VerrechBez"))
        .bind(ED_Ktnr, QStringLiteral("ED_Ktnr"))
        .bind(CDT_KTNRBez, QStringLiteral("CDT_KTNRBez"))
        .bind(ED_Koart, QStringLiteral("ED_Koart"))
        .bind(CDT_KoartBez, QStringLiteral("CDT_KoartBez"))
        .bind(ED_Kalknr, QStringLiteral("ED_Kalknr"))
        .bind(EX_KalkBez, QStringLiteral("EX_KalkBez"))
        .bind(ED_GueltigAb, QStringLiteral("ED_GueltigAb"))
        .bind(ED_GueltigBis, QStringLiteral("ED_GueltigBis"))
        .bind(LA_Gueltig, QStringLiteral("LA_Gueltig"))
        .bind(CDT_Gueltig1, QStringLiteral("CDT_Gueltig1"))
        .bind(CDT_Gueltig2, QStringLiteral("CDT_Gueltig2"))
        .bind(CDT_Gueltig3, QStringLiteral("CDT_Gueltig3"))
        .bind(SB_Neuanlage, QStringLiteral("SB_Neuanlage"))
        .bind(TA_Verrtab, QStringLiteral("TA_Verrtab"))
        .bind(DS_Verrtab, QStringLiteral("DS_Verrtab"));
}

// The texts look up their values by statements with parameters that the memory table cannot fill,
// so each callback reads the key from the record and runs the statement through TA_SQL.
void TFILVBearbeitung::FormCreate()
{
    ED_Kalknr->SetReadOnly(true);
    // The descriptions of the definition and of the calculation are looked up by kind.
    const auto byKind = [this](TsText* text, bool calculation) {
        // A calculation is looked up as kind "0" with KALKNR, a definition as the dialog's kind
        // with VERRECHNR; with no key the result is left untouched.
        text->OnClientsql = [this, calculation](TsText*, const QString& sql, const QVariant&, QVariant& result) {
            const QString key = rowFieldText(*TA_Verrtab, calculation ? "kalknr" : "verrechnr");
            if (key.isEmpty())
                return;
            result = datamodule::DM_Vamo().TA_SQL.ExecSql(
                sql, QStringLiteral("kzverrech;feldname"),
                QVariant(QVariantList{calculation ? QStringLiteral("0") : QString(kind_), key.toLongLong()}));
        };
    };
    byKind(CDT_VerrechBez, false);
    byKind(EX_KalkBez, true);
    // The account's name by its key (the memory table cannot run the statement itself).
    CDT_KTNRBez->OnClientsql = [this](TsText*, const QString& sql, const QVariant&, QVariant& result) {
        const QString key = rowFieldText(*TA_Verrtab, "ktnr");
        if (key.isEmpty())
            return;
        result = datamodule::DM_Vamo().TA_SQL.ExecSql(sql, QStringLiteral("feldname"), key);
    };
    // The cost type is looked up by its number's text with "." as decimal separator.
    CDT_KoartBez->OnClientsql = [this](TsText*, const QString& sql, const QVariant&, QVariant& result) {
        // The table may not be open yet when the text asks, and then the result is left as it is.
        const TField* f = TA_Verrtab->Active() ? TA_Verrtab->FindField(QStringLiteral("koartnr")) : nullptr;
        if (!f || f->IsNull())
            return;
        result = datamodule::DM_Vamo().TA_SQL.ExecSql(sql, QStringLiteral("feldname"), ktools::FloatToSqlText(f->AsFloat()));
    };
    // runGuarded wraps the click, so errors of the definition form go through the framework's
    // error handling.
    connect(SB_Neuanlage, &QToolButton::clicked, this, [this] { controls::runGuarded([this] { SB_NeuanlageClick(); }); });
    // Leaving a period edit normalises its text through the event filter, and each keystroke
    // rebuilds the validity texts.
    for (TsEdit* period : {ED_GueltigAb, ED_GueltigBis}) {
        period->installEventFilter(this);
        connect(period, &QLineEdit::textChanged, this, [this] { UpdateValidityTexts(); });
    }
    // Leaving the cost type enables the definition button once account and cost type are both
    // filled.
    ED_Koart->installEventFilter(this);

    // Ctrl+S saves while the record is edited.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut fires while focus is anywhere in this form, and it only saves a record in edit.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (editing())
            controls::runGuarded([this] { pNavBar1->Click(QStringLiteral("SAVE")); });
    });
}

QString TFILVBearbeitung::kindText() const { return ktools::AllocationKindText(QString(kind_)); }

bool TFILVBearbeitung::editing() const
{
    // Insert and edit both count, so a record appended but not yet posted is also treated as being
    // edited.
    return TA_Verrtab && TA_Verrtab->Active() && (TA_Verrtab->State() == dsEdit || TA_Verrtab->State() == dsInsert);
}

// Called on each FormInit, so the table always starts empty with this field layout; the periods
// are seven characters, the width of "PP.YYYY".
void TFILVBearbeitung::defineFields()
{
    TA_Verrtab->Close();
    TFieldDefs& defs = TA_Verrtab->FieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("kalknr"), ftInteger);
    defs.Add(QStringLiteral("verrtabnr"), ftString, 12);
    defs.Add(QStringLiteral("verrechnr"), ftInteger);
    defs.Add(QStringLiteral("koartnr"), ftFloat);
    defs.Add(QStringLiteral("ktnr"), ftString, 12);
    defs.Add(QStringLiteral("abperiode"), ftString, 7);
    defs.Add(QStringLiteral("bisperiode"), ftString, 7);
    TA_Verrtab->CreateTable();
    if (!TA_Verrtab->Active())
        TA_Verrtab->Open();
}

// Expects StartArt and KzVerrech in the start text; without them a new row (I) of kind V is
// edited.
void TFILVBearbeitung::FormInit()
{
    TsForm::FormInit();
    ReturnValue.clear();
    if (StartValue.trimmed().isEmpty()) {
        // Nothing to edit: the dialog closes at once.
        QMetaObject::invokeMethod(this, [this] { SetModalResult(2); close(); }, Qt::QueuedConnection);
        return;
    }
    // A calling data set handed in through SetCallingDataSet is kept; only without one is the
    // form's calling data set looked up.
    if (!caller_)
        caller_ = shell::callingDataSet(this);
    const QChar art = firstUpper(sTextValue(StartValue, QStringLiteral("StartArt")));
    startArt_ = art.isNull() ? QLatin1Char('I') : art;
    const QChar kind = firstUpper(sTextValue(StartValue, QStringLiteral("KzVerrech")));
    kind_ = kind.isNull() ? QLatin1Char('V') : kind;
    controls::runGuarded([this] {
        defineFields();
        QCoreApplication::processEvents();
        applyStart();
    });
}

// The order matters: the lookups and titles are set for the kind, the record is appended, filled
// and posted, and only then is the save hook attached, so the first post does not store anything.
void TFILVBearbeitung::applyStart()
{
    const KindSetup* setup = setupOf(kind_);
    ED_Verrechnr->Dialog.Dialog = setup ? QString::fromLatin1(setup->lookup) : QString();
    ED_Koart->Dialog.Filter = setup ? QString::fromLatin1(setup->costTypeFilter) : QString();
    // The company value must read "NEIN" (case ignored) for accrual periods to stay editable; a
    // missing or empty value also disables them.
    if (kind_ == QLatin1Char('A')) {
        // Accrual rows keep their validity unless the company allows it explicitly.
        const bool complete =
            datamodule::DM_Vamo().CompanyListValue(QStringLiteral("KzILVAbgrenzungKomplett")).trimmed().compare(
                QLatin1String("NEIN"), Qt::CaseInsensitive) != 0;
        if (complete)
            for (TsEdit* period : {ED_GueltigAb, ED_GueltigBis})
                ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), period, false);
    }
    const QString t = kindText();
    // A new row is titled "Neuanlage <kind>", an existing one "<kind> ändern".
    setWindowTitle(startArt_ == QLatin1Char('I') ? QStringLiteral("Neuanlage ") + t : t + QStringLiteral(" ändern"));
    LA_Gueltig->setText(QStringLiteral("Gültigkeit:"));
    SB_Neuanlage->setText(QStringLiteral("&Bearbeitung ") + t);
    LA_Verrechnr->setText(t + QStringLiteral(" Nr."));

    TA_Verrtab->Append();
    // The calculation number always comes from the caller when it has one; for an existing row its
    // other stored fields are copied too.
    if (caller_ && caller_->Active() && !caller_->IsEmpty()) {
        if (const QString k = rowFieldText(*caller_, "kalknr"); !k.isEmpty())
            TA_Verrtab->FieldByName(QStringLiteral("kalknr")).SetAsString(k);
        if (startArt_ == QLatin1Char('U'))
            for (const char* name : kRowFields)
                if (TField* from = caller_->FindField(QLatin1String(name)); from && !from->IsNull())
                    TA_Verrtab->FieldByName(QLatin1String(name)).SetAsString(from->AsString().trimmed());
    }
    // For a new row the definition button stays off until the event filter enables it.
    if (startArt_ != QLatin1Char('U'))
        SB_Neuanlage->setEnabled(false);
    // Lines are split at "\n" with any "\r" removed; a line without "=" or starting with it, or
    // one naming no field, is skipped, and the value is taken untrimmed, so "ktnr=4711" sets KTNR
    // to "4711".
    if (startArt_ == QLatin1Char('I'))
        for (const QString& line : StartValue.split(QLatin1Char('\n'))) {
            const QString l = QString(line).remove(QLatin1Char('\r'));
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            if (TField* f = TA_Verrtab->FindField(l.left(eq).trimmed()))
                f->SetAsString(l.mid(eq + 1));
        }
    TA_Verrtab->Post();
    UpdateValidityTexts();
    // Before any period is entered the text says so whole.
    if (emptyPeriod(ED_GueltigAb->Text()) && emptyPeriod(ED_GueltigBis->Text()))
        CDT_Gueltig1->setText(t + QStringLiteral(" ist immer gültig."));
    if (!saveAttached_) {
        saveAttached_ = true;
        // The row is stored before the record is posted: a save that is refused (a field missing, the database
        // refusing it) keeps the record in edit with what was entered, so that it can be completed and saved.
        TA_Verrtab->BeforePost = [this](TDataSet&) {
            if (!saving_ && !store())
                Abort();
        };
    }
}

// Save has to report the outcome of a post, which returns nothing, so store records it in
// lastSaveOk_; a record already posted is stored directly.
bool TFILVBearbeitung::Save()
{
    lastSaveOk_ = false;
    if (!editing())
        return store();
    // Posting stores the record through the post handler.
    try {
        TA_Verrtab->Post();
    } catch (const EAbort&) {
        return false;
    }
    return lastSaveOk_;
}

bool TFILVBearbeitung::store()
{
    lastSaveOk_ = false;
    // A new row is the form's insert, a changed one its edit: refused silently where the level or the logon row
    // does not allow it.
    TsDatabase& db = *datamodule::DM_Vamo().TA_SQL.GetDatabase();
    // Outside the try below, so a refusal leaves store by its exception and not by the messages
    // shown there.
    table::requireFormWrite(this, startArt_ == QLatin1Char('I') ? data::WriteKind::Insert : data::WriteKind::Edit, db);
    AllocationRowValues row;
    row.kalknr = rowFieldText(*TA_Verrtab, "kalknr").toLongLong();
    row.verrtabnr = rowFieldText(*TA_Verrtab, "verrtabnr").toLongLong();
    row.kzverrech = QString(kind_);
    row.verrechnr = rowFieldText(*TA_Verrtab, "verrechnr").toLongLong();
    row.ktnr = rowFieldText(*TA_Verrtab, "ktnr");
    const TField& koart = TA_Verrtab->FieldByName(QStringLiteral("koartnr"));
    row.koartnr = koart.IsNull() ? 0 : koart.AsFloat();
    row.abperiode = rowFieldText(*TA_Verrtab, "abperiode");
    row.bisperiode = rowFieldText(*TA_Verrtab, "bisperiode");
    // Incomplete rows are refused here before any database work, with the record kept as entered.
    if (!allocationRowComplete(row)) {
        sMessageDlg(QStringLiteral("!S"), windowTitle(), QStringLiteral("Alle Felder müssen gefüllt sein!"), QString(), {});
        return false;
    }
    try {
        if (startArt_ == QLatin1Char('I')) {
            row.verrtabnr = insertAllocationRow(db, row, currentOperator());
            // From now on the dialog treats the row as an existing one, so a later save updates it
            // instead of inserting it again.
            startArt_ = QLatin1Char('U');
            saving_ = true;
            // Resets saving_ when the block ends, also when Edit or Post throws, so a later post
            // runs the hook again.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{saving_};
            // Inside BeforePost the record is still in edit and posts the number with it;
            // otherwise the record is opened and posted here just for the number.
            const bool posting = editing(); // the record being posted takes the number with it
            if (!posting)
                TA_Verrtab->Edit();
            TA_Verrtab->FieldByName(QStringLiteral("verrtabnr")).SetAsString(QString::number(row.verrtabnr));
            if (!posting)
                TA_Verrtab->Post();
        } else {
            updateAllocationRow(db, row, currentOperator(), firstResettableMonat());
        }
        // For example, an insert that drew 43 leaves "verrtabnr=43" as the dialog's result.
        ReturnValue = QStringLiteral("verrtabnr=") + QString::number(row.verrtabnr);
        lastSaveOk_ = true;
        return true;
    } catch (const EAllocationRowRefused& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), windowTitle());
        return false;
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("Fehlermeldung"),
                                        QStringLiteral("Fehler bei Neuanlage!\n\rFehler:\n\r%s"), QString(),
                                        {errorText(e)});
        return false;
    }
}

void TFILVBearbeitung::UpdateValidityTexts()
{
    // Returns while the controls are not yet bound, as textChanged can fire early.
    if (!ED_GueltigAb || !CDT_Gueltig1)
        return;
    const QString t = kindText();
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    const auto label = [&fy](const QString& text) {
        int period = 0, year = 0;
        // A period that parses is shown by its fiscal label; anything else is shown as it was
        // typed, trimmed.
        return parsePeriod(text, period, year) ? ktools::FiscalPeriodLabel(fy, period, year) : text.trimmed();
    };
    const QString ab = ED_GueltigAb->Text();
    const QString bis = ED_GueltigBis->Text();
    // Either bound being set turns the first line into "ist Gültig"; applyStart replaces it once
    // more after loading when both bounds are empty.
    QString first = t + QStringLiteral(" immer gültig.");
    if (!emptyPeriod(ab)) {
        CDT_Gueltig2->setText(sTranslate(QStringLiteral("ab "), QStringLiteral("kilvbearbeitung_449")) + label(ab));
        first = sTranslateFmt(QStringLiteral("%s ist Gültig\n"), QStringLiteral("kilvbearbeitung_448"), {t});
    } else
        CDT_Gueltig2->clear();
    if (!emptyPeriod(bis)) {
        CDT_Gueltig3->setText(sTranslate(QStringLiteral("bis "), QStringLiteral("kilvbearbeitung_458")) + label(bis));
        first = sTranslateFmt(QStringLiteral("%s ist Gültig\n"), QStringLiteral("kilvbearbeitung_457"), {t});
    } else
        CDT_Gueltig3->clear();
    CDT_Gueltig1->setText(first);
}

void TFILVBearbeitung::leavePeriodEdit(TsEdit* edit)
{
    // Disabled edits, such as accrual periods, are left alone, and so is a closed table.
    if (!TA_Verrtab->Active() || !edit->isEnabled())
        return;
    const QString text = edit->Text();
    const QString stored = emptyPeriod(text) ? QString() : ktools::NormalizePeriodText(text.trimmed());
    // The empty mask left becomes an empty text: a change of the edit, after which the texts are rebuilt.
    if (stored.isEmpty())
        UpdateValidityTexts();
    TField& f = TA_Verrtab->FieldByName(edit->DataField());
    // A text that normalises to what is stored leaves the record unchanged, so merely leaving the
    // edit never puts it into edit.
    if (f.AsString() == stored)
        return;
    if (!editing())
        TA_Verrtab->Edit();
    f.SetAsString(stored);
}

void TFILVBearbeitung::SB_NeuanlageClick()
{
    const KindSetup* setup = setupOf(kind_);
    if (!setup)
        return;
    // The definition form gets the current definition, account and cost type as CRLF-separated
    // "name=value" lines.
    const QString start = QStringLiteral("verrechnr=%1\r\nktnr=%2\r\nkoartnr=%3")
                              .arg(rowFieldText(*TA_Verrtab, "verrechnr"), rowFieldText(*TA_Verrtab, "ktnr"),
                                   rowFieldText(*TA_Verrtab, "koartnr"));
    // An empty definitionForm, the accrual kind, opens the accrual editor by command.
    const QString command =
        *setup->definitionForm ? QString::fromLatin1(setup->definitionForm) : QStringLiteral("ShowAccrualEditor");
    const QString number =
        BasisDefs().ExecuteCommand(this, SB_Neuanlage, TA_Verrtab, 0, command, 1, start).trimmed();
    // The command answers with a definition number; an empty answer or the same number changes
    // nothing.
    if (!number.isEmpty() && number != rowFieldText(*TA_Verrtab, "verrechnr")) {
        if (!editing())
            TA_Verrtab->Edit();
        TA_Verrtab->FieldByName(QStringLiteral("verrechnr")).SetAsString(number);
    }
    // A new row not saved yet has no number to name.
    if (const QString verrtabnr = rowFieldText(*TA_Verrtab, "verrtabnr"); !verrtabnr.isEmpty())
        ReturnValue = QStringLiteral("verrtabnr=") + verrtabnr;
}

bool TFILVBearbeitung::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Both period edits go through leavePeriodEdit; the cost type only switches the definition
        // button.
        if (watched == ED_GueltigAb || watched == ED_GueltigBis)
            controls::runGuarded([this, watched] { leavePeriodEdit(static_cast<TsEdit*>(watched)); });
        else if (watched == ED_Koart)
            SB_Neuanlage->setEnabled(!ED_Ktnr->Text().trimmed().isEmpty() && !ED_Koart->Text().trimmed().isEmpty());
    }
    return TsForm::eventFilter(watched, e);
}

void TFILVBearbeitung::closeEvent(QCloseEvent* e)
{
    // At a read-only level nothing is saved: what was changed is thrown away unasked.
    if (editing() && GetRecht() > 2)
        TA_Verrtab->Cancel();
    // Yes closes only after a successful save, No drops the changes, and any other answer keeps
    // the dialog open.
    if (editing()) {
        switch (sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"), QStringLiteral("Daten wurden geändert. Speichern?"),
                            QStringLiteral("stable_2356"), {})) {
        case mrYes: {
            bool saved = false;
            controls::runGuarded([&] { saved = Save(); });
            if (!saved) {
                e->ignore();
                return;
            }
            break;
        }
        case mrNo:
            TA_Verrtab->Cancel();
            break;
        default:
            e->ignore();
            return;
        }
    }
    // Closing the table discards the record; the next FormInit builds it anew.
    TA_Verrtab->Close();
    TsForm::closeEvent(e);
}

QString ShowAllocationRowEditor(const QString& startText, TDataSet* callingDataSet, QWidget* owner)
{
    // Without a start text no form is created and the result is empty.
    if (startText.isEmpty())
        return {};
    registerAllocationRowForms();
    // Created without an owner and made a window of its own; the level is handed on from the owner
    // instead.
    QPointer<TFILVBearbeitung> form = forms::TsForm::create<TFILVBearbeitung>(nullptr);
    shell::handLevelOn(*form, owner);
    form->SetCallingDataSet(callingDataSet);
    form->StartValue = startText;
    form->setWindowFlag(Qt::Window);
    const QString result = form->ShowModal();
    // The QPointer gives null when the form was already deleted, and deleting null does nothing.
    delete form.data();
    return result;
}

void registerAllocationRowForms()
{
    // A function-local static is initialised once, so the resources and both class names are
    // registered on the first call only.
    static const bool done = [] {
        initAllocationRowDesigns();
        const forms::FormFactory factory = [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFILVBearbeitung>(owner, maskName);
        };
        forms::registerFormClass(QStringLiteral("TFILVBearbeitung"), factory);
        // The tree and the allocation tabs of the cost centres open the editor by this word, modally.
        forms::registerFormClass(QStringLiteral("ShowAllocationRowEditor"), factory);
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
