/*
 * A test fixture base for the job tests: it records what the program under test sends to the
 * message and command hooks. setUp puts the given database and a fixed operator, program and
 * client folder into the global settings, then creates the data modules and their registrations,
 * so it must run after the database holds its rows. tearDown removes the hooks first and then
 * releases the modules in the reverse order of their creation. command keeps every command. For
 * the archive plug-in it reads the file named in the request and answers with a numbered entry;
 * every other name is answered from replies. actionListText and fillJobClient supply the stored
 * job definitions and the client rows.
 */
#pragma once
// The "job client": fiscal year 2024 closed up to 31.05.2024, current period 6; cost centres 100 and 200 (200
// blocked), cost type 4000; calculation 1 with distribution rows on K100 and K200; actual cost lines; a CSV
// posting definition. Messages are answered Yes and recorded; commands are recorded, the archive plug-in numbers
// the documents it is given, other commands are answered from `replies`.
#include <QWidget>

#include "exchange/ExchangeForms.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/jobs/JobActions.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSetText.h"
#include "framework/data/MemTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace vamo::exchange::jobs::test {

// One command in the order it was sent: its name and the text of its start request.
struct SentCommand {
    QString name;
    QString start;
};

// One action of a job's list: field=value pairs.
using ActionValues = std::vector<std::pair<const char*, QString>>;

// Builds the text a job stores as its action list. Each field name must be one defineActionFields
// knows, and each inner vector becomes one record in list order.
inline QString actionListText(const std::vector<ActionValues>& actions)
{
    TMemTable t;
    defineActionFields(t.FieldDefs());
    t.CreateTable();
    t.Open();
    for (const ActionValues& a : actions) {
        t.Append();
        for (const auto& [field, value] : a)
            t.FieldByName(QString::fromLatin1(field)).SetAsString(value);
        t.Post();
    }
    // No actions give an empty string instead of the text of an empty table.
    return actions.empty() ? QString() : DataSetToText(t);
}

class JobClientBase {
public:
    // The database may stay null here; fixtures that hold their own database override database()
    // instead.
    explicit JobClientBase(TsDatabase* database = nullptr) : db_(database) {}

