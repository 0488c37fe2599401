/*
 * Runs LogonProcess end to end against small client databases built by LogonFixture. LogonOutcomes
 * tables the next step for several database and program versions, names and passwords, checks the
 * message shown, and checks that only an accepted logon keeps the session connected. The single
 * tests follow a logon further: the settings, lists, client file and lock it fills; refusal while
 * a conversion is unfinished; database names kept as written; read errors; clients dropped from
 * the list; lock refusals; and OperatorExit's use of an operator file. logon() builds a fresh
 * process and loads the client list before each Logon.
 */
#include "admin/logon/ClientFile.h"
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/BasisDefs.h"

#include <QFile>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

using Next = LogonProcess::Next;

// A database with the program's VI row at the given version and two operators, ADMIN and MAI.
ClientDb versioned(const char* version)
{
    ClientDb db;
    db.version = QString::fromLatin1(version);
    db.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}, {QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
    return db;
}

class LogonOnDatabase : public LogonFixture {
protected:
    // Each call replaces process, so the client list and current row of an earlier logon do not
    // carry over. The session and lock are fixture members and do carry over, which is why tests
    // close the session between logons.
    LogonProcess::Step logon(const char* op, const char* password)
    {
        process = std::make_unique<LogonProcess>(environment());
        process->LoadClientList();
        return process->Logon(QString::fromLatin1(op), QString::fromUtf8(password));
    }
    std::unique_ptr<LogonProcess> process;
};

struct OutcomeCase {
    const char* name;
    const char* dbVersion; // nullptr: no VI row for this program, no operators
    const char* progVersion;
    const char* op;
    const char* password;
    Next next;
    const char* key; // the message shown, "" none
};

class LogonOutcomes : public LogonOnDatabase, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LogonOutcomes, OnAFixtureDatabase)
{
    const auto& c = GetParam();
    // Overrides the fixture's program version so it can be compared with the database's version.
    BasisDefs().SetValue(QStringLiteral("PROGVERSION"), QString::fromLatin1(c.progVersion));
    // With nullptr, a default ClientDb is used: no VI row and no operators, the state for a first
    // call.
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), c.dbVersion ? versioned(c.dbVersion) : ClientDb{});
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    const auto step = logon(c.op, c.password);
    EXPECT_EQ(step.next, c.next);
    shownKeys.removeAll(QStringLiteral("SANMELDUNG_810")); // an operator without row has no menu either
    // Compared upper-cased, because shownKeys holds the keys upper-cased.
    EXPECT_EQ(shownKeys, c.key[0] ? QStringList{QString::fromLatin1(c.key).toUpper()} : QStringList{});
    EXPECT_EQ(session.Connected(), c.next == Next::Accept); // only a logon keeps the connection
}

