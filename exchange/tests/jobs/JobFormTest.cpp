// The job management on the job client, offscreen: opened from the shipped menu, actions inserted, edited, saved
// and deleted through the sheet and the navigation bars, jobs run by the start button and by a start value.
#include "JobClient.h"
#include "JobMenu.h"

#include "admin/newclient/DemoData.h"
#include "admin/reorg/DefaultDataImport.h"
#include "exchange/import/Mapping.h"
#include "exchange/import/TKDatenImport.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "framework/data/Field.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/GridButton.h"
#include "framework/table/TsTable.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace vamo::exchange::jobs::test {

namespace {

// Pairs of a CSV column and the field it maps to for posting imports. The posting files in these
// tests start with exactly these column names.
const std::vector<std::pair<const char*, const char*>> kPostingMapping{
    {"KST", "Kst"},           {"KTR", "Ktr"},       {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
    {"TEXT", "Buchungstext"}, {"SH", "SollHaben"}, {"BETRAG", "Betrag"},   {"KEY", "KontierSL"}};

// An active export of the cost centre table to KST.csv in the client folder, the file csv() reads.
const ActionValues kExportKst{{"Bezeichnung", QStringLiteral("Stellen")},
                              {"Art", QStringLiteral("Export")},
                              {"Aktiv", QStringLiteral("1")},
                              {"Tabelle", QStringLiteral("KST - Kostenstellen")},
                              {"exporttabelle", QStringLiteral("KST.csv")}};

// A left click at the widget's centre.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

} // namespace

class JobForm : public ::testing::Test, public JobClientBase {
protected:
    // The fixture's own database and folder replace the base's defaults; the folder ends in '/'
    // because it becomes the client path setting.
    TsDatabase& database() override { return client.db(); }
    QString folder() override { return client.folder() + QLatin1Char('/'); }
    // The rows must be in the database before setUp, which loads the client settings from it.
    void SetUp() override
    {
        fillJobClient([this](const QString& sql, const QVariantList& p) { client.exec(sql, p); });
        setUp();
        // Each report call is answered as done, with two pages.
        replies.insert(QStringLiteral("zqReporter4.dll"), QStringLiteral("ModalResult=True\r\nSeiten=2"));
    }
    void TearDown() override { tearDown(); }

