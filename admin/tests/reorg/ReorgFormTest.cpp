/*
 * Drives the reorganisation window against a temporary embedded database. The fixture points the
 * global database at it, creates the form by its registered name, sets the TReorg paths and login,
 * and writes one metadata file into the test's meta folder. Tests call handlers directly or click
 * through QTest, then read the outcome from the protocol text, the buttons and the system tables.
 * Message and file dialogs are replaced by seams that return set answers, and they are cleared
 * again before the test ends. A parameterised suite checks which runs each rights level allows,
 * and a last test repeats check and correction over a server when one is configured.
 */
#include "admin/reorg/ReorgForm.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "admin/tests/reorg/ReorgFixture.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/formats/XmlDataWriter.h"
#include "tests/DatabaseDigest.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::reorg;
using vamo::test::TempDatabase;
using vamo::test::TempDir;
using vamo::test::writeMeta;

namespace {

// ARTIKEL gets a key index and a trigger fed by a generator, LAGER only columns. The trigger block
// comes before its table, and the tests still expect a correction without FEHLER.
const char* const structureMeta = R"(CREATE DOMAIN BRQ_LONG AS INTEGER;
--
CREATE DOMAIN BRQ_CHAR20 AS VARCHAR(20);
--
CREATE GENERATOR GEN_ARTIKEL;
--
CREATE TRIGGER ARTIKEL_BI FOR ARTIKEL
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ARTIKEL, 1);
END
--
[ARTIKEL.FELDER]
ID=BRQ_LONG NOT NULL
NAME=BRQ_CHAR20
--
[ARTIKEL.INDIZES]
ARTIKEL_ID=*,+,ID
--
[LAGER.FELDER]
ID=BRQ_LONG NOT NULL
ORT=BRQ_CHAR20
--
)";

// The factory returns a base pointer, and the cast relies on "TReorg" naming a TReorgForm once
// registerReorgForm has run. The caller owns the form.
std::unique_ptr<TReorgForm> makeForm()
{
    registerReorgForm();
    return std::unique_ptr<TReorgForm>(static_cast<TReorgForm*>(vamo::forms::CreateFormByName(QStringLiteral("TReorg"), {})));
}

class ReorgForm : public ::testing::Test {
protected:
    // The global database is set before the form is created and is cleared in TearDown only after
    // the form is destroyed.
    void SetUp() override
    {
        BasisDefs().Database = &t.db();
        form = makeForm();
        ASSERT_NE(form, nullptr);
        TReorg& r = form->reorg();
        r.DatabaseName = t.path();
        r.MetaPfad = folder();
        r.ImportPfad = folder();
        r.DBUser = QStringLiteral("SYSDBA");
        r.DBPassword = QStringLiteral("x");
        writeMeta(folder(), QStringLiteral("01artikel.meta"), QString::fromUtf8(structureMeta));
    }
    void TearDown() override
    {
        // The form goes first, while the database and the message seam it may call are still in
        // place.
        form.reset();
        ::setMessageSeam({});
        BasisDefs().Database = nullptr;
    }
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("meta")); }
    QString protocol() const { return form->RE_Prot->toPlainText(); }
    // Firebird stores unquoted names in upper case, so callers pass ARTIKEL, not artikel.
    bool hasTable(const QString& name)
    {
        return t.db()
                   .SelectRow(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                              {{QStringLiteral("N"), name}})
                   .value(0)
                   .toInt()
            == 1;
    }

    // Members are destroyed in reverse order, so form would also go before dir and t without the
    // reset.
    TempDatabase t;
    TempDir dir;
    std::unique_ptr<TReorgForm> form;
};