// The names match in any case, while the passwords must match exactly, so MAI-PW is refused. A
// newer program leads to Reorganise, and without a VI row only ADMIN gets a first call.
INSTANTIATE_TEST_SUITE_P(
    Table, LogonOutcomes,
    ::testing::Values(OutcomeCase{"LoggedOn", "3.2.1", "3.2.1", "MAI", "Mai-pw", Next::Accept, ""},
                      OutcomeCase{"LowerCaseName", "3.2.1", "3.2.1", "mai", "Mai-pw", Next::Accept, ""},
                      OutcomeCase{"OlderProgram", "3.2.1", "3.2.0", "MAI", "Mai-pw", Next::Accept, ""},
                      OutcomeCase{"NewerProgram", "3.2.1", "3.2.2", "MAI", "Mai-pw", Next::Reorganise, ""},
                      OutcomeCase{"WrongPassword", "3.2.1", "3.2.1", "MAI", "MAI-PW", Next::Stay, "sanmeldung_686"},
                      OutcomeCase{"UnknownOperator", "3.2.1", "3.2.1", "XY", "", Next::Stay, "sanmeldung_691"},
                      OutcomeCase{"FirstCallAdmin", nullptr, "3.2.1", "ADMIN", "", Next::FirstCall, ""},
                      OutcomeCase{"FirstCallOther", nullptr, "3.2.1", "MAI", "", Next::Stay, "sanmeldung_699"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogonOnDatabase, LoggedOnFillsSettingsListsClientFileAndLock)
{
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned("3.2.1"));
    const QString file = writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    // The name is typed in lower case, and the settings below expect it upper-cased.
    ASSERT_EQ(logon("mai", "Mai-pw").next, Next::Accept);

    auto& s = BasisDefs();
    EXPECT_EQ(s.GetValue(QStringLiteral("Bedname")), QStringLiteral("MAI"));
    // The operator and program names are joined with an underscore.
    EXPECT_EQ(s.GetValue(QStringLiteral("BED_PROG")), QStringLiteral("MAI_VAMO"));
    EXPECT_EQ(s.GetValue(QStringLiteral("Gruppe")), QStringLiteral("CHEF"));
    EXPECT_EQ(s.GetValue(QStringLiteral("Mandname")), QStringLiteral("Muster GmbH"));
    // The client number "007" in the database comes back as 7, so leading zeros are dropped.
    EXPECT_EQ(s.GetValue(QStringLiteral("MandNr")), QStringLiteral("7"));
    EXPECT_EQ(s.GetValue(QStringLiteral("BedPass")), QStringLiteral("Mai-pw"));
    EXPECT_EQ(s.GetValue(QStringLiteral("MandPfad")), dataRoot + QStringLiteral("Mandanten/Firma/"));
    EXPECT_EQ(s.GetDate(QStringLiteral("STARTDATUM")), QDate(2026, 3, 1));
    // The menu memo is split at CRLF into list lines.
    EXPECT_EQ(s.List(QStringLiteral("Menue")), (QStringList{QStringLiteral("[MENUE]"), QStringLiteral("Datei")}));
    EXPECT_EQ(s.List(QStringLiteral("GruppeEinstellung")), QStringList{QStringLiteral("Farbe=1")});
    EXPECT_EQ(s.List(QStringLiteral("Temp")), QStringList{QStringLiteral("R1")});
    // The client's system settings (FA1.M1).
    EXPECT_EQ(s.List(QStringLiteral("System")), (QStringList{QStringLiteral("KALK.EK=J"), QStringLiteral("WAEHRUNG=EUR")}));
    // The operator list keeps the client's folder name, not its full path.
    EXPECT_EQ(LineValue(s.List(QStringLiteral("Bediener")), QStringLiteral("MandPfad")), QStringLiteral("Firma"));
    EXPECT_EQ(process->DbProgVersion, QStringLiteral("3.2.1"));
    // The W5 value, unscrambled.
    EXPECT_EQ(process->TakeoverPassword, QStringLiteral("uebernahme"));
    EXPECT_TRUE(process->programLines.contains(QStringLiteral("VAMOKONV")));

    // Exactly one lock request: the file $BEDIENER$ with the operator as the reference, made by
    // operator_program from this computer.
    ASSERT_EQ(lock.requests.size(), 1);
    EXPECT_EQ(lock.requests[0].datei, QStringLiteral("$BEDIENER$"));
    EXPECT_EQ(lock.requests[0].referenz, QStringLiteral("MAI"));
    EXPECT_EQ(lock.requests[0].bediener, QStringLiteral("MAI_VAMO"));
    EXPECT_EQ(lock.requests[0].rechner, QStringLiteral("pc1"));

    // The client file: name from the company row, the relative name kept, credentials scrambled, unknown keys kept,
    // readable by its owner only.
    const auto m = MandantFile::Load(file);
    ASSERT_TRUE(m);
    // The placeholder name is replaced by number_name from the company row.
    EXPECT_EQ(m->value(mandant_key::Mandname), QStringLiteral("7_Muster GmbH"));
    EXPECT_EQ(m->value(mandant_key::DatabaseName), QStringLiteral("BRQ.FDB"));
    // Empty for a relative database name; the absolute-name test expects the path here instead.
    EXPECT_EQ(m->value(mandant_key::DbUncPfad), QString());
    EXPECT_EQ(m->databaseUser(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(m->value(QStringLiteral("VAMO_DesktopColor")), QStringLiteral("clRed"));
    // The 0x7077 mask keeps Qt's owner, group and other bits and drops the separate user bits,
    // which depend on who runs the test.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, ClientFilePermissions & 0x7077);
}

// A client whose conversion has not ended (the converter's work protocol in its folder: the run was broken off or
// still works) is refused with the reason, whoever logs on; the database is not opened and the client file stays as
// it was. The protocol made final, the same logon succeeds.
TEST_F(LogonOnDatabase, AClientWhoseConversionHasNotEndedIsRefusedWithTheReason)
{
    createDatabase(QStringLiteral("7_Firma"), QStringLiteral("BRQ.GDB"), versioned("3.2.1"));
    const QString file = writeClientFile(QStringLiteral("7_Firma"), QStringLiteral("BRQ.GDB"));
    // A protocol whose name still holds ".laeuft" marks the conversion as unfinished.
    const QString work = root.write(QStringLiteral("Mandanten/7_Firma/VamoKonvertProtokoll.laeuft.txt"),
                                    "Konvertierung gestartet\r\nImportiere Buchungen aus Geschäftsjahr 2004\r\n");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The client file's bytes are saved to prove later that the refusal leaves it untouched.
    const QByteArray before = f.readAll();
    f.close();
    // The name does not matter: MAI, ADMIN and an empty name are all refused the same way.
    for (const char* op : {"MAI", "ADMIN", ""}) {
        SCOPED_TRACE(op);
        // Cleared on each pass so that exactly one message per logon is counted.
        shownTexts.clear();
        const auto step = logon(op, "Mai-pw");
        EXPECT_EQ(step.next, Next::Stay);
        ASSERT_EQ(shownTexts.size(), 1) << shownTexts.join(u'\n').toStdString();
        EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("Konvertierung des Mandanten '7_Firma' wurde abgebrochen")))
            << shownTexts[0].toStdString();
        EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("erneut"))) << shownTexts[0].toStdString();
        EXPECT_FALSE(session.Connected());
        // No connection and no lock attempt, because the refusal comes before the database is
        // opened.
        EXPECT_TRUE(lock.requests.empty());
        // Still listed: the user sees which client it is and why it cannot be opened.
        EXPECT_EQ(process->rowOfFolder(QStringLiteral("7_Firma")), 0);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // Renaming the protocol to its final name is all that lets the same logon through.
    ASSERT_TRUE(QFile::rename(work, dataRoot + QStringLiteral("Mandanten/7_Firma/VamoKonvertProtokoll.txt")));
    shownTexts.clear();
    EXPECT_EQ(logon("MAI", "Mai-pw").next, Next::Accept) << shownTexts.join(u'\n').toStdString();
}

