/*
 * Extends the copy dialog for cost centres and cost objects: along with the master row it copies
 * the dependent rows the operator ticks, then shows a report of what was written.
 * CopyWithDependants runs the master-row copy and every step from dependantSteps in one
 * transaction, binding the source and new account keys as S and N, and commits only after the last
 * step. Choice turns the ticked boxes into the DependantChoice. The optional Hook is called at
 * fixed points: after the master row, after rows of each step, and before the commit.
 */
#include "masterdata/copy/TStammKstKtrKopieren.h"

#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/NumberRange.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/TableServices.h"

#include <QAbstractButton>
#include <QEvent>
#include <QRadioButton>

namespace vamo::masterdata {

QString reportText(const QStringList& lines)
{
    // Each line ends with CRLF, the last one too; an empty list gives an empty text.
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

bool textNumberRangeChecked(const QString& typed)
{
    // True only for a non-empty text of ASCII digits after trimming: " 042 " passes, "12A" and
    // "-5" do not.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TStammKstKtrKopieren::TStammKstKtrKopieren(QWidget* owner) : TStammKopieren(owner) {}

void TStammKstKtrKopieren::bindFields(forms::ComponentBinder& b)
{
    // The base components are bound first, then the choice boxes.
    TStammKopieren::bindFields(b);
    b.bind(RB_Komplett, QStringLiteral("RB_Komplett"))
        .bind(RB_AktJahr, QStringLiteral("RB_AktJahr"))
        .bind(CB_mitPlan, QStringLiteral("CB_mitPlan"))
        .bind(CB_MitAPlan, QStringLiteral("CB_MitAPlan"))
        .bind(CB_MitLeistung, QStringLiteral("CB_MitLeistung"))
        .bind(CB_Planmenge, QStringLiteral("CB_Planmenge"))
        .bind(CB_Istmenge, QStringLiteral("CB_Istmenge"))
        .bind(CB_Abgrenzung, QStringLiteral("CB_Abgrenzung"))
        .bind(CB_Zuschlaege, QStringLiteral("CB_Zuschlaege"))
        .bind(CB_Verrechnung, QStringLiteral("CB_Verrechnung"))
        .bind(CB_Verteilung, QStringLiteral("CB_Verteilung"))
        .bind(CB_Umlage, QStringLiteral("CB_Umlage"));
}

void TStammKstKtrKopieren::FormCreate()
{
    TStammKopieren::FormCreate();
    // The complete scope, not only the current year, is preset.
    RB_Komplett->setChecked(true);
    // A quantity box clicked chooses the activities; the activities left unchosen drop both quantities.
    for (TsCheck* q : {CB_Planmenge, CB_Istmenge})
        connect(q, &QAbstractButton::clicked, this, [this] {
            if (!CB_MitLeistung->isChecked())
                CB_MitLeistung->setChecked(true);
        });
    // toggled also fires on setChecked, so unticking the activities from code clears the
    // quantities too.
    connect(CB_MitLeistung, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on) {
            CB_Planmenge->setChecked(false);
            CB_Istmenge->setChecked(false);
        }
    });
}

bool TStammKstKtrKopieren::BT_OKClick()
{
    return CopyWithDependants();
}

DependantChoice TStammKstKtrKopieren::Choice() const
{
    DependantChoice c;
    c.currentYear = RB_AktJahr->isChecked();
    c.plan = CB_mitPlan->isChecked();
    c.alternativePlan = CB_MitAPlan->isChecked();
    c.activities = CB_MitLeistung->isChecked();
    // Quantities count only together with the activities, whatever their own boxes show.
    c.planQuantity = c.activities && CB_Planmenge->isChecked();
    c.actualQuantity = c.activities && CB_Istmenge->isChecked();
    const std::pair<TsCheck*, char> kinds[] = {
        {CB_Abgrenzung, 'A'}, {CB_Zuschlaege, 'Z'}, {CB_Verrechnung, 'R'}, {CB_Verteilung, 'V'}, {CB_Umlage, 'U'}};
    // Letters follow the fixed order of this list: Zuschlaege and Umlage ticked give "ZU".
    for (const auto& [box, kind] : kinds)
        if (box->isChecked())
            c.allocationKinds += QLatin1Char(kind);
    return c;
}

bool TStammKstKtrKopieren::CopyWithDependants()
{
    lines_.clear();
    TsDatabase* db = BasisDefs().Database;
    QString number = ED_Nr->Text().trimmed();
    // Every table other than KST, in any case, is treated as text-keyed.
    const bool textKey = TableName.compare(QLatin1String("KST"), Qt::CaseInsensitive) != 0;
    MasterCopyRequest r = request();
    CopyOutcome outcome = CopyOutcome::SourceMissing;
    try {
        if (!db)
            throw EVamo(QStringLiteral("Database nicht angeschlossen"));
        TsTransaction tr(*db);
        if (textKey && !number.isEmpty()) {
            // A typed cost-object number is checked by its value when it is all digits, and taken as it is else.
            if (r.checkRange && textNumberRangeChecked(number)) {
                // The typed number is compared as a float value; when no range is read, it is not
                // checked.
                const auto range = table::readNumberRange(*db, tr, {TableName.toUpper(), {}});
                if (range && !table::numberrange::inRange(number, *range, ftFloat))
                    throw EVamo(QStringLiteral("Die Nummer %1 liegt außerhalb des Nummernkreises").arg(number));
            }
            // Switched off for any typed text key, so copyMasterRowIn does not check the range
            // again; keys with non-digit characters stay unchecked.
            r.checkRange = false;
        }
        // The same transaction carries the master row and all dependent rows, so a throw from any
        // step leaves the commit unreached.
        outcome = copyMasterRowIn(*db, tr, r, number);
        const auto reached = [this](const QString& point) {
            if (Hook)
                Hook(point);
        };
        if (outcome == CopyOutcome::Copied) {
            reached(QStringLiteral("master row"));
            const DependantChoice choice = Choice();
            // Example: table KST, source 100 and new number 200 bind S as K100 and N as K200.
            const QVariantMap p{{QStringLiteral("S"), accountKeyOf(TableName, SourceNumber.trimmed())},
                                {QStringLiteral("N"), accountKeyOf(TableName, number)}};
            // The current fiscal year's twelve months; its closing period stays behind.
            const ktools::MonthRange year{datamodule::DM_Vamo().FiscalYearStartMonat(),
                                          datamodule::DM_Vamo().FiscalYearEndMonat(), 0};
            const QString scope = scopeLine(choice);
            if (!scope.isEmpty())
                lines_ << scope;
            for (const DependantStep& s : dependantSteps(choice, year)) {
                datamodule::CopyHooks hooks;
                if (Hook)
                    hooks.afterRow = [&](int rows) { reached(s.table + u' ' + QString::number(rows)); };
                const datamodule::CopyCounts n =
                    datamodule::CopyQueryIntoTable(tr, s.select, p, s.table, s.keyFields, s.appendOnly, hooks);
                // A step adds a report line only when it wrote rows and has a line; steps with an
                // argument fill the %s of their translated text.
                if (n.added + n.changed > 0 && !s.line.isEmpty())
                    lines_ << (s.lineArg.isEmpty() ? sTranslate(s.line, s.lineKey)
                                                   : sTranslateFmt(s.line, s.lineKey, {s.lineArg}));
            }
            reached(QStringLiteral("before commit"));
            tr.Commit();
        }
    } catch (const std::exception& e) {
        // No report survives a failure.
        lines_.clear();
        vamo::controls::showActionError(e, QStringLiteral("!o"), QStringLiteral("Neuanlage"),
                                        QStringLiteral("Neuer Datensatz konnte nicht angelgt werden!\\n%s"),
                                        QStringLiteral("kktcpy_137"), {QString::fromUtf8(e.what())});
        return false;
    }
    // Nothing was committed, and the dialog stays open.
    if (outcome == CopyOutcome::NumberTaken) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("KOPIEREN"), QVariant(CaptionWord + QStringLiteral(" schon vorhanden!")),
                    QString(), {});
        return false;
    }
    if (outcome == CopyOutcome::Copied) {
        // NewNumber holds the number copyMasterRowIn used, whether typed or drawn from the range.
        NewNumber = number;
        sMessageDlg(QStringLiteral("!o"), QStringLiteral("Neuanlage"), QStringLiteral("Neuer Datensatz angelgt!\\n%s"),
                    QStringLiteral("kktcpy_131"), {reportText(lines_)});
    }
    // A source gone meanwhile: nothing copied, the dialog ends as the plain copy does.
    finish();
    return true;
}

} // namespace vamo::masterdata