    void setUp()
    {
        TsDatabase& db = database();
        // The database is set before the data modules are built on it.
        BasisDefs().Database = &db;
        BasisDefs().SetValue(QStringLiteral("BedName"), QStringLiteral("TST"));
        BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TST_VAMO"));
        BasisDefs().SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        BasisDefs().SetValue(QStringLiteral("MandPfad"), folder());
        // Each registration takes the module created just before it, so each module must exist
        // first.
        dm = std::make_unique<datamodule::TDM_Vamo>(BasisDefs(), &db);
        dmRegistration = std::make_unique<datamodule::DM_VamoRegistration>(*dm);
        impExp = std::make_unique<import::TDM_ImpExp>(&db);
        impExpRegistration = std::make_unique<import::DM_ImpExpRegistration>(*impExp);
        // No first-use company form at a logon of the main window.
        dm->FormAvailable = [](const QString&) { return false; };
        // The client name is set before LoadClientSettings reads the settings.
        BasisDefs().SetValue(QStringLiteral("Mandname"), QStringLiteral("Muster GmbH"));
        dm->LoadClientSettings();
        // Every message is recorded and answered Yes. Questions such as the delete and save
        // prompts therefore always go ahead, and tests check their text in messages.
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return int(mrYes);
        });
        // All plug-in commands go through command, which records them before answering.
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) { command(r, result); };
        registerExchangeForms();
    }
    void tearDown()
    {
        // The hooks go first, so nothing reaches this object's lambdas while the modules are being
        // released.
        BasisDefs().OnExecuteCommand = nullptr;
        setMessageSeam({});
        impExpRegistration.reset();
        impExp.reset();
        dmRegistration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    // Virtual so a fixture can supply the database and folder it creates; the defaults use db_ and
    // folder_.
    virtual TsDatabase& database() { return *db_; }
    virtual QString folder() { return folder_; }

    // Records each command. It emulates the archive plug-in: it reads the file from the request,
    // keeps its subject, keyword and lines, and sets a reply. Any other name gets its reply from
    // replies, then onCommand is called; onCommand is not called for the archive plug-in.
    void command(const CommandRequest& r, QString& result)
    {
        commands.push_back({r.Name, r.Start});
        // The archive plug-in is recognised without regard to case.
        if (r.Name.compare(QStringLiteral("zqArchiv.dll"), Qt::CaseInsensitive) == 0) {
            QHash<QString, QString> in;
            // The request is CRLF-separated key=value lines. section(u'=', 1) keeps everything
            // after the first '=', so a value that itself contains '=' is kept whole.
            for (const QString& line : r.Start.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                in.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
            QFile file(in.value(QStringLiteral("FileName")));
            // An unreadable file leaves result unchanged and records nothing in archived, though
            // the command itself was recorded.
            if (!file.open(QIODevice::ReadOnly))
                return;
            // The archived file is read as windows-1252 text.
            const QString text = QStringDecoder("windows-1252").decode(file.readAll());
            // The split is cut to the number of CRLFs, which drops the empty piece after the final
            // CRLF: "a\r\nb\r\n" gives ["a", "b"].
            archived.push_back({in.value(QStringLiteral("Betreff")), in.value(QStringLiteral("Stichwort")),
                                text.split(QStringLiteral("\r\n")).mid(0, text.count(QStringLiteral("\r\n")))});
            // LfdNr is the number of entries after this one was added, so the first archived
            // document gets 1. The three-string arg fills %2 to %4 with reference, subject and
            // keyword, and the last arg puts the file size into %5.
            result = QStringLiteral("LfdNr=%1\r\nReferenz=%2\r\nBetreff=%3\r\nStichwort=%4\r\nKzArt=T\r\n"
                                    "FileExt=txt\r\nFileSize=%5\r\nCreateDatum=03.02.2025 10:11:12\r\nCreateBed=TST")
                         .arg(archived.size())
                         .arg(in.value(QStringLiteral("Referenz")), in.value(QStringLiteral("Betreff")),
                              in.value(QStringLiteral("Stichwort")))
                         .arg(file.size());
            return;
        }
        // A name missing from replies is answered with an empty string. QHash keys compare with
        // case, unlike the archive check above.
        result = replies.value(r.Name);
        if (onCommand)
            onCommand(r);
    }

    // Counts recorded commands with this name, ignoring case.
    int count(const char* name) const
    {
        int n = 0;
        for (const SentCommand& c : commands)
            n += c.name.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
        return n;
    }

    // One document the archive plug-in received: subject, keyword and the lines of its file.
    struct Archived {
        QString subject, keyword;
        QStringList lines;
    };

    std::unique_ptr<datamodule::TDM_Vamo> dm;
    std::unique_ptr<datamodule::DM_VamoRegistration> dmRegistration;
    std::unique_ptr<import::TDM_ImpExp> impExp;
    std::unique_ptr<import::DM_ImpExpRegistration> impExpRegistration;
    QStringList messages;
    std::vector<SentCommand> commands;
    std::vector<Archived> archived;
    // Replies by exact plug-in name, for commands other than the archive plug-in.
    QHash<QString, QString> replies;
    // Called after the reply is set, for every command that is not the archive plug-in.
    std::function<void(const CommandRequest&)> onCommand;

protected:
    TsDatabase* db_ = nullptr;
    QString folder_;
};

// The job client's rows (statements on a database given by `exec`).
inline void fillJobClient(const std::function<void(const QString&, const QVariantList&)>& exec)
{
    // The fiscal year 2024 for the client, running from January to December.
    exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                        "'01.01.2024', '31.12.2024')"), {});
    // Closed up to 31.05.2024 with current period 6, so period 6 is the first one still open.
    exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER, ILVGRUNDLAGE) values (1, '31.05.2024', 6, 'A')"), {});
    exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')"), {});
    // KZSPERREN '2' marks cost centre 200 as blocked; a job run reports a note for it.
    exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, KZSPERREN) values (200, 'Gesperrt', '2')"), {});
    exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (300, 'Empfänger')"), {});
    exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4000, 'Löhne', '1')"), {});
    exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values ('0', 1, 'Monat')"), {});
    exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH, KZVERTEIL) values ('V', 1, 'Verteilung', 'P')"), {});
    // The insert-select takes the VERTEILNR of the distribution row inserted just before it, so it
    // must come after that row.
    exec(QStringLiteral("insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT) select VERTEILNR, 1, 'K300', 100, 100 "
                        "from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1"), {});
    // Calculation 1 has two distribution rows, on K100 and on K200; the second names the blocked
    // cost centre.
    exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                        "values (1, 1, 'J', 'V', 1, 'K100', 4000)"), {});
    exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                        "values (1, 2, 'J', 'V', 1, 'K200', 4000)"), {});
    // Cost lines under journal numbers of the postings' generator, as postings leave them.
    for (int month = 6; month <= 8; ++month)
        exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                            "values ('K100', 4000, ?, 'IST', gen_id(BRQ_VAMO_BUCH_JOURNALNR, 1), 1, 100, 10)"),
             {202400 + month});
}

} // namespace vamo::exchange::jobs::test
