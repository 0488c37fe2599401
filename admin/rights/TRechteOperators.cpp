// The operators page of the rights administration (USERTABLE rows of the program and their operator files), and
// the refresh of the logged-on operator when the form goes.
#include "admin/rights/TRechte.h"

#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/OperatorSettings.h"
#include "admin/logon/PasswordHash.h"
#include "admin/rights/RecordHelpers.h"
#include "admin/rights/RightsNaming.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/data/DataTypes.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"

#include <QScopeGuard>

namespace vamo::rights {

namespace {

// Compared without regard to case: this operator's group cannot be changed and it cannot be
// deleted.
const QString kAdminOperator = QStringLiteral("ADMIN");

} // namespace

// --- Operators ---------------------------------------------------------------------------------------------------

void TRechte::fillGroupCombo() { CB_Gruppe2->SetItems(groupNames()); }

void TRechte::fillLanguageCombo()
{
    // The default language is the start value, so the list keeps it when the language folders
    // cannot be read.
    QStringList items{logon::kDefaultSprache};
    try {
        items = logon::LanguageItems(logon::LanguageCodes({exePath(), paths::shippedDir()}, setting("ProgName")));
    } catch (const std::exception&) {
        // An unreadable language folder leaves the default language alone in the list.
    }
    CB_Sprache2->SetItems(items);
}

// Puts the operator table into edit mode when a control changes. This is skipped while loading_ is
// raised, because filling the controls would otherwise count as a change, and it is also skipped
// outside browse state or on an empty or inactive table.
void TRechte::UserChange()
{
    if (loading_ > 0 || !TA_Usertable->Active() || TA_Usertable->IsEmpty() || TA_Usertable->State() != dsBrowse)
        return;
    controls::runGuarded([this] { TA_Usertable->Edit(); });
}

void TRechte::TA_UsertableAfterScroll()
{
    // Inside a load this is skipped, except while InsertOperator is appending a row.
    if (loading_ > 0 && !insertingOperator_)
        return;
    ++loading_;
    // The guard lowers loading_ again even when loading the file throws, so UserChange is not
    // blocked afterwards.
    auto done = qScopeGuard([this] { --loading_; });
    QStringList& file = BasisDefs().List(QStringLiteral("Bediener_"));
    // An empty table gives an empty number, so the operator file stays cleared and the default
    // language is shown.
    const QString number = TA_Usertable->IsEmpty() ? QString() : TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR")).AsString().trimmed();
    file.clear();
    if (!number.isEmpty()) {
        try {
            file = logon::LoadOperatorFile(exePath(), setting("ProgName"), number);
        } catch (const std::exception&) {
            // An operator file that cannot be read shows empty settings.
        }
    }
    const QString sprache = logon::LineValue(file, QStringLiteral("Sprache"));
    CB_Sprache2->SetText(sprache.isEmpty() ? logon::kDefaultSprache : sprache);
    // The group is locked for ADMIN in any case, for example also for "admin".
    CB_Gruppe2->setEnabled(number.compare(kAdminOperator, Qt::CaseInsensitive) != 0);
    // The stored password is a hash: it is never shown, a typed text replaces it.
    clearPassword();
}

void TRechte::clearPassword()
{
    ED_Passwort2->SetText(QString());
    passwordTyped_ = false;
}

// Checks each condition in turn and calls Abort after its message: the group must be set, then the
// number, then a password. The number is upper-cased, so "b12" is stored as "B12", matching the
// Upper(BEDIENERNR) lookups used elsewhere.
void TRechte::TA_UsertableBeforePost()
{
    if (TA_Usertable->FieldByName(QStringLiteral("GRUPPE")).AsString().trimmed().isEmpty()) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Tabelle Bediener"), QStringLiteral("Bitte geben Sie eine Gruppe ein."),
                    QStringLiteral("srechte_851"), {});
        Abort();
    }
    TField& number = TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR"));
    if (number.AsString().trimmed().isEmpty()) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Tabelle Bediener"), QStringLiteral("Bitte geben Sie Bediener ein."),
                    QStringLiteral("srechte_856"), {});
        Abort();
    }
    if (number.AsString() != number.AsString().toUpper())
        number.SetAsString(number.AsString().toUpper());
    // An operator is written only with a password: without one anybody could log on under its number. A new
    // operator needs one typed; for an existing one a typed password that was emptied again is no password either.
    const bool withoutPassword = passwordTyped_ ? ED_Passwort2->text().isEmpty() : TA_Usertable->State() == dsInsert;
    if (withoutPassword) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Tabelle Bediener"), QStringLiteral("Bitte geben Sie ein Passwort ein."),
                    QStringLiteral("srechte_859"), {});
        ED_Passwort2->setFocus();
        Abort();
    }
    // Only a typed password replaces PASSWORT, and it is stored as its hash, not as the text.
    if (passwordTyped_)
        TA_Usertable->FieldByName(QStringLiteral("PASSWORT")).SetAsString(logon::HashOperatorPassword(ED_Passwort2->text()));

    QStringList& file = BasisDefs().List(QStringLiteral("Bediener_"));
    // Only the combo text up to the first space is stored; for example, "EN English" gives "EN".
    QString sprache = CB_Sprache2->Text().section(u' ', 0, 0).trimmed();
    logon::SetLineValue(file, QStringLiteral("Sprache"), sprache.isEmpty() ? logon::kDefaultSprache : sprache);
    const QString operatorNr = number.AsString().trimmed();
    // When the operator file cannot be written, an EFileError naming the operator is thrown.
    if (!logon::SaveOperatorFile(exePath(), setting("ProgName"), operatorNr, file))
        throw EFileError(QStringLiteral("Die Bedienerdatei für \"%1\" kann nicht geschrieben werden").arg(operatorNr));
    // Clearing after the save means the next row starts with no typed password.
    clearPassword();
}

