/*
 * Turns what was read from a client database and what was typed into one verdict: a result code, a
 * refusal text, its translation key and the edit to focus.
 */
#include "admin/logon/LogonDecision.h"

#include "admin/logon/CompareDottedVersion.h"
#include "admin/logon/PasswordHash.h"

namespace vamo::logon {

namespace {

LogonVerdict refused(const char* text, const char* key, LogonFocus focus)
{
    return {lrRefused, QString::fromUtf8(text), QString::fromLatin1(key), focus};
}

LogonVerdict notAuthorised()
{
    return refused("Bediener nicht berechtigt !!!", "sanmeldung_691", LogonFocus::Operator);
}

LogonVerdict wrongPassword()
{
    return refused("Passwort ist falsch !!!", "sanmeldung_686", LogonFocus::Password);
}

} // namespace

LogonVerdict DecideLogon(const LogonFacts& facts, const LogonInput& input)
{
    if (!facts.connected)
        return {lrNotReached, {}, {}, LogonFocus::None};
    if (!facts.hasUserTables)
        return refused("Keine BRQ-Datenbank (USERTABLE oder MENUES fehlt) !!!", "sanmeldung_669", LogonFocus::None);
    if (facts.operatorReadFailed)
        return {lrRefused, facts.readError, {}, LogonFocus::Operator};

    const QString op = input.operatorName.trimmed();
    // An empty database version means this program has no VI row yet. That case and wizard mode
    // take the first-call path, which admits ADMIN only.
    if (facts.dbProgVersion.isEmpty() || input.wizard) {
        if (op.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) != 0)
            return refused("Erster Aufruf nur für Bediener \"ADMIN\" zulässig !!!", "sanmeldung_699",
                           LogonFocus::Operator);
        if (facts.adminRow) {
            // The wizard asks for ADMIN's password on its existing-database page; the logon edit may hold
            // anything when the wizard was started.
            if (!input.wizard && !VerifyOperatorPassword(input.password, facts.adminRow->Passwort))
                return wrongPassword();
            return {lrFirstCall, {}, {}, LogonFocus::None};
        }
        // Reached with a VI row only in wizard mode. There a database without an ADMIN row refuses
        // ADMIN instead of counting as new.
        if (!facts.dbProgVersion.isEmpty())
            return notAuthorised();
        return {lrFirstCall, {}, {}, LogonFocus::None};
    }

    // The row must exist, and its Bedienernr, trimmed, must equal the typed name regardless of
    // case.
    if (!facts.operatorRow || facts.operatorRow->Bedienernr.trimmed().compare(op, Qt::CaseInsensitive) != 0)
        return notAuthorised();
    if (!VerifyOperatorPassword(input.password, facts.operatorRow->Passwort))
        return wrongPassword();
    if (CompareDottedVersion(input.progVersion, facts.dbProgVersion) < 1)
        return {lrLoggedOn, {}, {}, LogonFocus::None};
    return {lrProgramNewer, {}, {}, LogonFocus::None};
}

} // namespace vamo::logon