    // An empty action list stores a NULL definition.
    void job(int nr, const QString& name, const std::vector<ActionValues>& actions)
    {
        client.exec(QStringLiteral("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION) values (?, ?, ?)"),
                    {nr, name, actions.empty() ? QVariant() : QVariant(actionListText(actions))});
    }
    // Writes content to buchungen<nr>.csv in the client folder. It then registers a CSV import of
    // Satzart K with that number into K_BUCH, using the mapping above.
    void postingDefinition(int nr, const QByteArray& content)
    {
        std::vector<import::MappingRow> rows;
        for (const auto& [quelle, ziel] : kPostingMapping)
            rows.push_back({QString::fromUtf8(quelle), 0, QString::fromUtf8(ziel), {}});
        const QString file = client.folder() + QStringLiteral("/buchungen%1.csv").arg(nr);
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                                   "DEFINITION, AUSWAHL) values ('K', ?, ?, 'K_BUCH', 'CSV', ?, ?, '1')"),
                    {nr, QStringLiteral("Buchungen CSV"), file, import::mappingText(rows)});
    }
    // Creates the form by its name and returns null if that fails. StartValue is set before show.
    // Five rounds of events let the work queued by show run before the test acts.
    std::unique_ptr<TKJobverwaltung> open(const QString& start = {})
    {
        std::unique_ptr<TKJobverwaltung> form(
            static_cast<TKJobverwaltung*>(forms::CreateFormByName(QStringLiteral("TKJobverwaltung"), QString())));
        if (!form)
            return form;
        form->StartValue = start;
        form->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return form;
    }
    // Locates the sheet row of the field in action n (its header for "NR").
    bool row(TKJobverwaltung& form, int action, const char* field)
    {
        TMemTable& s = *form.DG_Aktion->Sheet();
        for (s.First(); !s.Eof(); s.Next()) {
            const int id = s.FieldByName(QStringLiteral("ID")).AsInteger();
            if ((id == action || id / 10000 == action)
                && s.FieldByName(QStringLiteral("Feldname")).AsString().compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    QString cell(TKJobverwaltung& form, int action, const char* field)
    {
        return row(form, action, field) ? form.DG_Aktion->Sheet()->FieldByName(QStringLiteral("Wert")).AsString()
                                        : QStringLiteral("<none>");
    }
    // The ASSERT returns only from this helper, not from the test. The value goes to the row row()
    // positioned.
    void set(TKJobverwaltung& form, int action, const char* field, const QString& value)
    {
        ASSERT_TRUE(row(form, action, field)) << field;
        form.SetSheetValue(value);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Empty when KST.csv does not exist, so tests use it to see that no export was written.
    QString csv() const
    {
        QFile f(client.folder() + QStringLiteral("/KST.csv"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    static QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

    vamo::test::ClientDb client;
};

TEST_F(JobForm, MenuLineOpensTheListAndStartWritesTheExport)
{
    job(1, QStringLiteral("Kostenstellen exportieren"), {kExportKst});
    JobMenu menu;
    // The menu's plug-in calls go through command as well, so archived documents are recorded.
    menu.plugins = [this](const CommandRequest& r, QString& result) { command(r, result); };
    QStringList protocol;
    QString listed;
    // The lambda runs while the form chosen from the menu is open.
    ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
        auto& form = static_cast<TKJobverwaltung&>(f);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Job Verwaltung"));
        const QAbstractItemModel* model = form.GR_Auswahl->model();
        // Joins every cell of the first listed job, so the name is found whatever column shows it.
        for (int c = 0; c < model->columnCount(); ++c)
            listed += model->index(0, c).data().toString() + QLatin1Char('|');
        click(form.SB_StartJob);
        protocol = form.Protocol();
        EXPECT_EQ(form.PC_1->currentWidget(), form.TS_Protokoll);
        EXPECT_TRUE(form.RE_Pruef->toPlainText().contains(QStringLiteral("Aktion \"Stellen\"")));
    }));
    EXPECT_TRUE(menu.opened);
    EXPECT_TRUE(listed.contains(QStringLiteral("Kostenstellen exportieren"))) << listed.toStdString();
    EXPECT_TRUE(csv().contains(QStringLiteral("Hundert"))) << joined(protocol).toStdString();
    ASSERT_GE(protocol.size(), 2);
    // The protocol starts with "number - name". The line before last reports success, and the last
    // gives the end time.
    EXPECT_EQ(protocol.at(0), QStringLiteral("1 - Kostenstellen exportieren"));
    EXPECT_EQ(protocol.at(protocol.size() - 2), QStringLiteral("*** Job erfolgreich abgearbeitet. *** "));
    EXPECT_TRUE(protocol.last().startsWith(QStringLiteral("Endezeit: ")));
    // The run stamps the starting operator, TST from the settings.
    EXPECT_EQ(client.value(QStringLiteral("select trim(STARTBED) from K_JOBS where JOBNR = 1")).toString(), QStringLiteral("TST"));
    // The run archives one document, and its lines are the protocol as shown.
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].subject, QStringLiteral("Job 1 - Kostenstellen exportieren"));
    EXPECT_EQ(archived[0].keyword, QStringLiteral("Stellen"));
    EXPECT_EQ(archived[0].lines, protocol);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KJB' and IND1 = 'Jobverwaltung'")).toInt(), 1);
}

// The import run form from the shipped menu: its four period combos stand on the operator's current period.
TEST_F(JobForm, TheImportMenuLineOpensTheRunFormOnTheCurrentPeriod)
{
    // The current period becomes 8; LoadClientSettings makes the form see it.
    client.exec(QStringLiteral("update K_BASIS set AKTPER = 8"));
    dm->LoadClientSettings();
    JobMenu menu;
    QStringList texts;
    ASSERT_TRUE(menu.choose(QStringLiteral("Daten-Import"), QStringLiteral("TKDatenImport"), [&](forms::TsForm& f) {
        auto& form = static_cast<import::TKDatenImport&>(f);
        for (TsEdit* combo : {form.ED_KBuchVonPer, form.ED_KBuchBisPer, form.ED_KIdentVonPer, form.ED_KIdentBisPer})
            texts << combo->Text();
    }));
    ASSERT_EQ(texts.size(), 4);
    for (const QString& t : texts)
        EXPECT_TRUE(t.startsWith(QStringLiteral("8 ("))) << texts.join(u'|').toStdString();
}

TEST_F(JobForm, ActionsAreInsertedEditedSavedAndDeletedThroughTheSheet)
{
    job(1, QStringLiteral("Neu"), {});
    auto form = open();
    ASSERT_NE(form, nullptr);
    // A double click on the first job's second column opens its actions tab.
    QTest::mouseDClick(form->GR_Auswahl->viewport(), Qt::LeftButton, Qt::NoModifier,
                       form->GR_Auswahl->visualRect(form->GR_Auswahl->model()->index(0, 1)).center());
    EXPECT_EQ(form->PC_1->currentWidget(), form->TS_Aktionen);
    ASSERT_NE(form->NV_Aktionen->Button(QStringLiteral("INSERT")), nullptr);
    ASSERT_NE(form->NV_Aktionen->Button(QStringLiteral("DELETE")), nullptr);
    ASSERT_NE(form->pNavBar1->Button(QStringLiteral("SAVE")), nullptr);
    click(form->NV_Aktionen->Button(QStringLiteral("INSERT")));
    ASSERT_TRUE(form->PM_Aktionen->isVisible());
    // The fourth entry of the insert menu adds an Export action.
    QAction* exportEntry = form->PM_Aktionen->actions().at(3);
    EXPECT_EQ(exportEntry->text(), QStringLiteral("Export"));
    QTest::mouseClick(form->PM_Aktionen, Qt::LeftButton, Qt::NoModifier,
                      form->PM_Aktionen->actionGeometry(exportEntry).center());
    // A new Export action is inactive, has a placeholder name and the table KST, and its insertion
    // puts the job into edit.
    EXPECT_EQ(cell(*form, 1, "NR"), QStringLiteral("Export: KST (deaktiv)"));
    EXPECT_EQ(cell(*form, 1, "Bezeichnung"), QStringLiteral("<Name eingeben>"));
    EXPECT_EQ(form->TA_Jobs->State(), dsEdit);

    set(*form, 1, "aktiv", QStringLiteral("1 - ja"));
    set(*form, 1, "Bezeichnung", QStringLiteral("Stellen"));
    set(*form, 1, "Tabelle", QStringLiteral("KOART - Kostenarten"));
    set(*form, 1, "exporttabelle", QStringLiteral("/tmp/") + QString(300, QLatin1Char('z')));
    // Saving returns the job to browse, and the header shows the new table and "(aktiv)".
    click(form->pNavBar1->Button(QStringLiteral("SAVE")));
    EXPECT_EQ(form->TA_Jobs->State(), dsBrowse);
    EXPECT_EQ(cell(*form, 1, "NR"), QStringLiteral("Export: KOART - Kostenarten (aktiv)"));

    TMemTable stored;
    // The stored definition is read back as a table to check what the save wrote.
    TextToMemTable(stored, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.FieldByName(QStringLiteral("Art")).AsString(), QStringLiteral("Export"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("Aktiv")).AsString(), QStringLiteral("1"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Stellen"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("Tabelle")).AsString(), QStringLiteral("KOART - Kostenarten"));
    // The 305-character path is stored cut to the field's 255.
    EXPECT_EQ(stored.FieldByName(QStringLiteral("exporttabelle")).AsString().size(), 255);

    // A new kind rebuilds the rows of the action; the ILV kind with preset 1 stores the current period twice.
    set(*form, 1, "Art", QStringLiteral("ILV"));
    // Changing the kind to ILV rebuilds the action's rows: a calculation row appears and the
    // export file row is gone. The empty periods get preset 2, from the first open period 6 to 12.
    EXPECT_NE(cell(*form, 1, "kalknr"), QStringLiteral("<none>"));
    EXPECT_EQ(cell(*form, 1, "exporttabelle"), QStringLiteral("<none>"));
    EXPECT_EQ(cell(*form, 1, "vonperiode"), QStringLiteral("06 (06.2024)"));
    EXPECT_EQ(cell(*form, 1, "bisperiode"), QStringLiteral("12 (12.2024)"));
    set(*form, 1, "kzzeitraum", QStringLiteral("1-Von akt. Periode bis akt. Periode"));
    // Preset 1 uses the current period, here 6, for both ends, and the save stores it twice.
    click(form->pNavBar1->Button(QStringLiteral("SAVE")));
    TextToMemTable(stored, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
    EXPECT_EQ(stored.FieldByName(QStringLiteral("vonperiode")).AsString(), QStringLiteral("06 (06.2024)"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("bisperiode")).AsString(), QStringLiteral("06 (06.2024)"));

    // Deleting the last action stores an empty definition.
    ASSERT_TRUE(row(*form, 1, "NR"));
    // The delete asks with the action's name; the recorded answer Yes removes the only action.
    click(form->NV_Aktionen->Button(QStringLiteral("DELETE")));
    EXPECT_TRUE(messages.contains(QStringLiteral("Wollen Sie die Aktion Stellen löschen?"))) << messages.join(u'|').toStdString();
    EXPECT_EQ(form->DG_Aktion->Sheet()->RecordCount(), 0);
    click(form->pNavBar1->Button(QStringLiteral("SAVE")));
    // coalesce makes a NULL definition and an empty one compare the same.
    EXPECT_TRUE(client.value(QStringLiteral("select coalesce(DEFINITION, '') from K_JOBS where JOBNR = 1")).toString().isEmpty());
}

// The calculation of an ILV action chosen in the calculations' lookup list, by its ✓ and by a double click on the
// row: the cell shows it and the saved job stores it.
TEST_F(JobForm, ACalculationChosenInItsListGoesIntoTheCellAndIsSaved)
{
    // A second calculation, number 2, so choosing it is distinct from calculation 1 of the client
    // rows.
    client.exec(QStringLiteral("insert into K_VERRECH (KZVERRECH, VERRECHNR, BEZEICH) values ('0', 2, 'Quartal')"));
    // The shipped lookup lists.
    const QByteArray share = qgetenv("VAMO_SHARE");
    // The lookup lists are read from the shipped resources. The scope guard puts the old value
    // back even when an ASSERT leaves the test early.
    qputenv("VAMO_SHARE", (qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources")).toLocal8Bit());
    const auto restoreShare = qScopeGuard([&] { qputenv("VAMO_SHARE", share); });
    struct Case {
        const char* name;
        std::function<void(lookup::TFGridButton&)> choose;
    };
    // Both ways of choosing in the list are run, the check mark and the double click.
    const Case cases[] = {
        {"tick", [](lookup::TFGridButton& list) { click(list.NavBar->Button(QStringLiteral("SAVE"))); }},
        {"double click",
         [](lookup::TFGridButton& list) {
             QWidget* rows = list.GR_1->viewport();
             const QPoint at = list.GR_1->visualRect(list.GR_1->currentIndex()).center();
             QCursor::setPos(rows->mapToGlobal(at)); // the list tells a row from its title row by the cursor
             QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh job without a calculation.
        client.exec(QStringLiteral("delete from K_JOBS"));
        job(1, QStringLiteral("Verteilen"),
            {{{"Bezeichnung", QStringLiteral("Verteilen")}, {"Art", QStringLiteral("ILV")}, {"Aktiv", QStringLiteral("1")}}});
        JobMenu menu;
        QString listed;
        QString shown;
        ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
            auto& form = static_cast<TKJobverwaltung&>(f);
            ASSERT_TRUE(row(form, 1, "kalknr"));
            grid::TsDatagrid& sheet = *form.DG_Aktion;
            sheet.setFocus();
            // F2 then opens the editor of the value cell of the selected row.
            sheet.SetSelectedIndex(1);
            QTest::keyClick(&sheet, Qt::Key_F2); // the value cell's editor with its button
            auto* editor = sheet.viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            auto* button = editor->findChild<QAction*>(QStringLiteral("EditButton"));
            ASSERT_NE(button, nullptr);
            bool chosen = false;
            // The button opens the list while it waits in its own event loop, so a 10 ms timer
            // finds the visible list from inside that loop. chosen keeps it from acting twice.
            QTimer waiting;
            waiting.setInterval(10);
            QObject::connect(&waiting, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* list = qobject_cast<lookup::TFGridButton*>(w);
                        list && list->isVisible() && list->TA_1->Active() && !chosen) {
                        chosen = true;
                        waiting.stop();
                        listed = list->windowTitle();
                        // The list is moved to calculation 2 before it is chosen.
                        list->TA_1->Locate(QStringLiteral("VERRECHNR"), 2);
                        c.choose(*list);
                    }
            });
            waiting.start();
            button->trigger();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // The recorded messages are printed if no list was found.
            ASSERT_TRUE(chosen) << messages.join(u'|').toStdString();
            ASSERT_TRUE(row(form, 1, "kalknr"));
            // row() has put the sheet on the kalknr row, so Wert is the value the cell now shows.
            shown = form.DG_Aktion->Sheet()->FieldByName(QStringLiteral("Wert")).AsString();
            click(form.pNavBar1->Button(QStringLiteral("SAVE")));
        }));
        EXPECT_EQ(listed, QStringLiteral("Kalkulationen"));
        EXPECT_EQ(shown, QStringLiteral("2"));
        TMemTable stored;
        TextToMemTable(stored, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
        ASSERT_EQ(stored.RecordCount(), 1);
        // The definition stores the chosen calculation's number.
        EXPECT_EQ(stored.FieldByName(QStringLiteral("KALKNR")).AsString(), QStringLiteral("2"));
    }
}

// The function of an ILV action chosen in its cell's list, with the keys and with the mouse: the job goes into edit
// at once (the close question would ask), and its save stores the function chosen.
TEST_F(JobForm, AFunctionChosenInTheCellsListPutsTheJobIntoEditAndIsSaved)
{
    struct Case {
        const char* name;
        // Both cases move from " - Alles", entry 0, to entry 4.
        std::function<void(QComboBox&)> choose; // "4 - Verteilung", from " - Alles"
    };
    const Case cases[] = {
        {"keys",
         [](QComboBox& list) {
             // Four steps down from entry 0 reach entry 4, "4 - Verteilung".
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(&list, Qt::Key_Down);
         }},
        {"mouse",
         [](QComboBox& list) {
             list.showPopup();
             QAbstractItemView* items = list.view();
             const QModelIndex line = items->model()->index(4, 0);
             QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, items->visualRect(line).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.exec(QStringLiteral("delete from K_JOBS"));
        job(1, QStringLiteral("Verteilen"),
            {{{"Bezeichnung", QStringLiteral("Verteilen")}, {"Art", QStringLiteral("ILV")}, {"Aktiv", QStringLiteral("1")}}});
        JobMenu menu;
        QString shown;
        int state = -1;
        ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
            auto& form = static_cast<TKJobverwaltung&>(f);
            // The job starts in browse; the choice alone must put it into edit.
            ASSERT_EQ(form.TA_Jobs->State(), dsBrowse);
            ASSERT_TRUE(row(form, 1, "funktion"));
            grid::TsDatagrid& sheet = *form.DG_Aktion;
            sheet.setFocus();
            sheet.SetSelectedIndex(1);
            QTest::keyClick(&sheet, Qt::Key_F2); // the value cell's list
            auto* list = sheet.viewport()->findChild<QComboBox*>();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->currentText(), QStringLiteral(" - Alles"));
            c.choose(*list);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            state = form.TA_Jobs->State();
            ASSERT_TRUE(row(form, 1, "funktion"));
            shown = form.DG_Aktion->Sheet()->FieldByName(QStringLiteral("Wert")).AsString();
            click(form.pNavBar1->Button(QStringLiteral("SAVE")));
        }));
        // The state is read before the save, so it shows what the choice did.
        EXPECT_EQ(state, dsEdit);
        EXPECT_EQ(shown, QStringLiteral("4 - Verteilung"));
        TMemTable stored;
        TextToMemTable(stored, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
        ASSERT_EQ(stored.RecordCount(), 1);
        // The stored function is the number of the shown "4 - Verteilung".
        EXPECT_EQ(stored.FieldByName(QStringLiteral("FUNKTION")).AsString(), QStringLiteral("4"));
    }
}

// A change not yet saved (a function chosen in the sheet, a name typed) asks whether to store it, whichever way the
// form is closed: the bar's Exit, Esc in the filter line, the window's close; Ja stores it.
TEST_F(JobForm, ClosingWithAnUnsavedChangeAsksAndJaStoresIt)
{
    struct Change {
        const char* name;
        std::function<void(TKJobverwaltung&)> make;
        const char* column; // of K_JOBS, or "FUNKTION" of the stored action
        const char* stored;
    };
    // The stored function 4 shows "4 - Verteilung"; one step down gives "5 - Umlage", which the
    // save stores as "5".
    const Change changes[] = {
        {"function chosen",
         [this](TKJobverwaltung& form) {
             ASSERT_TRUE(row(form, 1, "funktion"));
             grid::TsDatagrid& sheet = *form.DG_Aktion;
             sheet.setFocus();
             sheet.SetSelectedIndex(1);
             QTest::keyClick(&sheet, Qt::Key_F2); // the value cell's list
             auto* list = sheet.viewport()->findChild<QComboBox*>();
             ASSERT_NE(list, nullptr);
             ASSERT_EQ(list->currentText(), QStringLiteral("4 - Verteilung"));
             QTest::keyClick(list, Qt::Key_Down);
             for (int i = 0; i < 5; ++i)
                 QCoreApplication::processEvents();
             ASSERT_TRUE(row(form, 1, "funktion"));
             ASSERT_EQ(form.DG_Aktion->Sheet()->FieldByName(QStringLiteral("Wert")).AsString(), QStringLiteral("5 - Umlage"));
         },
         "FUNKTION", "5"},
        {"name typed",
         [](TKJobverwaltung& form) {
             QTest::mouseClick(form.ED_Bezeichnung, Qt::LeftButton);
             form.ED_Bezeichnung->selectAll();
             QTest::keyClicks(form.ED_Bezeichnung, QStringLiteral("Umlegen"));
         },
         "BEZEICHNUNG", "Umlegen"},
    };
    struct Closing {
        const char* name;
        std::function<void(TKJobverwaltung&)> close;
    };
    const Closing closings[] = {
        {"bar's Exit", [](TKJobverwaltung& form) { click(form.pNavBar1->Button(QStringLiteral("EXIT"))); }},
        {"Esc in the filter line",
         [](TKJobverwaltung& form) {
             // The filter line is on the table tab, so that tab is opened before Esc is pressed in
             // it.
             QTabBar* tabs = form.PC_1->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                               tabs->tabRect(form.PC_1->indexOf(form.TS_Tabelle)).center());
             QTest::mouseClick(form.ED_Filter, Qt::LeftButton);
             QTest::keyClick(form.ED_Filter, Qt::Key_Escape);
         }},
        {"window closed", [](TKJobverwaltung& form) { form.windowHandle()->close(); }},
    };
    // Each change is paired with each way of closing: six runs. Each run starts with a fresh job
    // and an empty message list.
    for (const Change& change : changes)
        for (const Closing& closing : closings) {
            SCOPED_TRACE(std::string(change.name) + " / " + closing.name);
            client.exec(QStringLiteral("delete from K_JOBS"));
            job(1, QStringLiteral("Verteilen"),
                {{{"Bezeichnung", QStringLiteral("Verteilen")}, {"Art", QStringLiteral("ILV")},
                  {"Aktiv", QStringLiteral("1")}, {"FUNKTION", QStringLiteral("4")}}});
            messages.clear();
            JobMenu menu;
            bool closed = false;
            QStringList asked;
            ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
                auto& form = static_cast<TKJobverwaltung&>(f);
                QTest::mouseDClick(form.GR_Auswahl->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   form.GR_Auswahl->visualRect(form.GR_Auswahl->model()->index(0, 1)).center());
                ASSERT_EQ(form.PC_1->currentWidget(), form.TS_Aktionen);
                change.make(form);
                // An ASSERT inside make only leaves the lambda, so the test stops here before
                // closing the form.
                ASSERT_FALSE(HasFatalFailure());
                closing.close(form);
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                asked = messages;
                // The form counts as closed once it is no longer visible.
                closed = !form.isVisible();
            }));
            EXPECT_TRUE(asked.contains(QStringLiteral("Daten wurden geändert. Speichern?"))) << asked.join(u'|').toStdString();
            EXPECT_TRUE(closed);
            QString stored;
            // A function change is read from the stored action list, a name change from the job's
            // own column.
            if (QLatin1String(change.column) == QLatin1String("FUNKTION")) {
                TMemTable actions;
                TextToMemTable(actions, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
                ASSERT_EQ(actions.RecordCount(), 1);
                stored = actions.FieldByName(QStringLiteral("FUNKTION")).AsString();
            } else {
                stored = client.value(QStringLiteral("select trim(BEZEICHNUNG) from K_JOBS where JOBNR = 1")).toString();
            }
            EXPECT_EQ(stored, QString::fromLatin1(change.stored));
        }
}