// Adds an operator after unsaved changes are settled. It asks for a number, which must be
// non-empty and not yet used in this program, then appends a row with the program, number, name
// and group. The operator is written only by the later post in TA_UsertableBeforePost.
void TRechte::InsertOperator()
{
    if (!AskSaveChanges(*TA_Usertable))
        return;
    // Without an InputQuery handler the answer is empty and nothing happens.
    const std::optional<QString> answer =
        InputQuery ? InputQuery(sTranslate(QStringLiteral("Neuen Bediener einfügen"), QStringLiteral("sRechte_750")),
                                sTranslate(QStringLiteral("Bedienernr:\n(Max. 5 Zeichen)"), QStringLiteral("sRechte_751")), QString())
                   : std::nullopt;
    if (!answer)
        return;
    const QString number = operatorNumberFromAnswer(*answer);
    if (number.trimmed().isEmpty()) {
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Tabelle Bediener"), QStringLiteral("Bitte geben Sie Bediener ein."),
                    QStringLiteral("srechte_856"), {});
        return;
    }
    // The stored numbers are upper-cased for the comparison, and an empty result or a count of 0
    // lets the insert go on.
    const QVariantList exists = TA_Usertable->GetDatabase()->SelectRow(
        QStringLiteral("select count(*) from Usertable where Programm = :Programm and Upper(BEDIENERNR) = :BED"),
        {{QStringLiteral("Programm"), setting("ProgName")}, {QStringLiteral("BED"), number}});
    if (!exists.isEmpty() && exists[0].toInt() > 0) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Bediener"), QStringLiteral("BedienerNr \"%s\" existiert bereits !"),
                    QStringLiteral("srechte_754"), {number});
        return;
    }
    // The new row takes the current row's group; on an empty table the group is empty and
    // BeforePost then refuses the save.
    const QString group = TA_Usertable->IsEmpty() ? QString() : TA_Usertable->FieldByName(QStringLiteral("GRUPPE")).AsString();
    // The new row is completed (name, password, group, language) and written by the save, which asks for the
    // password; cancelling it leaves no operator behind.
    insertingOperator_ = true;
    auto done = qScopeGuard([this] { insertingOperator_ = false; });
    TA_Usertable->Append();
    // The name is the first 50 characters of the whole answer, while the number comes from
    // operatorNumberFromAnswer.
    for (const auto& [name, value] : {std::pair{QStringLiteral("PROGRAMM"), setting("ProgName")},
                                      std::pair{QStringLiteral("BEDIENERNR"), number},
                                      std::pair{QStringLiteral("BEDIENERNAME"), answer->left(50)},
                                      std::pair{QStringLiteral("GRUPPE"), group}})
        TA_Usertable->FieldByName(name).SetAsString(value);
    // The new operator starts with an empty operator file, into which BeforePost writes the
    // language.
    BasisDefs().List(QStringLiteral("Bediener_")).clear();
    clearPassword();
    ED_Bedienername2->setFocus();
}