// Before show(), the correction waits for a check, the progress bar and tab bar are hidden, and
// the start button reads "Prüfen". The popup's entries are compared with "-" standing for
// separators.
TEST(ReorgFormDesign, LoadsWithItsControlsAndMenuBeforeItIsShown)
{
    auto form = makeForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->formKey(), QStringLiteral("TReorg"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Reorganisation"));
    EXPECT_FALSE(form->BT_Korrektur->isEnabled());
    EXPECT_TRUE(form->BT_Start->isEnabled());
    EXPECT_EQ(form->BT_Start->text(), QStringLiteral("Prüfen"));
    EXPECT_FALSE(form->PB_Anz->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PC_Reorg->tabBar()->isVisibleTo(form.get()));
    EXPECT_EQ(form->PC_Reorg->currentWidget(), form->TS_Reorg);
    EXPECT_TRUE(form->RE_Prot->isReadOnly());
    EXPECT_EQ(form->RE_Prot->lineWrapMode(), QTextEdit::NoWrap);

    auto* popup = form->findChild<QMenu*>(QStringLiteral("Deletepopup"));
    ASSERT_NE(popup, nullptr);
    QStringList entries;
    for (QAction* a : popup->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{"Datenbankpfad setzen", "-", "Metadaten speichern", "Metadatenpfad setzen", "-",
                                    "Vorgabedatenpfad setzen", "Vorgabedaten einfügen", "-", "Löschen Trigger",
                                    "Löschen Trigger, Proceduren", "Löschen Trigger, Proceduren, Functions",
                                    "Löschen Trigger, Proceduren, Functions, Indizees"}));
}

// Without OnProgress, (0, 4) sets the maximum to 4, each (-1, x) adds one step so two calls give
// 2, and (5, 10) changes neither value nor maximum. Once OnProgress is set, the call goes to it
// and the bar stays at 2.
TEST(ReorgFormDesign, WithoutACallbackTheBarFollowsZeroAndMinusOneAndIgnoresOtherPositions)
{
    auto form = makeForm();
    form->SetProgress(0, 4);
    EXPECT_EQ(form->PB_Anz->maximum(), 4);
    form->SetProgress(-1, 0);
    form->SetProgress(-1, 0);
    EXPECT_EQ(form->PB_Anz->value(), 2);
    form->SetProgress(5, 10);
    EXPECT_EQ(form->PB_Anz->value(), 2);
    EXPECT_EQ(form->PB_Anz->maximum(), 4);

    std::vector<std::pair<int, int>> seen;
    form->reorg().OnProgress = [&](int p, int m) { seen.emplace_back(p, m); };
    form->SetProgress(5, 10);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{5, 10}}));
    EXPECT_EQ(form->PB_Anz->value(), 2);
}

// Showing titles the window "Reorg <path>" and lists 01artikel.meta checked. The folder holds no
// XML file, so the table list is empty.
TEST_F(ReorgForm, ShowingListsTheFilesCheckedAndNamesTheDatabase)
{
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Reorg <") + t.path() + QLatin1Char('>'));
    ASSERT_EQ(form->LB_Metadaten->count(), 1);
    EXPECT_EQ(form->LB_Metadaten->item(0)->text(), QStringLiteral("01artikel.meta"));
    EXPECT_EQ(form->LB_Metadaten->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(form->LB_XMLTabelle->count(), 0);
}

TEST_F(ReorgForm, CheckAndCorrectionRunToTheEndWithProtocolAndProgress)
{
    form->show();
    int progressMaximum = -1;
    int progressSteps = 0;
    // Records the largest maximum seen and counts only changes to a positive value, so the reset
    // to 0 at the start of a run is not a step.
    QObject::connect(form->PB_Anz, &QProgressBar::valueChanged, [&](int v) {
        progressMaximum = std::max(progressMaximum, form->PB_Anz->maximum());
        progressSteps += v > 0 ? 1 : 0;
    });
    bool barShownDuringRun = false;
    // Samples the bar's visibility each time the protocol grows, because the bar is hidden again
    // once the run ends.
    QObject::connect(form->RE_Prot, &QTextEdit::textChanged,
                     [&] { barShownDuringRun = barShownDuringRun || form->PB_Anz->isVisibleTo(form.get()); });

    form->BT_StartClick();
    const QString check = protocol();
    EXPECT_TRUE(check.startsWith(QStringLiteral("BEGINN <"))) << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("MetaDaten:")));
    EXPECT_TRUE(check.contains(QStringLiteral("Es liegen Änderungen vor ")));
    EXPECT_TRUE(check.trimmed().endsWith(QLatin1Char('>')) && check.contains(QStringLiteral("\nENDE <")));
    EXPECT_TRUE(form->BT_Korrektur->isEnabled());
    EXPECT_TRUE(form->BT_Start->isEnabled());
    EXPECT_FALSE(form->PB_Anz->isVisibleTo(form.get()));
    EXPECT_FALSE(form->reorg().Running);

    form->BT_KorrekturClick();
    const QString run = protocol();
    EXPECT_FALSE(run.contains(QStringLiteral("BEGINN <"))) << "the correction starts a fresh protocol";
    EXPECT_TRUE(run.contains(QStringLiteral("TODO-Liste Start <"))) << run.toStdString();
    EXPECT_TRUE(run.contains(QStringLiteral("TODO-Liste Ende <")));
    EXPECT_FALSE(run.contains(QStringLiteral("FEHLER"))) << run.toStdString();
    EXPECT_TRUE(barShownDuringRun);
    EXPECT_GT(progressMaximum, 0);
    EXPECT_GT(progressSteps, 0);
    EXPECT_FALSE(form->BT_Korrektur->isEnabled());
    EXPECT_FALSE(form->PB_Anz->isVisibleTo(form.get()));
    EXPECT_TRUE(hasTable(QStringLiteral("ARTIKEL")));
    EXPECT_TRUE(hasTable(QStringLiteral("LAGER")));

    // A second check finds the database matching the file and leaves the correction disabled.
    form->BT_StartClick();
    EXPECT_TRUE(protocol().contains(QStringLiteral("Es liegen keine Änderungen vor !!!"))) << protocol().toStdString();
    EXPECT_FALSE(form->BT_Korrektur->isEnabled());
}

