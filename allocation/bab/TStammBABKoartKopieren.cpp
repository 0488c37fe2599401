/*
 * Copies a list under a typed number. The caller sets CaptionWord and SourceNumber, and calls
 * SetWithoutDependants for kind "2", before ShowModal. OK builds a ListCopyRequest from the edit
 * and the visible ticked boxes and hands it to bab::copyList. The outcome decides whether the
 * dialog stays open (number taken, error) or closes with result 1 and NewNumber set, or left empty
 * when the source had gone. Cancel closes with result 2.
 */
#include "allocation/bab/TStammBABKoartKopieren.h"

#include "allocation/bab/BabListStore.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"

#include <QAbstractButton>
#include <QLabel>

namespace vamo::allocation {

namespace {

QString reportLines(const QStringList& lines)
{
    // Each line ends with CRLF, the last one too: {"a","b"} gives "a\r\nb\r\n"; no lines give an
    // empty text.
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

} // namespace

TStammBABKoartKopieren::TStammBABKoartKopieren(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
}

void TStammBABKoartKopieren::bindFields(forms::ComponentBinder& b)
{
    b.bind(LA_Bez, QStringLiteral("LA_Bez"))
        .bind(ED_Nr, QStringLiteral("ED_Nr"))
        .bind(CB_Koartzuord, QStringLiteral("CB_Koartzuord"))
        .bind(CB_MitZuschl, QStringLiteral("CB_MitZuschl"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(BT_Abbruch, QStringLiteral("BT_Abbruch"));
}

void TStammBABKoartKopieren::FormCreate()
{
    // OK runs guarded; Cancel only sets the return text and the result.
    connect(BT_Start, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { BT_OKClick(); }); });
    connect(BT_Abbruch, &QAbstractButton::clicked, this, [this] { BT_AbbruchClick(); });
}

void TStammBABKoartKopieren::FormInit()
{
    TsForm::FormInit();
    // The label reads CaptionWord + " kopieren", for example "BAB-Liste kopieren".
    FormShow();
    ED_Nr->setFocus();
}

void TStammBABKoartKopieren::FormShow()
{
    LA_Bez->setText(CaptionWord + QStringLiteral(" kopieren"));
}

void TStammBABKoartKopieren::SetWithoutDependants(bool on)
{
    for (TsCheck* box : {CB_Koartzuord, CB_MitZuschl}) {
        // Unchecked as well as hidden; BT_OKClick also requires visibility, so a hidden box never
        // adds dependants.
        box->setChecked(false);
        box->setVisible(!on);
    }
}

bool TStammBABKoartKopieren::BT_OKClick()
{
    bab::ListCopyRequest r;
    r.source = SourceNumber;
    // A comma becomes a point: " 12,5 " is passed as "12.5".
    r.typedNumber = ED_Nr->Text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    r.costTypes = CB_Koartzuord->isVisible() && CB_Koartzuord->isChecked();
    r.surcharges = CB_MitZuschl->isVisible() && CB_MitZuschl->isChecked();
    r.operatorName = BasisDefs().GetValue(QStringLiteral("BEDNAME"));
    bab::ListCopyResult result;
    try {
        TsDatabase* db = BasisDefs().Database;
        if (!db)
            throw EVamo(QStringLiteral("Database nicht angeschlossen"));
        result = bab::copyList(*db, r);
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!o"), QStringLiteral("Neuanlage"),
                                        QStringLiteral("Neuer Datensatz konnte nicht angelgt werden!\\n%s"),
                                        QStringLiteral("kktcpy_137"), {QString::fromUtf8(e.what())});
        return false;
    }
    switch (result.outcome) {
    case bab::ListCopyResult::NumberTaken:
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("KOPIEREN"), QVariant(CaptionWord + QStringLiteral(" schon vorhanden!")),
                    QString(), {});
        return false;
    case bab::ListCopyResult::SourceMissing:
        // The list was deleted meanwhile: nothing was made.
        NewNumber.clear();
        break;
    case bab::ListCopyResult::Copied:
        NewNumber = QString::number(result.number);
        sMessageDlg(QStringLiteral("!o"), QStringLiteral("Neuanlage"), QStringLiteral("Neuer Datensatz angelgt!\\n%s"),
                    QStringLiteral("kktcpy_131"), {reportLines(result.parts)});
        break;
    }
    // Written for every closing outcome; after SourceMissing the text ends in "Listennr=" with no
    // number.
    ReturnValue = QStringLiteral("ModalResult=True\r\nListennr=") + NewNumber;
    SetModalResult(1);
    return true;
}

void TStammBABKoartKopieren::BT_AbbruchClick()
{
    ReturnValue = QStringLiteral("ModalResult=False");
    SetModalResult(2);
}

} // namespace vamo::allocation
