// A job runs at the level of the job management's menu line: before its start it asks that level for the kind of
// write of each active action (a deleting import and the reset of an allocation level 0, an import and an
// allocation's booking up to 1, an export or an output any level that may stamp the start, which level 3 may not).
// A refused job stores nothing, whether it is started by the button or by an autostart line at the logon; at level 3
// the start button is grey.
#include "JobClient.h"
#include "JobMenu.h"

#include "exchange/import/Mapping.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "tests/DatabaseDigest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace vamo::exchange::jobs::test {

// The kinds of job action whose start is checked against the rights level.
enum class JobKind { Export, Import, DeletingImport, Allocation, AllocationReset };

// One test parameter: the action kind, the rights level of the menu line, and whether the job is
// expected to run at that level.
struct JobCase {
    JobKind kind;
    int level;
    bool runs;
};

// The array is indexed by the enum's order and must stay aligned with JobKind. The name also
// becomes the job's BEZEICHNUNG and the job named in the autostart line.
inline const char* kindName(JobKind k)
{
    static const char* const names[] = {"Export", "Import", "Löschender Import", "ILV", "ILV zurücksetzen"};
    return names[int(k)];
}

// Used by gtest to print a parameter, for example "Import at level 2 is refused".
inline void PrintTo(const JobCase& c, std::ostream* os)
{
    *os << kindName(c.kind) << " at level " << c.level << (c.runs ? " runs" : " is refused");
}

namespace {

// Builds the single action of job 1. Export returns early without period values; every other kind
// gets the June to August 2024 periods appended at the end.
ActionValues actionOf(JobKind kind)
{
    const ActionValues periods{{"vonperiode", QStringLiteral("06 (06.2024)")},
                               {"bisperiode", QStringLiteral("08 (08.2024)")},
                               {"kzzeitraum", QStringLiteral("K")}};
    ActionValues a;
    switch (kind) {
    case JobKind::Export:
        return {{"Bezeichnung", QStringLiteral("Stellen")}, {"Art", QStringLiteral("Export")}, {"Aktiv", QStringLiteral("1")},
                {"Tabelle", QStringLiteral("KST - Kostenstellen")}, {"exporttabelle", QStringLiteral("KST.csv")}};
    case JobKind::Import:
    case JobKind::DeletingImport:
        // Import and DeletingImport differ only in ImportArt, "2" versus "3".
        a = {{"Bezeichnung", QStringLiteral("Buchungen")}, {"Art", QStringLiteral("Import")}, {"Aktiv", QStringLiteral("1")},
             {"Satzart", QStringLiteral("K")}, {"importnr", QStringLiteral("1")},
             {"ImportArt", kind == JobKind::Import ? QStringLiteral("2") : QStringLiteral("3")}};
        break;
    case JobKind::Allocation:
    case JobKind::AllocationReset:
        // Allocation and AllocationReset differ only in KZBUCHEN, "E" versus "Zurücksetzen".
        a = {{"Bezeichnung", QStringLiteral("Verteilen")}, {"Art", QStringLiteral("ILV")}, {"Aktiv", QStringLiteral("1")},
             {"KALKNR", QStringLiteral("1")},
             {"KZBUCHEN", kind == JobKind::Allocation ? QStringLiteral("E") : QStringLiteral("Zurücksetzen")},
             {"KZIST", QStringLiteral("1")}};
        break;
    }
    a.insert(a.end(), periods.begin(), periods.end());
    return a;
}

} // namespace

// A parameterised fixture that is also the job client; the database and folder come from its
// ClientDb, and the folder is given with a trailing slash.
class JobRights : public ::testing::TestWithParam<JobCase>, public JobClientBase {
protected:
    TsDatabase& database() override { return client.db(); }
    QString folder() override { return client.folder() + QLatin1Char('/'); }
    void SetUp() override
    {
        // The client tables are filled before setUp runs; the import file and the job are added
        // after it.
        fillJobClient([this](const QString& sql, const QVariantList& p) { client.exec(sql, p); });
        setUp();
        // A posting file of the import definition 1 and the postings an earlier run of it imported.
        std::vector<import::MappingRow> rows;
        for (const auto& [quelle, ziel] : {std::pair{"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
                                           {"TEXT", "Buchungstext"}, {"SH", "SollHaben"}, {"BETRAG", "Betrag"}})
            rows.push_back({QString::fromUtf8(quelle), 0, QString::fromUtf8(ziel), {}});
        const QString file = client.folder() + QStringLiteral("/buchungen.csv");
        QFile f(file);
        // The return value of open is not checked.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("KST;KOART;DATUM;TEXT;SH;BETRAG\r\n100;4000;15.06.2024;Juni;S;100\r\n");
        f.close();
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                                   "DEFINITION, AUSWAHL) values ('K', 1, 'Buchungen CSV', 'K_BUCH', 'CSV', ?, ?, '1')"),
                    {file, import::mappingText(rows)});
        // Job 1 is named after the kind and holds exactly the action built by actionOf.
        client.exec(QStringLiteral("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION) values (1, ?, ?)"),
                    {QString::fromUtf8(kindName(GetParam().kind)), actionListText({actionOf(GetParam().kind)})});
    }
    void TearDown() override { tearDown(); }

    // STARTBED is trimmed, so it is empty while the job has not been started and "TST" after a
    // run.
    QString startedBy() { return client.value(QStringLiteral("select trim(STARTBED) from K_JOBS where JOBNR = 1")).toString(); }
    // A refusal is recognised by the word "Bedienerrechte" anywhere in the collected messages.
    bool refusalShown() const { return messages.join(u'|').contains(QStringLiteral("Bedienerrechte")); }

    vamo::test::ClientDb client;
};