// Actions dragged with the mouse in the sheet: a header row reorders the actions, a value row dropped on another
// action's header joins that action, a value row dropped on a value row stays.
TEST_F(JobForm, DraggedRowsReorderTheActionsOfTheSavedJob)
{
    // An active export of the cost centres to the given file, under the given name.
    const auto named = [](const char* name, const char* file) {
        return ActionValues{{"Bezeichnung", QString::fromLatin1(name)}, {"Art", QStringLiteral("Export")},
                            {"Aktiv", QStringLiteral("1")}, {"Tabelle", QStringLiteral("KST - Kostenstellen")},
                            {"exporttabelle", QString::fromLatin1(file)}};
    };
    job(1, QStringLiteral("Reihe"), {named("Eins", "eins.csv"), named("Zwei", "zwei.csv"), named("Drei", "drei.csv")});
    auto form = open();
    ASSERT_NE(form, nullptr);
    // The window is made tall so that every sheet row has a visible rectangle to drag from and to.
    form->resize(1000, 1400);
    form->PC_1->setCurrentWidget(form->TS_Aktionen);
    QCoreApplication::processEvents();
    grid::TsDatagrid& sheet = *form->DG_Aktion;
    // The centre of the label cell of the sheet row of a field of action n (its header for "NR").
    const auto at = [&](int action, const char* field) {
        for (int r = 0; r < sheet.model()->rowCount(); ++r) {
            TDataSet::RowScope scope(*sheet.Sheet(), sheet.gridModel()->PositionOfRow(r));
            const int id = sheet.Sheet()->FieldByName(QStringLiteral("ID")).AsInteger();
            if ((id == action || id / 10000 == action)
                && sheet.Sheet()->FieldByName(QStringLiteral("Feldname")).AsString().compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
                return sheet.visualRect(sheet.model()->index(r, 0)).center();
        }
        ADD_FAILURE() << "no row " << action << " " << field;
        return QPoint();
    };
    // Press, a small move and then a move to the target before release, all in the sheet's
    // viewport.
    const auto drag = [&](QPoint from, QPoint to) {
        QWidget* viewport = sheet.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, from + QPoint(0, 4));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    };
    // The names of actions 1 to 3 in sheet order, joined by spaces.
    const auto headers = [&] {
        QStringList out;
        for (int n = 1; n <= 3; ++n)
            out << cell(*form, n, "Bezeichnung");
        return out.join(u' ');
    };

    // The header of action 3 dropped on header 1 moves "Drei" to the front and puts the job into
    // edit.
    drag(at(3, "NR"), at(1, "NR"));
    EXPECT_EQ(headers(), QStringLiteral("Drei Eins Zwei"));
    EXPECT_EQ(form->TA_Jobs->State(), dsEdit);
    // "eins.csv" (now action 2) dropped on the header of "Zwei" (action 3).
    drag(at(2, "exporttabelle"), at(3, "NR"));
    // "Eins" has lost its file; "Zwei" now shows "eins.csv".
    EXPECT_EQ(cell(*form, 2, "exporttabelle"), QString());
    EXPECT_EQ(cell(*form, 3, "exporttabelle"), QStringLiteral("eins.csv"));
    // Refused: a value row onto a value row.
    drag(at(1, "exporttabelle"), at(3, "Bezeichnung"));
    // Nothing moved: action 1 still has its file, and the order is unchanged.
    EXPECT_EQ(cell(*form, 1, "exporttabelle"), QStringLiteral("drei.csv"));
    EXPECT_EQ(headers(), QStringLiteral("Drei Eins Zwei"));

    click(form->pNavBar1->Button(QStringLiteral("SAVE")));
    TMemTable stored;
    TextToMemTable(stored, client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString());
    QStringList saved;
    for (stored.First(); !stored.Eof(); stored.Next())
        saved << stored.FieldByName(QStringLiteral("Bezeichnung")).AsString() + QLatin1Char('=')
                     + stored.FieldByName(QStringLiteral("exporttabelle")).AsString();
    // The save stores the order and the moved file: "Eins" with none, "Zwei" with "eins.csv".
    EXPECT_EQ(saved, (QStringList{QStringLiteral("Drei=drei.csv"), QStringLiteral("Eins="), QStringLiteral("Zwei=eins.csv")}));
}