TEST_F(ReorgForm, UncheckedFilesTakeNoPartInTheCheck)
{
    form->show();
    form->LB_Metadaten->item(0)->setCheckState(Qt::Unchecked);
    form->BT_StartClick();
    EXPECT_TRUE(protocol().contains(QStringLiteral("MetaDaten:")));
    // Both the changes message and the no-changes message contain "Änderungen", so neither was
    // written: with no file checked, no result is reported and the correction stays off.
    EXPECT_FALSE(protocol().contains(QStringLiteral("Änderungen"))) << protocol().toStdString();
    EXPECT_FALSE(form->BT_Korrektur->isEnabled());
}

TEST_F(ReorgForm, ClosingDuringTheCorrectionAndAnsweringYesStopsBetweenStatements)
{
    form->show();
    form->BT_StartClick();
    ASSERT_TRUE(form->BT_Korrektur->isEnabled()) << protocol().toStdString();

    QStringList questions;
    ::setMessageSeam([&](const ::MessageRequest& r) {
        questions << r.key;
        return r.key == QLatin1String("SREORG_402") ? mrYes : mrNo;
    });
    // The first executed statement closes the window.
    QObject::connect(form->RE_Prot, &QTextEdit::textChanged, form.get(), [&] {
        if (form->isVisible() && form->RE_Prot->toPlainText().contains(QStringLiteral(" ok")))
            form->close();
    });
    form->BT_KorrekturClick();

    EXPECT_EQ(questions, QStringList{QStringLiteral("SREORG_402")});
    const QString run = protocol();
    EXPECT_TRUE(run.contains(QStringLiteral("Abgebrochen"))) << run.toStdString();
    // Exactly one statement ran before the stop, so the two tables cannot both exist.
    EXPECT_EQ(run.count(QStringLiteral(" ok")), 1) << run.toStdString();
    EXPECT_FALSE(form->busy());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(hasTable(QStringLiteral("LAGER")) && hasTable(QStringLiteral("ARTIKEL")));
}

TEST_F(ReorgForm, ClosingWhenIdleAsksNothing)
{
    form->show();
    QStringList questions;
    ::setMessageSeam([&](const ::MessageRequest& r) {
        questions << r.key;
        return int(mrYes);
    });
    // Closing while no run is busy neither asks a question nor sets CancelRequested.
    form->BT_EndeClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(form->reorg().CancelRequested);
}

TEST_F(ReorgForm, OtherUsersRefuseTheCorrectionWithTheWarningLines)
{
    form->show();
    form->BT_StartClick();
    ASSERT_TRUE(form->BT_Korrektur->isEnabled());
    TsDatabase other;
    other.Open(t.path(), vamo::test::embeddedParams());
    form->BT_KorrekturClick();
    EXPECT_TRUE(protocol().contains(QStringLiteral("ACHTUNG: 1 weitere(r) Benutzer in der Datenbank"))) << protocol().toStdString();
    EXPECT_TRUE(protocol().contains(QStringLiteral("KEINE REOERGANISATION MÖGLICH !!!!!!")));
    EXPECT_FALSE(protocol().contains(QStringLiteral("TODO-Liste")));
    EXPECT_FALSE(hasTable(QStringLiteral("ARTIKEL")));
}