// Refuses ADMIN and the logged-on operator, both compared without regard to case, and asks before
// deleting.
void TRechte::DeleteOperator()
{
    if (TA_Usertable->IsEmpty())
        return;
    const QString number = TA_Usertable->FieldByName(QStringLiteral("BEDIENERNR")).AsString().trimmed();
    if (number.compare(kAdminOperator, Qt::CaseInsensitive) == 0) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Löschen"), QStringLiteral("Der Administrator \"ADMIN\" darf nicht gelöscht werden!"),
                    QStringLiteral("srechte_1028"), {});
        return;
    }
    if (number.compare(setting("Bedname").trimmed(), Qt::CaseInsensitive) == 0) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Löschen"), QStringLiteral("Sie können nicht sich selbst löschen !"),
                    QStringLiteral("srechte_1032"), {});
        return;
    }
    if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Bediener \"%s\" löschen ?"),
                    QStringLiteral("srechte_1035"), {number})
        != mrYes)
        return;
    // An open edit is cancelled first, so its unsaved values are dropped together with the row.
    if (isEditing(TA_Usertable))
        TA_Usertable->Cancel();
    TA_Usertable->Delete();
    // What a program of the deleted operator left when it ended without logging off goes with the operator.
    table::clearStaleLocks(*TA_Usertable->GetDatabase(), number.toUpper() + u'_' + setting("ProgName").toUpper());
}

// Reloads the logged-on operator's state into BasisDefs: the group from Usertable, then that
// group's menu text and settings, then the operator file with its language. At the end it runs the
// "Sprache" command.
void TRechte::refreshLoggedOnOperator()
{
    TsDatabase* db = TA_Menues->GetDatabase();
    TBasisDefs& defs = BasisDefs();
    const QString prog = setting("ProgName");
    const QString bedname = setting("Bedname");
    const QVariantList user = db->SelectRow(QStringLiteral("Select Gruppe from Usertable where Programm=:Prog and Upper(BEDIENERNR)=:BED"),
                                            {{QStringLiteral("Prog"), prog}, {QStringLiteral("BED"), bedname.toUpper()}});
    // With no Usertable row the group is empty, and the menu query runs with that empty group.
    const QString group = user.isEmpty() ? QString() : user[0].toString().trimmed();
    defs.SetValue(QStringLiteral("Gruppe"), group);
    const QVariantList row = db->SelectRow(QStringLiteral("Select MENUEMEMO, EINSTELLUNG from Menues where Programm=:Prog and Gruppe=:Gruppe"),
                                           {{QStringLiteral("Prog"), prog}, {QStringLiteral("Gruppe"), group}});
    const QString memo = row.isEmpty() ? QString() : row[0].toString();
    // A group without a menu text keeps the menu the logon gave it (the menu file's).
    if (!memo.trimmed().isEmpty())
        defs.List(QStringLiteral("Menue")) = menu::splitLines(memo);
    // EINSTELLUNG is the second column; a missing row gives an empty settings list.
    defs.List(QStringLiteral("GruppeEinstellung")) = menu::splitLines(row.size() > 1 ? row[1].toString() : QString());

    QStringList& file = defs.List(QStringLiteral("Bediener"));
    // The toolbar value held before the reload is carried into the freshly loaded file whenever it
    // is non-empty.
    const QString symbolleiste = logon::LineValue(file, QStringLiteral("SYMBOLLEISTE"));
    file = logon::LoadOperatorFile(exePath(), prog, bedname);
    if (!symbolleiste.isEmpty())
        logon::SetLineValue(file, QStringLiteral("SYMBOLLEISTE"), symbolleiste);
    QString sprache = logon::LineValue(file, QStringLiteral("Sprache"));
    // An empty language becomes the default and is also written into the file list, so later reads
    // of the file find it.
    if (sprache.trimmed().isEmpty()) {
        sprache = logon::kDefaultSprache;
        logon::SetLineValue(file, QStringLiteral("Sprache"), sprache);
    }
    defs.SetValue(QStringLiteral("Sprache"), sprache);
    defs.ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("Sprache"), 1);
}

} // namespace vamo::rights