TEST_F(JobForm, AJobOfEveryKindRunsInOrder)
{
    // Two records of cost centre 100 and cost type 4000: 100 in June and 50 in July.
    postingDefinition(1, "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n100;;4000;15.06.2024;Juni;S;100;\r\n"
                         "100;;4000;15.07.2024;Juli;S;50;\r\n");
    // Periods 06 to 08, with kzzeitraum "K", which is no preset, so the stored periods are used as
    // they are.
    const ActionValues periods{{"vonperiode", QStringLiteral("06 (06.2024)")},
                               {"bisperiode", QStringLiteral("08 (08.2024)")},
                               {"kzzeitraum", QStringLiteral("K")}};
    // Appends the period values to an action's own values.
    auto with = [](ActionValues a, const ActionValues& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // Six actions in order: import, distribution, a second ILV with function 6, printing with two
    // copies, the cost centre export, and an inactive export.
    job(1, QStringLiteral("Alles"),
        {with({{"Bezeichnung", QStringLiteral("Buchungen")}, {"Art", QStringLiteral("Import")}, {"Aktiv", QStringLiteral("1")},
               {"Satzart", QStringLiteral("K")}, {"importnr", QStringLiteral("1")}, {"ImportArt", QStringLiteral("2")}},
              periods),
         with({{"Bezeichnung", QStringLiteral("Verteilen")}, {"Art", QStringLiteral("ILV")}, {"Aktiv", QStringLiteral("1")},
               {"KALKNR", QStringLiteral("1")}, {"KZBUCHEN", QStringLiteral("E")}, {"KZIST", QStringLiteral("1")}},
              periods),
         with({{"Bezeichnung", QStringLiteral("Verdichten")}, {"Art", QStringLiteral("ILV")}, {"Aktiv", QStringLiteral("1")},
               {"KALKNR", QStringLiteral("1")}, {"FUNKTION", QStringLiteral("6")}, {"KZBUCHEN", QStringLiteral("E")},
               {"KZIST", QStringLiteral("1")}},
              periods),
         {{"Bezeichnung", QStringLiteral("Drucken")}, {"Art", QStringLiteral("Ausgabe")}, {"Aktiv", QStringLiteral("1")},
          {"FORMULAR", QStringLiteral("Kosten.fr4")}, {"AUSGABE", QStringLiteral("D")}, {"Kopien", QStringLiteral("2")}},
         kExportKst,
         {{"Bezeichnung", QStringLiteral("Ruht")}, {"Art", QStringLiteral("Export")}, {"Aktiv", QStringLiteral("0")}}});
    // Counted before the run to see that the ILV actions add cost lines.
    const int autobuchBefore = client.value(QStringLiteral("select count(*) from K_AUTOBUCH")).toInt();
    auto form = open();
    ASSERT_NE(form, nullptr);
    click(form->SB_StartJob);
    const QStringList protocol = form->Protocol();
    const QString text = joined(protocol);

    // The two records of the file, once each; the distribution adds its own postings (origin "IV").
    QStringList imported;
    // The imported postings have origin "E": Kst 100 becomes account "K100", and the date's month
    // becomes MONAT, 15.06.2024 giving 202406.
    for (const auto& r : client.rows(QStringLiteral("select KTNR, MONAT, BETRAG from K_BUCH where HERKUNFT = 'E' order by MONAT")))
        imported << QStringLiteral("%1 %2 %3").arg(r[0].toString().trimmed(), r[1].toString()).arg(r[2].toDouble());
    EXPECT_EQ(imported, (QStringList{QStringLiteral("K100 202406 100"), QStringLiteral("K100 202407 50")})) << text.toStdString();
    // Apart from the import, only origins starting with "I" may appear.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where HERKUNFT <> 'E' and HERKUNFT not starting with 'I'")).toInt(), 0);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Datenimport: Buchungen")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Innerbetriebliche Leistungsverrechnung: Verteilen")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("IST-Kosten")));
    // The blocked cost centre 200 in the calculation gives a note; it is the one counted in
    // "Hinweise (1)".
    EXPECT_TRUE(text.contains(QStringLiteral("Hinweis: Kostenstelle 200 "))) << text.toStdString();
    EXPECT_GT(client.value(QStringLiteral("select count(*) from K_AUTOBUCH")).toInt(), autobuchBefore);
    EXPECT_GT(client.value(QStringLiteral("select count(*) from K_VERDICHT where KOSTENDEF = 'IST' and KTNR = 'K100'")).toInt(), 0);
    // Two copies give three report calls, each answered as done by the reply set in SetUp.
    EXPECT_EQ(count("zqReporter4.dll"), 3);
    bool printer = false;
    for (const SentCommand& c : commands)
        printer |= c.name == QLatin1String("zqReporter4.dll") && c.start.contains(QStringLiteral("Ausgabe=Printer"))
                   && c.start.contains(QStringLiteral("Reportname=Kosten.fr4"));
    EXPECT_TRUE(printer);
    EXPECT_EQ(protocol.count(QStringLiteral("Ausdruck OK")), 3);
    EXPECT_TRUE(csv().contains(QStringLiteral("Hundert")));
    // The inactive action is logged as not active, not run.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Aktion \"Ruht\" nicht Aktiv!")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("*** Hinweise (1) gefunden. *** "))) << text.toStdString();
    // The job's history and one allocation history entry per ILV action.
    int ilv = 0;
    // Counts the archived ILV entries and looks for the job's own entry. Its keyword lists the
    // active actions by name, without "Ruht".
    bool jobEntry = false;
    for (const Archived& a : archived) {
        ilv += a.subject.startsWith(QStringLiteral("Job 1 Alles/ Akt."));
        jobEntry |= a.subject == QLatin1String("Job 1 - Alles")
                    && a.keyword == QLatin1String("Buchungen, Verteilen, Verdichten, Drucken, Stellen");
    }
    EXPECT_EQ(ilv, 2);
    EXPECT_TRUE(jobEntry);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KIV' and IND1 = 'ILV'")).toInt(), 1);
}

// Four outputs with values no sheet line offers.
TEST_F(JobForm, ARunUsesTheStoredOutputsAndLeavesTheDefinitionAsItIs)
{
    // Targets the sheet has no line for, and copies it shows no row for: the run calls the report plug-in by the
    // stored values (no target: preview; "X": designer; another letter: no "Ausgabe" line; -1 copies: no call).
    const auto output = [](const char* name, const char* target, const char* copies) {
        return ActionValues{{"Bezeichnung", QString::fromLatin1(name)}, {"Art", QStringLiteral("Ausgabe")},
                            {"Aktiv", QStringLiteral("1")}, {"FORMULAR", QString::fromLatin1(name) + QStringLiteral(".fr4")},
                            {"AUSGABE", QString::fromLatin1(target)}, {"Kopien", QString::fromLatin1(copies)}};
    };
    // "Leer" has no target, "Entwurf" the target "X" with 0 copies, "Anders" the target "Q", and
    // "Keine" has -1 copies, so "Keine" makes no call.
    job(1, QStringLiteral("Ausgaben"),
        {output("Leer", "", ""), output("Entwurf", "X", "0"), output("Anders", "Q", ""), output("Keine", "B", "-1")});
    // The definition before the run, to show the run leaves it unchanged.
    const QString stored = client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString();
    auto form = open();
    click(form->SB_StartJob);
    QStringList calls;
    for (const SentCommand& c : commands)
        if (c.name == QLatin1String("zqReporter4.dll")) {
            // The report name, then any "Ausgabe=" line of the request.
            QStringList values{sTextValue(c.start, QStringLiteral("Reportname"))};
            for (const QString& l : c.start.split(QStringLiteral("\r\n")))
                if (l.startsWith(QStringLiteral("Ausgabe=")))
                    values << l;
            calls << values.join(QLatin1Char(' '));
        }
    // Three calls: preview, designer, and one with no "Ausgabe" line. There is no call for -1
    // copies.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Leer.fr4 Ausgabe=Preview"), QStringLiteral("Entwurf.fr4 Ausgabe=Designer"),
                                  QStringLiteral("Anders.fr4")}))
        << joined(form->Protocol()).toStdString();
    // The run stamped its start and left the actions as they were stored.
    EXPECT_EQ(client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString(), stored);
    EXPECT_EQ(client.value(QStringLiteral("select STARTBED from K_JOBS where JOBNR = 1")).toString().trimmed(),
              QStringLiteral("TST"));
    // Run again, it makes the same calls.
    commands.clear();
    // A second run makes the same three calls.
    click(form->SB_StartJob);
    EXPECT_EQ(count("zqReporter4.dll"), 3);
    EXPECT_EQ(client.value(QStringLiteral("select DEFINITION from K_JOBS where JOBNR = 1")).toString(), stored);
}

