#pragma once
// The operator rows of USERTABLE (one per program and operator) with the group's row of MENUES, and the company
// and version rows of BRQDEF that the logon reads. Every failure of the database raises EDatabaseError.
#include <QString>
#include <QStringList>
#include <optional>

class TsDatabase;

namespace vamo::logon {

// The operator's row as the logon reads it.
struct OperatorRow {
    QString Gruppe;
    QString Einstellung; // the group settings text (MENUES)
    QString Rechte;
    QString Passwort;    // the stored Argon2id hash (empty: no password)
    QString Bedienernr;
    QString MenueMemo;   // the group's menu text (MENUES)
    bool operator==(const OperatorRow&) const = default;
};

// The row of the operator (program and operator compared upper-cased), or nothing when there is none.
std::optional<OperatorRow> ReadOperatorRow(TsDatabase& db, const QString& progName, const QString& operatorName);

// True when the relation (upper-cased name) exists in the database.
bool TableExists(TsDatabase& db, const QString& name);

// Adds an operator row; the password is stored as its Argon2id hash.
void InsertOperator(TsDatabase& db, const QString& progName, const QString& operatorName,
                    const QString& operatorFullName, const QString& group, const QString& password);

// What saving the operator settings did with the password.
enum class PasswordChange { Unchanged, Changed, WrongOldPassword };

// The password part of saving the operator settings: only when a new password was typed (`newTyped`), the old
// password is verified against the stored hash and the new one's hash is stored (an emptied edit stores the hash of
// the empty password). A wrong old password writes nothing.
PasswordChange ChangeOperatorPassword(TsDatabase& db, const QString& progName, const QString& operatorName,
                                      const QString& oldPassword, const std::optional<QString>& newTyped);

// The company row (Satzart FA1) of BRQDEF.
struct CompanyRow {
    QString MandNr;           // W1 read as an integer ("007" gives "7")
    QString Name1, Name2, Strasse, Ort;
    QString TakeoverPassword; // W5, descrambled
    bool operator==(const CompanyRow&) const = default;
};
std::optional<CompanyRow> ReadCompanyRow(TsDatabase& db);

// The client's system settings: the lines of M1 of the FA1 row (none without the row or the column).
QStringList ReadSystemSettings(TsDatabase& db);

// The version rows (Satzart VI): Ind1 (program code) and F1 (its version), in the order of Ind1.
struct ProgramVersion {
    QString program;
    QString version;
    bool operator==(const ProgramVersion&) const = default;
};
QList<ProgramVersion> ReadProgramVersions(TsDatabase& db);

} // namespace vamo::logon