// A client file's name is never rewritten with the route the connection took: relative names stay relative,
// absolute ones stay as written (the session still knows the connection name).
TEST_F(LogonOnDatabase, DatabaseNamesAreKeptAsWrittenWhateverTheRoute)
{
    const QString path = createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned("3.2.1"));
    // A second client folder reaches the first one's database through a relative name with
    // backslashes.
    const QString relative = writeClientFile(QStringLiteral("Zweit"), QStringLiteral("..\\Firma\\BRQ.FDB"));
    ASSERT_EQ(logon("MAI", "Mai-pw").next, Next::Accept);
    EXPECT_EQ(MandantFile::Load(relative)->value(mandant_key::DatabaseName), QStringLiteral("..\\Firma\\BRQ.FDB"));
    // Closed because the session is shared and the next logon must connect anew.
    session.Close();

    QFile::remove(relative);
    const QString absolute = writeClientFile(QStringLiteral("Firma"), path);
    ASSERT_EQ(logon("MAI", "Mai-pw").next, Next::Accept);
    const auto m = MandantFile::Load(absolute);
    EXPECT_EQ(m->value(mandant_key::DatabaseName), path);
    EXPECT_EQ(m->value(mandant_key::DbUncPfad), path);
    // The process's full name carries the computer prefix, while the file keeps the bare path.
    EXPECT_EQ(process->FullDatabaseName, QStringLiteral("pc1/23050:") + path);
    session.Close();
    // The name kept opens the same database again; a connection name written by hand stays too.
    ASSERT_EQ(logon("MAI", "Mai-pw").next, Next::Accept);
    session.Close();
    QFile::remove(absolute);
    // A name with a computer prefix, written by hand, is kept exactly as written.
    const QString named = writeClientFile(QStringLiteral("Firma"), QStringLiteral("pc1:") + path);
    ASSERT_EQ(logon("MAI", "Mai-pw").next, Next::Accept);
    EXPECT_EQ(MandantFile::Load(named)->value(mandant_key::DatabaseName), QStringLiteral("pc1:") + path);
    EXPECT_EQ(process->FullDatabaseName, QStringLiteral("pc1/23050:") + path);
}