TEST_F(JobForm, AnIdentImportOfAJobTakesTheMissingAccountFromTheIdentNumber)
{
    // Ident 1001 belongs to account K100 and service type 1.
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH) values (1, 'Stunden')"));
    client.exec(QStringLiteral("insert into IDENT (IDENTNR, BEZEICH1, KTNR, LEISTNR) values ('1001', 'Ident', 'K100', 1)"));
    // Two definitions without an automatic of their own; the job's actions choose it ("S" sender, "E" receiver).
    const struct {
        // Definition 1 takes the sender from the ident: its record has no sender and 5 units.
        // Definition 2 takes the receiver: it has no receiver and 6 units.
        int nr;
        const char* automatic;
        QByteArray records;
    } cases[] = {{1, "S", "ID;SKST;EKST;DATUM;MENGE\r\n1001;;300;15.06.2024;5\r\n"},
                 {2, "E", "ID;SKST;EKST;DATUM;MENGE\r\n1001;300;;15.06.2024;6\r\n"}};
    std::vector<ActionValues> actions;
    for (const auto& c : cases) {
        std::vector<import::MappingRow> rows;
        for (const auto& [quelle, ziel] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"ID", "Identnummer"}, {"SKST", "SendeKst"}, {"EKST", "EmpfangsKst"}, {"DATUM", "Buchungsdatum"},
                 {"MENGE", "Menge"}})
            rows.push_back({QString::fromUtf8(quelle), 0, QString::fromUtf8(ziel), {}});
        const QString file = client.folder() + QStringLiteral("/ident%1.csv").arg(c.nr);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.records);
        f.close();
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                                   "DEFINITION, AUSWAHL) values ('I', ?, ?, 'K_IDENTBUCH', 'CSV', ?, ?, '1')"),
                    {c.nr, QStringLiteral("Ident %1").arg(c.nr), file, import::mappingText(rows)});
        // Each action sets the automatic its definition leaves open.
        actions.push_back({{"Bezeichnung", QStringLiteral("Ident %1").arg(c.nr)}, {"Art", QStringLiteral("Import")},
                           {"Aktiv", QStringLiteral("1")}, {"Satzart", QStringLiteral("I")},
                           {"importnr", QString::number(c.nr)}, {"ImportArt", QStringLiteral("2")},
                           {"vonperiode", QStringLiteral("06 (06.2024)")}, {"bisperiode", QStringLiteral("08 (08.2024)")},
                           {"kzzeitraum", QStringLiteral("K")}, {"KZAUTOMATIK", QString::fromLatin1(c.automatic)}});
    }
    job(1, QStringLiteral("Ident"), actions);
    auto form = open();
    click(form->SB_StartJob);
    const QStringList protocol = form->Protocol();
    QStringList booked;
    // Ordered by quantity: 5 books K100 to K300, and 6 books K300 to K100, each with service type
    // 1 from the ident.
    for (const auto& r : client.rows(QStringLiteral("select KTNR, EMPFKTNR, LEISTNR, MONAT, BUCHMENGE from K_IDENTBUCH "
                                                    "order by BUCHMENGE")))
        booked << QStringLiteral("%1 %2 %3 %4 %5").arg(r[0].toString().trimmed(), r[1].toString().trimmed(),
                                                       r[2].toString(), r[3].toString()).arg(r[4].toDouble());
    EXPECT_EQ(booked, (QStringList{QStringLiteral("K100 K300 1 202406 5"), QStringLiteral("K300 K100 1 202406 6")}))
        << joined(protocol).toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Sender Kst/Ktr und Leistungsart aus Identnummer übernehmen")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Empfänger Kst/Ktr und Leistungsart aus Identnummer übernehmen")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("*** Job erfolgreich abgearbeitet. *** "))) << joined(protocol).toStdString();
}