TEST_F(ReorgForm, ChoosingADatabaseRenamesTheWindowAndTheNextCheckUsesIt)
{
    form->show();
    form->BT_StartClick();
    TempDatabase second;
    second.db().Close();
    // The seam checks the dialog's filter and returns the second database as if the user had
    // picked it.
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest& r) {
        EXPECT_EQ(r.filter, QStringLiteral("Datenbank (*.GDB)|*.GDB"));
        return second.path();
    });
    form->Datenbankpfadsetzen1Click();
    vamo::forms::setFileDialogSeam({});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Reorg <") + second.path() + QLatin1Char('>'));
    // The earlier check belonged to the first database, so the correction stays off until the next
    // check.
    EXPECT_FALSE(form->BT_Korrektur->isEnabled());
    form->BT_StartClick();
    EXPECT_TRUE(protocol().contains(second.path())) << protocol().toStdString();
    // second is a local of the test body and is gone before TearDown runs, so the form is released
    // here while second still exists.
    form.reset();
}

} // namespace

namespace {

// Each run of the form declares the kind of write it does and starts only where the form's level allows it: the
// default data insert and change rows (level 0 or 1), the correction and the deletions change the structure
// (level 0). Where the level forbids the run its start is grey, and the handler called all the same stores
// nothing: the database's tables, rows and structure stay as they were.
enum class ReorgStart { Correction, DefaultData, DropTriggers };

// One case: which run starts, the rights level the form gets, and whether that run should change
// the database.
struct ReorgRunCase {
    ReorgStart start;
    int level;
    bool runs;
};

// Names each case in gtest output. The array must follow the order of ReorgStart.
void PrintTo(const ReorgRunCase& c, std::ostream* os)
{
    static const char* const names[] = {"Korrektur", "XML -> DB Einfügen", "Löschen Trigger"};
    *os << names[int(c.start)] << " at level " << c.level << (c.runs ? " runs" : " is refused");
}

class ReorgFormRights : public ReorgForm, public ::testing::WithParamInterface<ReorgRunCase> {
protected:
    // ARTIKEL with its trigger in place and a default-data file with one new row of it.
    void prepareTables()
    {
        // Builds ARTIKEL and its trigger through TReorg directly, before any level is set, so the
        // case starts from a corrected database.
        TReorg& r = form->reorg();
        r.LoadMetaFileList();
        ASSERT_TRUE(r.Check());
        ASSERT_EQ(r.RunTodo(), 0);
        r.Check(); // the catalogue of what the database holds now
        QDir().mkpath(folder());
        // The default-data file goes into the meta folder, which is also ImportPfad. It holds
        // ARTIKEL's table definition and one row with ID 7.
        QFile f(QDir(folder()).filePath(QStringLiteral("artikel.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        vamo::exchange::XmlDataWriter w(f, BasisDefs().formats());
        const std::vector<vamo::exchange::XmlField> fields{{QStringLiteral("ID"), vamo::exchange::FieldType::Integer, 0},
                                                           {QStringLiteral("NAME"), vamo::exchange::FieldType::String, 20}};
        w.writeTableDef(QStringLiteral("ARTIKEL"), fields);
        w.beginTable(QStringLiteral("ARTIKEL"));
        w.writeRow({{QStringLiteral("ID"), QStringLiteral("7")}, {QStringLiteral("NAME"), QStringLiteral("Schraube")}});
        w.endTable();
        w.finish();
    }
    int count(const QString& sql) { return t.db().SelectRow(sql).value(0).toInt(); }
};

TEST_P(ReorgFormRights, EachRunStartsOnlyWhereTheLevelAllowsItsKindOfWrite)
{
    // The correction case keeps the database empty, so whether ARTIKEL exists afterwards shows
    // whether the correction ran.
    const ReorgRunCase c = GetParam();
    if (c.start != ReorgStart::Correction)
        prepareTables();
    form->Recht = quint8(c.level);
    form->show();
    // A digest of the whole database before any click, compared at the end for the refused cases.
    const QStringList before = vamo::test::databaseDigest(t.db());
    switch (c.start) {
    case ReorgStart::Correction: {
        // QTest clicks go through the widget, and a disabled button receives no mouse events, so
        // refused cases call the handler themselves below.
        QTest::mouseClick(form->BT_Start, Qt::LeftButton);
        EXPECT_EQ(form->BT_Korrektur->isEnabled(), c.runs) << protocol().toStdString();
        QTest::mouseClick(form->BT_Korrektur, Qt::LeftButton);
        if (!c.runs)
            form->BT_KorrekturClick(); // the handler, called past the grey button
        EXPECT_EQ(hasTable(QStringLiteral("ARTIKEL")), c.runs) << protocol().toStdString();
        break;
    }
    case ReorgStart::DefaultData: {
        auto* button = form->findChild<QAbstractButton*>(QStringLiteral("SB_Einfuegen"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.runs);
        QTest::mouseClick(button, Qt::LeftButton);
        if (!c.runs)
            form->Importeinfuegen();
        EXPECT_EQ(count(QStringLiteral("select count(*) from ARTIKEL where ID = 7")), c.runs ? 1 : 0)
            << protocol().toStdString();
        break;
    }
    case ReorgStart::DropTriggers: {
        auto* action = form->findChild<QAction*>(QStringLiteral("LschenTrigger1"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), c.runs);
        // trigger() on a disabled QAction does nothing, so a refused case reaches the deletion
        // only through the direct call below.
        action->trigger();
        if (!c.runs)
            form->DeleteAll(true, false, false, false);
        EXPECT_EQ(count(QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = 'ARTIKEL_BI'")),
                  c.runs ? 0 : 1);
        break;
    }
    }
    if (!c.runs) {
        EXPECT_EQ(vamo::test::databaseDigest(t.db()), before);
    }
}

// Correction and trigger deletion run only at level 0, the default-data insert at level 1; levels
// 2 and 3 refuse every run listed for them.
INSTANTIATE_TEST_SUITE_P(ReorgFormRights, ReorgFormRights,
                         ::testing::Values(ReorgRunCase{ReorgStart::Correction, 0, true},
                                           ReorgRunCase{ReorgStart::Correction, 1, false},
                                           ReorgRunCase{ReorgStart::Correction, 2, false},
                                           ReorgRunCase{ReorgStart::Correction, 3, false},
                                           ReorgRunCase{ReorgStart::DefaultData, 1, true},
                                           ReorgRunCase{ReorgStart::DefaultData, 2, false},
                                           ReorgRunCase{ReorgStart::DefaultData, 3, false},
                                           ReorgRunCase{ReorgStart::DropTriggers, 0, true},
                                           ReorgRunCase{ReorgStart::DropTriggers, 1, false},
                                           ReorgRunCase{ReorgStart::DropTriggers, 3, false}));

TEST(ReorgFormServer, ARunOverTheServerCorrectsTheDatabaseAndASecondCheckFindsNothing)
{
    const auto server = vamo::test::testServer();
    // Skipped when no server is configured; the login comes from the server's own settings.
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase database(*server);
    TempDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("meta"));
    writeMeta(folder, QStringLiteral("01artikel.meta"), QString::fromUtf8(structureMeta));
    // The form lives in the inner block, so it is destroyed before the global database is cleared
    // below.
    BasisDefs().Database = &database.db();
    {
        auto form = makeForm();
        TReorg& r = form->reorg();
        r.DatabaseName = database.name();
        r.MetaPfad = r.ImportPfad = folder;
        r.DBUser = server->user;
        r.DBPassword = server->password;
        form->show();
        form->BT_StartClick();
        ASSERT_TRUE(form->BT_Korrektur->isEnabled()) << form->RE_Prot->toPlainText().toStdString();
        form->BT_KorrekturClick();
        EXPECT_FALSE(form->RE_Prot->toPlainText().contains(QStringLiteral("FEHLER"))) << form->RE_Prot->toPlainText().toStdString();
        form->BT_StartClick();
        EXPECT_TRUE(form->RE_Prot->toPlainText().contains(QStringLiteral("Es liegen keine Änderungen vor !!!")))
            << form->RE_Prot->toPlainText().toStdString();
    }
    BasisDefs().Database = nullptr;
}

} // namespace