TEST_F(LogonOnDatabase, AReadErrorOnTheOperatorIsARefusalNotAFirstCall)
{
    ClientDb clientDb; // no VI row: it would be a first call if the read error counted as one
    // Without PASSWORT, reading the operator row fails.
    clientDb.passwortColumn = false;
    clientDb.operators = {{QStringLiteral("ADMIN"), QString()}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    EXPECT_EQ(logon("ADMIN", "").next, Next::Stay);
    // A single non-empty message is expected, but its key is not checked.
    ASSERT_EQ(shownTexts.size(), 1);
    EXPECT_FALSE(shownTexts[0].isEmpty());
    EXPECT_FALSE(session.Connected());
}

TEST_F(LogonOnDatabase, MissingTablesAndDatabasesTakeTheClientOutOfTheList)
{
    // Client A has a database without user tables; client B names a database file that does not
    // exist.
    ClientDb noUsers;
    noUsers.userTables = false;
    createDatabase(QStringLiteral("A"), QStringLiteral("BRQ.FDB"), noUsers);
    writeClientFile(QStringLiteral("A"), QStringLiteral("BRQ.FDB"));
    writeClientFile(QStringLiteral("B"), QStringLiteral("fehlt.fdb"));
    // The first client is tried, refused for its missing tables and dropped, which leaves only B.
    ASSERT_EQ(logon("ADMIN", "").next, Next::Stay);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_669")});
    ASSERT_EQ(process->clients().size(), 1);
    EXPECT_EQ(process->clients()[0].MandPfad, QStringLiteral("B"));

    shownKeys.clear();
    // Selects B, whose database is missing, so it is refused under its own key and dropped as
    // well.
    process->setCurrent(0);
    EXPECT_EQ(process->Logon(QStringLiteral("ADMIN"), QString()).next, Next::Stay);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_251")});
    EXPECT_TRUE(process->clients().isEmpty());
    EXPECT_TRUE(QFile::exists(dataRoot + QStringLiteral("Mandanten/B/Mandant.txt"))); // nothing deleted on disk
    // With the list empty, the same call starts the wizard instead of refusing.
    EXPECT_EQ(process->Logon(QStringLiteral("ADMIN"), QString()).next, Next::StartWizard);
}

TEST_F(LogonOnDatabase, ARefusedLogonWritesTheOperatorFileAndARefusedLockDisconnects)
{
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned("3.2.1"));
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    // A refused logon still records the client folder in the operator's file.
    ASSERT_EQ(logon("MAI", "falsch").next, Next::Stay);
    EXPECT_EQ(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI")),
              QStringList{QStringLiteral("MandPfad=Firma")});
    EXPECT_TRUE(process->operatorPickList().isEmpty()); // read at LoadClientList
    // Reloading the client list reads the operator file back into the pick list.
    process->LoadClientList();
    EXPECT_EQ(process->operatorPickList(), QStringList{QStringLiteral("MAI")});

    // MAI is active on another computer: the second logon is refused and leaves no connection.
    lock.held.insert(QStringLiteral("$BEDIENER$|MAI"), QStringLiteral("pc2"));
    shownKeys.clear();
    EXPECT_EQ(logon("MAI", "Mai-pw").next, Next::Stay);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_263")});
    EXPECT_FALSE(session.Connected());
    // ADMIN is not held.
    EXPECT_EQ(logon("ADMIN", "Adm1n").next, Next::Accept);
}

TEST_F(LogonOnDatabase, WithoutASessionLockNobodyLogsOn)
{
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned("3.2.1"));
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    auto env = environment();
    // With no lock, the logon is refused under the same key as a lock held elsewhere.
    env.lock = nullptr;
    LogonProcess p(env);
    p.LoadClientList();
    EXPECT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Stay);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_263")});
    EXPECT_FALSE(session.Connected());
}

TEST_F(LogonOnDatabase, OperatorExitSwitchesLanguageAndSelectsTheLastClient)
{
    writeClientFile(QStringLiteral("A"), QStringLiteral("a.fdb"));
    writeClientFile(QStringLiteral("B"), QStringLiteral("b.fdb"));
    // The folder is written as lower-case "b", and the language is given but empty.
    root.write(QStringLiteral("Bediener/VAMO_MAI.txt"), "MandPfad=b\r\nSprache=\r\n");
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
    QStringList commands;
    // Records the name of each command run, to see whether the language is switched.
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) { commands.append(r.Name); };
    LogonProcess p(environment());
    p.LoadClientList();
    QString name = QStringLiteral("MAI");
    EXPECT_TRUE(p.OperatorExit(name));
    BasisDefs().OnExecuteCommand = {};
    // The empty language in the file means German, so one Sprache command moves the program from
    // ENG to DEU.
    EXPECT_EQ(commands, QStringList{QStringLiteral("Sprache")});
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Sprache")), QStringLiteral("DEU"));
    // Row 1 is B, found despite the case of "b" in the operator file.
    EXPECT_EQ(p.current(), 1);
    QString empty;
    // An empty name is filled with ADMIN, and the result is false because ADMIN has no file.
    EXPECT_FALSE(p.OperatorExit(empty)); // no file for ADMIN
    EXPECT_EQ(empty, QStringLiteral("ADMIN"));
}

TEST_F(LogonOnDatabase, AnEmptyOperatorLanguageIsTheGermanLanguageFilesCode)
{
    // The program runs in German ("DEU"): an operator file without a language switches nothing, so a client
    // change keeps the password box filled.
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    // This file has no Sprache key at all, and the client list is never loaded in this test.
    root.write(QStringLiteral("Bediener/VAMO_MAI.txt"), "MandPfad=A\r\n");
    QStringList commands;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString&) { commands.append(r.Name); };
    LogonProcess p(environment());
    QString name = QStringLiteral("MAI");
    // False because no language change was needed while the program already runs in German.
    EXPECT_FALSE(p.OperatorExit(name));
    BasisDefs().OnExecuteCommand = {};
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Sprache")), QStringLiteral("DEU"));
    // The operator list still receives the German code for the missing language.
    EXPECT_EQ(LineValue(BasisDefs().List(QStringLiteral("Bediener")), QStringLiteral("Sprache")), QStringLiteral("DEU"));
}

} // namespace