TEST_F(JobForm, TheImportOfAJobShowsItsLinesAndProgressAsTheyCome)
{
    // Enough records that the import runs while the window processes its events.
    constexpr int kRecords = 3000;
    QByteArray records = "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n";
    // Each record's amount is its number, 1 to 3000.
    for (int i = 0; i < kRecords; ++i)
        records += "100;;4000;15.06.2024;Juni;S;" + QByteArray::number(i + 1) + ";\r\n";
    postingDefinition(1, records);
    job(1, QStringLiteral("Gross"),
        {{{"Bezeichnung", QStringLiteral("Buchungen")}, {"Art", QStringLiteral("Import")}, {"Aktiv", QStringLiteral("1")},
          {"Satzart", QStringLiteral("K")}, {"importnr", QStringLiteral("1")}, {"ImportArt", QStringLiteral("2")},
          {"vonperiode", QStringLiteral("06 (06.2024)")}, {"bisperiode", QStringLiteral("08 (08.2024)")},
          {"kzzeitraum", QStringLiteral("K")}}});
    auto form = open();
    // What the window shows whenever it processes its events while the import runs (its end line not yet written).
    bool linesShown = false;
    bool barMoved = false;
    QTimer sampler;
    // With interval 0 the sampler fires whenever events are processed, which during the run
    // happens only when the job itself processes them.
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QStringList shown = form->Protocol();
        // The import counts as running once its "Import" line is shown and no "Ende: " line is.
        const bool importRuns = shown.contains(QStringLiteral("Import"))
                                && !std::any_of(shown.cbegin(), shown.cend(),
                                                [](const QString& l) { return l.startsWith(QStringLiteral("Ende: ")); });
        if (!importRuns)
            return;
        linesShown = true;
        // The bar counts as moved only with a positive maximum and value.
        barMoved |= form->PBar1->maximum() > 0 && form->PBar1->value() > 0;
    });
    sampler.start();
    // The click runs the whole job before it returns.
    click(form->SB_StartJob);
    sampler.stop();
    const QStringList protocol = form->Protocol();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where HERKUNFT = 'E'")).toInt(), kRecords)
        << joined(protocol).toStdString();
    EXPECT_TRUE(linesShown);
    EXPECT_TRUE(barMoved);
    // The import's lines stand once each in the job's protocol.
    EXPECT_EQ(protocol.count(QStringLiteral("Import")), 1) << joined(protocol).toStdString();
    // The import's end line appears once, not repeated when the job writes its protocol.
    EXPECT_EQ(std::count_if(protocol.cbegin(), protocol.cend(), [](const QString& l) { return l.startsWith(QStringLiteral("Ende: ")); }),
              1);
    EXPECT_TRUE(protocol.contains(QStringLiteral("*** Job erfolgreich abgearbeitet. *** "))) << joined(protocol).toStdString();
}