TEST_P(JobRights, TheStartButtonRunsTheJobOnlyWhereTheLevelAllowsEachAction)
{
    const JobCase c = GetParam();
    // No autostart lines; the case's level is written into the menu line of the job management.
    JobMenu menu({}, c.level);
    // Requests to the archive and report plug-ins are passed to the fixture's command handler.
    menu.plugins = [this](const CommandRequest& r, QString& result) { command(r, result); };
    QStringList before;
    QStringList protocol;
    bool startEnabled = false;
    ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
        auto& form = static_cast<TKJobverwaltung&>(f);
        // The digest is taken inside the opened form, so changes made by opening the form are not
        // counted as the job's writes.
        before = vamo::test::databaseDigest(client.db());
        // Read before the click: at level 3 the button must already be disabled, and a click on it
        // then does nothing.
        startEnabled = form.SB_StartJob->isEnabled();
        QTest::mouseClick(form.SB_StartJob, Qt::LeftButton);
        protocol = form.Protocol();
    }));
    const QString text = protocol.join(u'\n') + QLatin1Char('\n') + messages.join(u'|');
    EXPECT_EQ(startEnabled, c.level < 3);
    if (c.runs) {
        EXPECT_EQ(startedBy(), QStringLiteral("TST")) << text.toStdString();
        EXPECT_FALSE(refusalShown()) << text.toStdString();
        // A run counts as successful with either a clean finish or one reported notice.
        EXPECT_TRUE(protocol.contains(QStringLiteral("*** Job erfolgreich abgearbeitet. *** "))
                    || protocol.contains(QStringLiteral("*** Hinweise (1) gefunden. *** ")))
            << text.toStdString();
    } else {
        // A refused job leaves the database digest unchanged, sets no STARTBED and archives
        // nothing. A refusal message is expected only below level 3, because at level 3 the click
        // hits a disabled button.
        EXPECT_EQ(vamo::test::databaseDigest(client.db()), before) << text.toStdString();
        EXPECT_TRUE(startedBy().isEmpty());
        EXPECT_TRUE(archived.empty());
        EXPECT_EQ(refusalShown(), c.level < 3) << text.toStdString();
    }
}

// The same rule for a job that an autostart line of the menu starts after the logon: the line's level decides.
TEST_P(JobRights, AnAutostartLineRunsTheJobOnlyWhereTheLevelAllowsEachAction)
{
    const JobCase c = GetParam();
    // The digest is taken before the menu is built, because the autostart line starts the job
    // while the menu is being set up.
    const QStringList before = vamo::test::databaseDigest(client.db());
    JobMenu menu({QStringLiteral("901=2,\"Jobs\",\"TKJobverwaltung|%1|||\",,%2,\"\",-1")
                      .arg(QString::fromUtf8(kindName(c.kind)))
                      .arg(c.level)});
    menu.plugins = [this](const CommandRequest& r, QString& result) { command(r, result); };
    QElapsedTimer waited;
    waited.start();
    // Polls in 100 ms steps for up to 20 seconds until the job has started or a refusal has been
    // shown.
    while (startedBy().isEmpty() && !refusalShown() && waited.elapsed() < 20000)
        QTest::qWait(100);
    // An extra wait lets the events that follow the first sign be processed before the checks.
    QTest::qWait(200);
    if (c.runs) {
        EXPECT_EQ(startedBy(), QStringLiteral("TST")) << messages.join(u'|').toStdString();
        EXPECT_FALSE(refusalShown()) << messages.join(u'|').toStdString();
    } else {
        // Unlike the button at level 3, the autostart line shows the refusal at every refused
        // level.
        EXPECT_TRUE(refusalShown()) << messages.join(u'|').toStdString();
        EXPECT_EQ(vamo::test::databaseDigest(client.db()), before);
    }
}

// Each kind is tested at its highest allowed level and at higher levels; for example, an import
// runs at 1 and is refused at 2 and 3, and a deleting import runs only at 0.
INSTANTIATE_TEST_SUITE_P(JobRights, JobRights,
                         ::testing::Values(JobCase{JobKind::Export, 1, true}, JobCase{JobKind::Export, 2, true},
                                           JobCase{JobKind::Export, 3, false}, JobCase{JobKind::Import, 1, true},
                                           JobCase{JobKind::Import, 2, false}, JobCase{JobKind::Import, 3, false},
                                           JobCase{JobKind::DeletingImport, 0, true},
                                           JobCase{JobKind::DeletingImport, 1, false},
                                           JobCase{JobKind::DeletingImport, 2, false},
                                           JobCase{JobKind::Allocation, 1, true},
                                           JobCase{JobKind::Allocation, 2, false},
                                           JobCase{JobKind::Allocation, 3, false},
                                           JobCase{JobKind::AllocationReset, 0, true},
                                           JobCase{JobKind::AllocationReset, 1, false},
                                           JobCase{JobKind::AllocationReset, 2, false}));

} // namespace vamo::exchange::jobs::test
