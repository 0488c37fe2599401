/*
 * Dialog that copies one master row under a new number. When there are start values, FormInit
 * takes the table, key column, caption word, left-out columns, source number, edit mask, range
 * switch and record kinds from them. OK, or Enter confirmed in the number field, runs BT_OKClick,
 * which goes through copyMasterRecord and the overridable copyRow to copyMasterRow. finish answers
 * the key column with the new number and closes with result 1; cancel closes with result 2.
 * registerMasterCopyForm makes this form and the cost-centre variant creatable by class name.
 */
#include "masterdata/copy/TStammKopieren.h"
#include "masterdata/copy/TStammKstKtrKopieren.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/FormWrite.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

// Outside any namespace, as the resource initialiser requires.
static void initCopyDesigns() { Q_INIT_RESOURCE(copy_designs); }

namespace vamo::masterdata {

TStammKopieren::TStammKopieren(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
}

void TStammKopieren::bindFields(forms::ComponentBinder& b)
{
    b.bind(LA_Bez, QStringLiteral("LA_Bez"))
        .bind(ED_Nr, QStringLiteral("ED_Nr"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(SpeedButton1, QStringLiteral("SpeedButton1"));
}

void TStammKopieren::FormCreate()
{
    // The OK action runs through runGuarded; cancel only sets the answer and closes.
    connect(BT_Start, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { BT_OKClick(); }); });
    connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { BT_AbbruchClick(); });
    // The filter below catches Return and Enter in the number field.
    ED_Nr->installEventFilter(this);
}

void TStammKopieren::FormInit()
{
    TsForm::FormInit();
    // Opened through the command handler: the parameters come as start values.
    if (!StartValue.isEmpty()) {
        // Reads one named value from the start text.
        const auto v = [this](const char* name) { return sTextValue(StartValue, QLatin1String(name)); };
        TableName = v("Tabelle");
        KeyColumn = v("Keyfield");
        CaptionWord = v("Caption");
        LeftOut = v("Ohne");
        SourceNumber = v("Quelle");
        if (!v("Maske").isEmpty())
            ED_Nr->SetEditMask(v("Maske"));
        // Only the exact value "0" switches the check off; a missing or other value keeps it on.
        CheckRange = v("Bereich") != QLatin1String("0");
        // With start values the list is replaced entirely, even when Satzarten is empty, so record
        // kinds set earlier through SetRecordTypes do not survive.
        recordTypes_.Clear();
        for (const RecordType& t : parseRecordTypes(v("Satzarten")))
            recordTypes_.CreateParam(t.first).Value = t.second;
    }
    // Called after the start values are read, so the label carries their caption word.
    FormShow();
    ED_Nr->setFocus();
}

void TStammKopieren::FormShow()
{
    LA_Bez->setText(CaptionWord + QStringLiteral(" kopieren"));
}

MasterCopyRequest TStammKopieren::request() const
{
    MasterCopyRequest r;
    r.table = TableName;
    r.keyColumn = KeyColumn;
    r.leftOut = LeftOut;
    r.sourceNumber = SourceNumber;
    for (int i = 0; i < recordTypes_.Count(); ++i)
        r.recordTypes.emplace_back(recordTypes_[i].Name, recordTypes_[i].Value);
    r.checkRange = CheckRange;
    // The request's time is left invalid, so the copy stamps the current time.
    r.operatorName = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
    return r;
}

CopyOutcome TStammKopieren::copyMasterRecord(bool& failed)
{
    failed = false;
    TsDatabase* db = BasisDefs().Database;
    QString number = ED_Nr->Text().trimmed();
    // The outcome returned when the copy raises.
    CopyOutcome outcome = CopyOutcome::SourceMissing;
    // The copy is the form's insert: refused silently where the level or the logon row does not allow it.
    if (db)
        table::requireFormWrite(this, data::WriteKind::Insert, *db);
    try {
        // A missing database raises inside the try, so it gets the same error message as a failed
        // copy.
        if (!db)
            throw EVamo(QStringLiteral("Database nicht angeschlossen"));
        outcome = copyRow(*db, request(), number);
    } catch (const std::exception& e) {
        failed = true;
        vamo::controls::showActionError(e, QStringLiteral("!o"), QStringLiteral("Neuanlage"),
                                        QStringLiteral("Neuer Datensatz konnte nicht angelgt werden!\\n%s"), QString(),
                                        {QString::fromUtf8(e.what())});
        return outcome;
    }
    // A taken number leaves NewNumber unchanged and the dialog open.
    if (outcome == CopyOutcome::NumberTaken) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("KOPIEREN"), QVariant(CaptionWord + QStringLiteral(" schon vorhanden!")),
                    QString(), {});
        return outcome;
    }
    // A missing source returns without a message and leaves NewNumber as it was; BT_OKClick still
    // finishes the dialog in that case.
    if (outcome == CopyOutcome::Copied)
        NewNumber = number;
    return outcome;
}

CopyOutcome TStammKopieren::copyRow(TsDatabase& db, const MasterCopyRequest& request, QString& number)
{
    // The plain copy, committed in its own transaction.
    return copyMasterRow(db, request, number);
}

bool TStammKopieren::BT_OKClick()
{
    bool failed = false;
    const CopyOutcome outcome = copyMasterRecord(failed);
    if (failed || outcome == CopyOutcome::NumberTaken)
        return false;
    finish();
    return true;
}

void TStammKopieren::finish()
{
    // Example: key column KOARTNR and new number 4711 give "ModalResult=True", a CRLF, then
    // "KOARTNR=4711".
    ReturnValue = QStringLiteral("ModalResult=True\r\n") + KeyColumn + QLatin1Char('=') + NewNumber;
    SetModalResult(1);
}

void TStammKopieren::BT_AbbruchClick()
{
    ReturnValue = QStringLiteral("ModalResult=False");
    SetModalResult(2);
}

void TStammKopieren::ED_NrEnter()
{
    if (sMessageDlg(QStringLiteral("?_NJ"), windowTitle(), QStringLiteral("Wollen Sie jetzt Kopieren?"),
                    QStringLiteral("kstmcpy_106"), {})
        == mrYes)
        BT_OKClick();
}

bool TStammKopieren::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ED_Nr && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            controls::runGuarded([this] { ED_NrEnter(); });
            // Consumed, so the edit does not also handle the key.
            return true;
        }
    }
    return TsForm::eventFilter(watched, e);
}

void registerMasterCopyForm()
{
    // A function-local static is initialised once, so repeated calls register the designs and both
    // form classes only once.
    static const bool done = [] {
        initCopyDesigns();
        forms::registerFormClass(QStringLiteral("TStammKopieren"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TStammKopieren>(owner, maskName);
        });
        forms::registerFormClass(QStringLiteral("TStammKstKtrKopieren"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TStammKstKtrKopieren>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