TEST_F(JobForm, AnEmptyJobWritesOnlyItsStartAndEndLines)
{
    job(2, QStringLiteral("Leer"), {});
    auto form = open();
    ASSERT_EQ(form->StatusTexts().size(), 2);
    // A job never started shows an empty start.
    EXPECT_EQ(form->StatusTexts().at(0), QStringLiteral("letzter Start: /"));
    click(form->SB_StartJob);
    // The status bar shows the start the run stamped.
    const QString started = form->StatusTexts().value(0);
    // The status bar shows today's date and, at the end, the operator TST.
    EXPECT_TRUE(started.startsWith(QStringLiteral("letzter Start: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
        << started.toStdString();
    EXPECT_TRUE(started.endsWith(QStringLiteral("/TST"))) << started.toStdString();
    const QStringList protocol = form->Protocol();
    // Six lines: number and name, start time, operator, a blank line, success, and the end time.
    ASSERT_EQ(protocol.size(), 6) << joined(protocol).toStdString() << messages.join(u'|').toStdString();
    EXPECT_EQ(protocol[0], QStringLiteral("2 - Leer"));
    EXPECT_TRUE(protocol[1].startsWith(QStringLiteral("Startzeit: ")));
    EXPECT_EQ(protocol[2], QStringLiteral("Bediener: TST"));
    EXPECT_EQ(protocol[3], QStringLiteral(" "));
    EXPECT_EQ(protocol[4], QStringLiteral("*** Job erfolgreich abgearbeitet. *** "));
}

// A job renamed and stored with ✓: the status bar shows the change as stored, its day and operator.
TEST_F(JobForm, AfterTheCheckMarkTheStatusBarShowsTheStoredChange)
{
    job(2, QStringLiteral("Alt"), {});
    auto form = open();
    ASSERT_EQ(form->StatusTexts().size(), 2);
    // A job not yet changed shows an empty change.
    EXPECT_EQ(form->StatusTexts().at(1), QStringLiteral("Geändert: /"));
    QTest::mouseClick(form->ED_Bezeichnung, Qt::LeftButton);
    form->ED_Bezeichnung->selectAll();
    QTest::keyClicks(form->ED_Bezeichnung, QStringLiteral("Neu"));
    click(form->pNavBar1->Button(QStringLiteral("SAVE")));
    // The save must leave edit; the recorded messages show why if not.
    ASSERT_EQ(form->TA_Jobs->State(), dsBrowse) << messages.join(u'|').toStdString();
    ASSERT_EQ(client.value(QStringLiteral("select BEZEICHNUNG from K_JOBS where JOBNR = 2")).toString().trimmed(), QStringLiteral("Neu"));
    const QString changed = form->StatusTexts().value(1);
    EXPECT_TRUE(changed.startsWith(QStringLiteral("Geändert: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
        << changed.toStdString();
    EXPECT_TRUE(changed.endsWith(QStringLiteral("/TST"))) << changed.toStdString();
}

TEST_F(JobForm, AStartValueRunsTheNamedJobAndCloses)
{
    job(1, QStringLiteral("Export"), {kExportKst});
    {
        // The unknown job name is not run: the start timer closes the form, with no protocol, file
        // or archive. The block destroys that form before the second is opened.
        auto form = open(QStringLiteral("Gibt es nicht|x"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 10000)) << "the start timer closes the form";
        EXPECT_TRUE(form->Protocol().isEmpty());
        EXPECT_TRUE(csv().isEmpty());
        EXPECT_TRUE(archived.empty());
    }
    // "Export|Autostart" runs the job named Export after the start timer fires, not while the form
    // opens.
    auto form = open(QStringLiteral("Export|Autostart"));
    EXPECT_TRUE(csv().isEmpty()) << "not before the timer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 10000)) << "the job ran and closed the form";
    EXPECT_TRUE(csv().contains(QStringLiteral("Hundert")));
    EXPECT_TRUE(form->Protocol().contains(QStringLiteral("*** Job erfolgreich abgearbeitet. *** ")));
}

TEST_F(JobForm, AFailingActionEndsTheJobAndTheHistoryKeepsEveryLine)
{
    // The unknown table makes the first action fail; the second action is the working cost centre
    // export.
    job(1, QStringLiteral("Fehler"),
        {{{"Bezeichnung", QStringLiteral("Kaputt")}, {"Art", QStringLiteral("Export")}, {"Aktiv", QStringLiteral("1")},
          {"Tabelle", QStringLiteral("NICHTDA - Unbekannt")}, {"exporttabelle", QStringLiteral("x.csv")}},
         kExportKst});
    auto form = open();
    click(form->SB_StartJob);
    const QStringList protocol = form->Protocol();
    const QString text = joined(protocol);
    EXPECT_TRUE(text.contains(QStringLiteral("Fehler in Aktion \"Kaputt\": "))) << text.toStdString();
    // The job stops at the failure, so the export after it neither runs nor writes KST.csv.
    EXPECT_FALSE(protocol.contains(QStringLiteral("Aktion \"Stellen\"")));
    EXPECT_TRUE(csv().isEmpty());
    EXPECT_TRUE(protocol.contains(QStringLiteral("*** Fehler (1) gefunden. *** ")));
    // The archived history holds every line of the protocol, the error included.
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].lines, protocol);
}

TEST_F(JobForm, AClosedPeriodStopsTheJobWithOneError)
{
    postingDefinition(1, "KST;KTR;KOART;DATUM;TEXT;SH;BETRAG;KEY\r\n100;;4000;15.03.2024;Maerz;S;100;\r\n");
    // Periods 01 to 05 end at the closed month 31.05.2024, so the period check finds them closed,
    // as in the 202401-202405 case of the action tests.
    job(1, QStringLiteral("Zu"),
        {{{"Bezeichnung", QStringLiteral("Alt")}, {"Art", QStringLiteral("Import")}, {"Aktiv", QStringLiteral("1")},
          {"Satzart", QStringLiteral("K")}, {"importnr", QStringLiteral("1")}, {"ImportArt", QStringLiteral("2")},
          {"vonperiode", QStringLiteral("01 (01.2024)")}, {"bisperiode", QStringLiteral("05 (05.2024)")},
          {"kzzeitraum", QStringLiteral("K")}},
         kExportKst});
    auto form = open();
    click(form->SB_StartJob);
    const QStringList protocol = form->Protocol();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (31.05.2024)")))
        << joined(protocol).toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("*** Fehler (1) gefunden. *** ")));
    EXPECT_FALSE(protocol.contains(QStringLiteral("Aktion \"Stellen\"")));
    // Nothing is posted, and the export after the import does not run.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
}

// The demo client: its job "Kostenstellen exportieren" is listed, started from the shipped menu and writes KST.csv
// into the client folder.
class JobDemo : public ::testing::Test, public JobClientBase {
protected:
    TsDatabase& database() override { return client.db(); }
    QString folder() override { return client.folder() + QLatin1Char('/'); }
    // The default data is imported as for a new setup, then demo data dated 15.06.2024 is added.
    // setUp comes last so the settings it loads are already there.
    void SetUp() override
    {
        vamo::reorg::DefaultDataImport import(client.db(), {});
        import.neuanlage = true;
        import.importFile(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten/vorgabe_vamo.xml"), false);
        vamo::newclient::InsertDemoData(client.db(), QDate(2024, 6, 15));
        setUp();
    }
    void TearDown() override { tearDown(); }
    vamo::test::ClientDb client;
};

TEST_F(JobDemo, TheDemoJobExportsTheCostCentres)
{
    // The demo data must include a TI row for K_JOBS with W3 "1" before the job is listed.
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'K_JOBS'")).toString().trimmed(),
              QStringLiteral("1"));
    JobMenu menu;
    menu.plugins = [this](const CommandRequest& r, QString& result) { command(r, result); };
    QStringList protocol;
    QString listed;
    ASSERT_TRUE(menu.choose(QStringLiteral("Jobverwaltung"), QStringLiteral("TKJobverwaltung"), [&](forms::TsForm& f) {
        auto& form = static_cast<TKJobverwaltung&>(f);
        // The second column of the first listed job holds its name.
        listed = form.GR_Auswahl->model()->index(0, 1).data().toString();
        click(form.SB_StartJob);
        protocol = form.Protocol();
    }));
    EXPECT_EQ(listed, QStringLiteral("Kostenstellen exportieren"));
    QFile f(client.folder() + QStringLiteral("/KST.csv"));
    EXPECT_TRUE(f.exists()) << protocol.join(u'\n').toStdString();
    ASSERT_GE(protocol.size(), 2);
    EXPECT_EQ(protocol.at(protocol.size() - 2), QStringLiteral("*** Job erfolgreich abgearbeitet. *** "));
    EXPECT_TRUE(protocol.last().startsWith(QStringLiteral("Endezeit: ")));
}


TEST_F(JobDemo, AnAutostartLineRunsTheJobAfterTheLogon)
{
    // The menu is built from one line whose command names the form and the job "Kostenstellen
    // exportieren" to start.
    JobMenu menu({QStringLiteral("901=2,\"Jobs\",\"TKJobverwaltung|Kostenstellen exportieren|||\",,0,\"\",-1")});
    menu.plugins = [this](const CommandRequest& r, QString& result) { command(r, result); };
    QFile f(client.folder() + QStringLiteral("/KST.csv"));
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms, up to 20 s, for the exported file.
    while (!f.exists() && waited.elapsed() < 20000)
        QTest::qWait(100);
    EXPECT_TRUE(f.exists());
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].subject, QStringLiteral("Job 1 - Kostenstellen exportieren"));
    // The job's archived history ends, before the end time line, with the success line.
    EXPECT_EQ(archived[0].lines.value(archived[0].lines.size() - 2), QStringLiteral("*** Job erfolgreich abgearbeitet. *** "));
}

} // namespace vamo::exchange::jobs::test
