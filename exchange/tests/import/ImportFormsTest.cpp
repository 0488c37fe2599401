// The import run form and the definition editor offscreen on a client database.
#include <QWidget>

#include "InterfaceRecord.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/Mapping.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/import/TKDatenImport.h"
#include "exchange/import/TKImportDefinition.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsPopup.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/db/TsDatabase.h"
#include "masterdata/copy/TStammKopieren.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/SqlRows.h"
#include "tests/ModalDriver.h"
#include "tests/client/ClientDb.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

namespace {

// The grid column with the title, -1 when there is none.
int columnTitled(const QAbstractItemModel& model, const QString& title)
{
    // Compares the display-role header text exactly and returns the first matching column.
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
            return c;
    return -1;
}

void clickTab(QTabWidget& tabs, QWidget* page)
{
    // Clicks the middle of the page's tab so that the tab bar's own mouse handling changes the
    // page, then lets the page-change handlers run.
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(tabs.indexOf(page)).center());
    QCoreApplication::processEvents();
}

// The model row whose column titled `title` shows `text`, -1 when there is none.
int rowShowing(const QAbstractItemModel& model, const QString& title, const QString& text)
{
    // Scans rows from the top and returns the first whose display text equals text exactly.
    const int column = columnTitled(model, title);
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r, column), Qt::DisplayRole).toString() == text)
            return r;
    return -1;
}

// Opens the list of the edit with its button and clicks the line showing `item`, the way the window system
// delivers the click (a modal window blocks the windows outside its own).
void chooseWithTheMouse(TsEdit& edit, const QString& item)
{
    // The button click opens the popup. A missing popup, or anything other than one exact match,
    // ends this helper through the assertion.
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    TsPopup* popup = edit.Popup();
    ASSERT_NE(popup, nullptr) << item.toStdString();
    const QList<QListWidgetItem*> found = popup->findItems(item, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << item.toStdString();
    // The item's rectangle is in viewport coordinates, so it is mapped to the popup before the
    // click is sent to the popup's own window.
    const QPoint at = popup->viewport()->mapTo(popup, popup->visualItemRect(found[0]).center());
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // Lets the choice reach the edit before the caller reads it.
    QCoreApplication::processEvents();
}

// Each test gets a fresh client database with the posting and import data modules on it. The
// message and command seams record or ignore what the forms ask, instead of showing dialogs.
class ImportForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // SetUp runs after the members are built, so the global database is only set here, and
        // TearDown clears it again.
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("AKTPER"), QStringLiteral("3"));
        // The KO1 row with W1 and W2; one test later moves both values to a year that starts in
        // July.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                                   "'01.01.2024', '31.12.2024')"));
        // Loaded after the insert, so the module reads the new row.
        dm.LoadClientSettings();
        // Commands are swallowed unless a test installs its own handler.
        defs.OnExecuteCommand = [](const CommandRequest&, QString&) {};
        // Every question is answered Yes and its text kept in messages, so tests can assert on
        // what was asked.
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return int(mrYes);
        });
        // Registers the exchange forms so that CreateFormByName can build TKDatenImport.
        vamo::exchange::registerExchangeForms();
    }
    void TearDown() override
    {
        // The seams and the global database are process-wide, so each one is reset for the next
        // test.
        vamo::forms::setFileDialogSeam({});
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    // auswahl is stored as AUSWAHL: "1" by default, or a blank or other text for the tick-cell
    // test.
    void definition(const char* satzart, int nr, const char* name, const char* table, const char* kind,
                    const QString& file, const QString& mapping, const char* auswahl = "1")
    {
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, "
                                   "IMPORTDATEI, DEFINITION, AUSWAHL) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(satzart), nr, QString::fromUtf8(name), QString::fromLatin1(table),
                     QString::fromUtf8(kind), file, mapping, QString::fromLatin1(auswahl)});
    }
    // A client in January with cost centre 100 and cost type 4711, and the posting definition "Januar" (no. 5) of
    // the file `name` in the client folder holding `rows` under the header KST;KOART;DATUM;SH;BETRAG.
    void januaryDefinition(const QString& name, const QByteArray& rows)
    {
        // One K_BASIS row with current period 1, so the period combos stand on January.
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER) values (1, 1)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')"));
        client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Material')"));
        // Reloaded so the new current period reaches the data module before the form opens.
        dm.LoadClientSettings();
        const QString csv = client.folder() + QLatin1Char('/') + name;
        QFile f(csv);
        // A failed open ends only this helper, so callers check HasFatalFailure.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KST;KOART;DATUM;SH;BETRAG\r\n" + rows);
        f.close();
        definition("K", 5, "Januar", "K_BUCH", "CSV", csv,
                   mappingText({{QStringLiteral("KST"), 0, QStringLiteral("Kst"), {}},
                                {QStringLiteral("KOART"), 0, QStringLiteral("Kostenart"), {}},
                                {QStringLiteral("DATUM"), 0, QStringLiteral("Belegdatum"), {}},
                                {QStringLiteral("SH"), 0, QStringLiteral("SollHaben"), {}},
                                {QStringLiteral("BETRAG"), 0, QStringLiteral("Betrag"), {}}}));
    }
    // The import form as the menu shows it, its page "Dialogbuchungen" chosen with the mouse.
    std::unique_ptr<TKDatenImport> shownOnPostingPage()
    {
        // Built by name, as the menu builds it; the cast relies on that name yielding a
        // TKDatenImport.
        std::unique_ptr<TKDatenImport> form(
            static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
        if (form) {
            // Shown and its events processed before the tab is clicked, as an operator would see
            // it.
            form->show();
            QCoreApplication::processEvents();
            clickTab(*form->PC_2, form->TS_Dialogbuchungen);
        }
        // Null when the form could not be built; callers assert on that.
        return form;
    }
    // The import form as the menu opens it, with one posting definition "Leer".
    std::unique_ptr<TKDatenImport> shownWithAnEmptyDefinition()
    {
        // The mapping is an empty FIELDDEF element, enough for the period tests, which only read
        // the protocol head.
        definition("K", 1, "Leer", "K_BUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
        std::unique_ptr<TKDatenImport> form(
            static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
        if (form) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }
    // The protocol of a check run started on the posting page.
    static QString checkRunProtocol(TKDatenImport& form)
    {
        // The page is set directly, not clicked, and then the check button is pressed with the
        // mouse.
        form.PC_2->setCurrentWidget(form.TS_Dialogbuchungen);
        QTest::mouseClick(form.BT_Pruef, Qt::LeftButton);
        return form.RE_Prot1->toPlainText();
    }
    QString postingFile()
    {
        // Two records of the fixed-layout interface that differ only in the text at position 24. A
        // CSV definition finds no records in this file.
        const QString path = client.folder() + QStringLiteral("/BRQVAMO.STD");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(InterfaceRecord::posting().at(24, QStringLiteral("Miete")).at(170, QStringLiteral("100")).bytes());
        f.write(InterfaceRecord::posting().at(24, QStringLiteral("Strom")).at(170, QStringLiteral("100")).bytes());
        return path;
    }

    // Declared in the order they must be built: the database, then the posting data module reading
    // the global settings, then the import data module, with a registration after each module.
    vamo::test::ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    TDM_ImpExp impExp{&client.db()};
    DM_ImpExpRegistration impExpRegistration{impExp};
    // Texts of the questions the default seam answered.
    QStringList messages;
};

TEST_F(ImportForms, RunFormListsTheKindsDefinitionsAndRunsThemIntoProtocolAndHistory)
{
    // The same number under two record kinds.
    definition("K", 21, "Buchungen CSV", "K_BUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
    // Only the posting definition of the two may appear on the posting page below.
    definition("I", 21, "Identbuchungen", "K_IDENTBUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Daten-Import"));
    // FormShow without show(). The form starts on kind S, which has no definitions, so there is
    // nothing to delete.
    form->FormShow();
    EXPECT_EQ(form->run().satzart, QStringLiteral("S"));
    EXPECT_TRUE(impExp.TA_ImpFiles.IsEmpty());
    EXPECT_FALSE(form->BT_Loesch->isEnabled());

    // Changing the page switches the run to kind K and reloads the definitions: one row, since the
    // ident definition 21 is left out.
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    EXPECT_EQ(form->run().satzart, QStringLiteral("K"));
    ASSERT_EQ(impExp.TA_ImpFiles.RecordCount(), 1);
    EXPECT_TRUE(form->BT_Loesch->isEnabled());
    EXPECT_EQ(form->LA_Importnr->text(), QStringLiteral("Importnr.: 21"));

    // The check run: a CSV definition on a file that is no CSV file reads no records and ends false.
    form->BT_StartClick(form->BT_Pruef);
    // BT_StartClick is told which button was pressed. The check run's protocol opens with its own
    // heading line.
    const QString protocol = form->RE_Prot1->toPlainText();
    EXPECT_TRUE(protocol.startsWith(QStringLiteral("Prüflauf\n"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("\"%1\" enthält keine Datensätze!").arg(postingFile())))
        << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_TRUE(form->SB_DRUCKER->isEnabled());
    // A check run writes no KIM history row.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from brqdef where satzart = 'KIM'")).toInt(), 0);

    // Unticked so the start only books.
    form->CB_BuchenMitLoeschen->setChecked(false);
    form->BT_StartClick(form->BT_Start);
    // The real run writes one history row even though it fails.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from brqdef where satzart = 'KIM' and ind1 = 'Datenimport'")).toInt(), 1);
    EXPECT_TRUE(client.value(QStringLiteral("select buchbed from k_import where satzart = 'K'")).isNull())
        << "a failed definition is not stamped";

    // The history page offers no run: start and check are disabled and no import number is shown.
    form->PC_2->setCurrentWidget(form->TS_Historie);
    EXPECT_FALSE(form->BT_Start->isEnabled());
    EXPECT_FALSE(form->BT_Pruef->isEnabled());
    EXPECT_TRUE(form->LA_Importnr->text().isEmpty());
}

// The progress bar of the protocol page moves with the records read, on the posting and the master-data page.
TEST_F(ImportForms, ProgressBarMovesWithTheRecordsRead)
{
    // The master rows that the three postings refer to.
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Material')"));
    const QString postings = client.folder() + QStringLiteral("/buchungen.csv");
    const QString centres = client.folder() + QStringLiteral("/kst.csv");
    // Three posting rows and four centre rows, each file under its header line.
    for (const auto& [path, content] :
         {std::pair{postings, QByteArray("KST;KOART;DATUM;SH;BETRAG\r\n100;4711;15.01.2024;S;1\r\n"
                                          "100;4711;15.01.2024;S;2\r\n100;4711;15.01.2024;S;3\r\n")},
          std::pair{centres, QByteArray("NR;NAME\r\n501;Eins\r\n502;Zwei\r\n503;Drei\r\n504;Vier\r\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    definition("K", 5, "Buchungen", "K_BUCH", "CSV", postings,
               mappingText({{QStringLiteral("KST"), 0, QStringLiteral("Kst"), {}},
                            {QStringLiteral("KOART"), 0, QStringLiteral("Kostenart"), {}},
                            {QStringLiteral("DATUM"), 0, QStringLiteral("Belegdatum"), {}},
                            {QStringLiteral("SH"), 0, QStringLiteral("SollHaben"), {}},
                            {QStringLiteral("BETRAG"), 0, QStringLiteral("Betrag"), {}}}));
    definition("S", 6, "Kostenstellen", "KST", "CSV", centres,
               mappingText({{QStringLiteral("NR"), 0, QStringLiteral("KSTNR"), {}},
                            {QStringLiteral("NAME"), 0, QStringLiteral("BEZEICH1"), {}}}));
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    // For each page, the values the bar takes during a run and its final maximum: one step per
    // record read, starting at 0 (three postings give 0 to 3, four centres 0 to 4).
    struct Case {
        QWidget* page;
        QList<int> values;
        int maximum;
    } const cases[] = {
        {form->TS_Dialogbuchungen, {0, 1, 2, 3}, 3},
        {form->TS_Stammdaten, {0, 1, 2, 3, 4}, 4},
    };
    for (const Case& k : cases) {
        // Back to the selection page, since a run leaves the form on its protocol page.
        form->PC_1->setCurrentWidget(form->TS_Auswahl);
        clickTab(*form->PC_2, k.page);
        // reset rewinds the bar below its minimum, so the first value 0 of the next run is
        // reported as a change.
        form->PBarImport->reset();
        QList<int> values;
        // The connection lives only for this click and is dropped before values goes out of scope.
        const QMetaObject::Connection seen =
            QObject::connect(form->PBarImport, &QProgressBar::valueChanged, [&values](int v) { values << v; });
        QTest::mouseClick(form->BT_Start, Qt::LeftButton);
        QObject::disconnect(seen);
        EXPECT_EQ(values, k.values) << form->RE_Prot1->toPlainText().toStdString();
        EXPECT_EQ(form->PBarImport->maximum(), k.maximum);
    }
}

// The operator's path: the posting page, "Buchen" on a CSV definition, then "Löschen" of what it brought in.
TEST_F(ImportForms, StartButtonBooksACsvDefinitionAndDeleteButtonRemovesIt)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Material')"));
    const QString csv = client.folder() + QStringLiteral("/extern.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The amount uses a decimal comma, and TEXT maps to the posting text checked below.
    f.write("KST;KOART;DATUM;SH;BETRAG;TEXT\r\n100;4711;15.01.2024;S;12,5;Extern\r\n");
    f.close();
    const std::vector<MappingRow> mapping{{QStringLiteral("KST"), 0, QStringLiteral("Kst"), {}},
                                          {QStringLiteral("KOART"), 0, QStringLiteral("Kostenart"), {}},
                                          {QStringLiteral("DATUM"), 0, QStringLiteral("Belegdatum"), {}},
                                          {QStringLiteral("SH"), 0, QStringLiteral("SollHaben"), {}},
                                          {QStringLiteral("BETRAG"), 0, QStringLiteral("Betrag"), {}},
                                          {QStringLiteral("TEXT"), 0, QStringLiteral("Buchungstext"), {}}};
    definition("K", 5, "Externe Buchungen", "K_BUCH", "CSV", csv, mappingText(mapping));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    ASSERT_NE(form, nullptr);
    // Shown and FormShow called, as the menu opens it, and then the posting page is chosen.
    form->show();
    form->FormShow();
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    QTest::mouseClick(form->BT_Start, Qt::LeftButton);
    // The protocol ends with a newline, so the split's last element is empty and the closing line
    // is the second to last.
    QStringList lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Erfolgreich Beendet.")) << lines.join(u'\n').toStdString();
    // Centre 100 arrives as KTNR K100, and HERKUNFT E with IMPORTNR 5 ties the posting to this
    // definition.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where HERKUNFT = 'E' and IMPORTNR = 5 and "
                                          "KTNR = 'K100' and BUTEXT = 'Extern'")).toInt(), 1);
    // The delete button removes what definition 5 brought in and counts it in the protocol.
    QTest::mouseClick(form->BT_Loesch, Qt::LeftButton);
    lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("- Gelöscht Buchungen: 1"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Erfolgreich Beendet."));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
}

// A file that is no text and a file with its header alone, read by CSV definitions: the protocol tells what is wrong
// in words, quotes the file only as far as it can be printed, and calls the header-only file one without data rows.
TEST_F(ImportForms, AGarbageFileAndAHeaderOnlyFileAreToldInWords)
{
    const QString garbage = client.folder() + QStringLiteral("/bild.csv");
    const QString headerOnly = client.folder() + QStringLiteral("/kopf.csv");
    QByteArray bytes("\x89PNG;\x01\x02;\x1a\r\n");
    // The bytes 0x05 and 0x81 alternate; 0x81, if carried into the text unchanged, lies in the
    // 0x80 to 0x9F range that the check below rejects.
    for (int i = 0; i < 300; ++i)
        bytes += char(i % 2 ? 0x81 : 0x05);
    bytes += "\r\n";
    for (const auto& [path, content] :
         {std::pair{garbage, bytes}, std::pair{headerOnly, QByteArray("KST;KOART;DATUM;SH;BETRAG\r\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString mapping = mappingText({{QStringLiteral("KST"), 0, QStringLiteral("Kst"), {}},
                                         {QStringLiteral("KOART"), 0, QStringLiteral("Kostenart"), {}},
                                         {QStringLiteral("DATUM"), 0, QStringLiteral("Belegdatum"), {}},
                                         {QStringLiteral("SH"), 0, QStringLiteral("SollHaben"), {}},
                                         {QStringLiteral("BETRAG"), 0, QStringLiteral("Betrag"), {}}});
    definition("K", 5, "Bild", "K_BUCH", "CSV", garbage, mapping);
    // A second definition, on the file that holds only the header.
    definition("K", 6, "Kopf", "K_BUCH", "CSV", headerOnly, mapping);
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->BT_Start, Qt::LeftButton);
    const QString protocol = form->RE_Prot1->toPlainText();
    EXPECT_FALSE(protocol.contains(QStringLiteral("scsvimpexp"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Die Zeile 2 der Datei hat zu wenige Spalten"))) << protocol.toStdString();
    // Every protocol line has at most 300 characters, which is shorter than the 300-byte row plus
    // its message, and holds only printable characters outside 0x80 to 0x9F.
    for (const QString& line : protocol.split(u'\n')) {
        EXPECT_LE(line.size(), 300) << line.toStdString();
        for (const QChar c : line)
            EXPECT_TRUE(c.isPrint() && !(c.unicode() >= 0x80 && c.unicode() < 0xA0)) << int(c.unicode()) << " in "
                                                                                      << line.toStdString();
    }
    EXPECT_TRUE(protocol.contains(QStringLiteral("Die Datei \"%1\" enthält nur die Kopfzeile, keine Datenzeilen.").arg(headerOnly)))
        << protocol.toStdString();
    // The header-only file is not reported as a non-CSV file.
    EXPECT_FALSE(protocol.contains(QStringLiteral("keine CSV Datei"))) << protocol.toStdString();
    // Neither file books anything.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
}

// Another program closes January after this one opened the client: "Buchen" (with the deletion) and "Löschen" of
// January refuse with the run's period line, and neither the earlier import nor the file's January posting moves.
TEST_F(ImportForms, AMonthClosedByAnotherProgramAfterLogonRefusesStartAndDelete)
{
    januaryDefinition(QStringLiteral("januar.csv"), "100;4711;15.01.2024;S;12,5\r\n");
    // januaryDefinition asserts inside itself, which returns only from the helper, so the test
    // stops here.
    if (HasFatalFailure())
        return;
    // The earlier import of January.
    client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, BUDATUM, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                               "values ('K100', 4711, 202401, '10.01.2024', 'S', 7, 'E', 5)"));
    // Lists month and amount of each posting in journal order, for the before and after
    // comparison.
    const auto postings = [this] {
        QStringList rows;
        for (const auto& r : client.rows(QStringLiteral("select MONAT, BETRAG from K_BUCH order by JOURNALNR")))
            rows << r[0].toString() + QLatin1Char(' ') + QString::number(r[1].toDouble(), 'f', 2);
        return rows;
    };
    const QStringList before = postings();
    ASSERT_EQ(before, QStringList{QStringLiteral("202401 7.00")});
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    // Both period combos stand on period 1 and the deletion is ticked, so Buchen would also delete
    // January's earlier import.
    ASSERT_TRUE(form->ED_KBuchVonPer->Text().startsWith(QStringLiteral("1 ("))) << form->ED_KBuchVonPer->Text().toStdString();
    ASSERT_TRUE(form->ED_KBuchBisPer->Text().startsWith(QStringLiteral("1 ("))) << form->ED_KBuchBisPer->Text().toStdString();
    ASSERT_TRUE(form->CB_BuchenMitLoeschen->isChecked());
    {
        // A second connection commits the closing of January and moves the current period to 2.
        // The form read its settings before this happened, so only a read at the button press can
        // notice it.
        auto other = client.connect();
        TsTransaction tr(*other, TsTransactionOptions::readCommittedWrite());
        vamo::datamodule::execIn(tr, QStringLiteral("update K_BASIS set ABGERECHBIS = :bis, AKTPER = 2"),
                                 {{QStringLiteral("bis"), QDate(2024, 1, 31).startOfDay()}});
        // Committed inside the scope, so the form's connection can see it when the buttons are
        // pressed.
        tr.Commit();
    }
    for (QPushButton* button : {form->BT_Start, form->BT_Loesch}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Back to the selection page before each click, since the previous run left the protocol
        // page in front.
        form->PC_1->setCurrentWidget(form->TS_Auswahl);
        QTest::mouseClick(button, Qt::LeftButton);
        const QStringList lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (31.01.2024)")))
            << lines.join(u'\n').toStdString();
        // The refusal comes before any deletion, so no deleted count appears.
        EXPECT_FALSE(lines.contains(QStringLiteral("- Gelöscht Buchungen: 1")));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Beendet mit Fehlern."));
        EXPECT_EQ(postings(), before);
    }
}

// A posting definition "Januar" of a January file, on a client whose current period is January, and the form as
// the menu shows it on its posting page.
class ImportFormsClosing : public ImportForms {
protected:
    std::unique_ptr<TKDatenImport> januaryDefinitionShown()
    {
        // The file holds one posting in January and one in February.
        januaryDefinition(QStringLiteral("monate.csv"), "100;4711;15.01.2024;S;12,5\r\n100;4711;15.02.2024;S;3\r\n");
        return shownOnPostingPage();
    }
    // Another program closes January.
    void closeJanuaryElsewhere()
    {
        // Opened and committed on a second connection, so only a fresh read on the form's
        // connection notices it.
        auto other = client.connect();
        TsTransaction tr(*other, TsTransactionOptions::readCommittedWrite());
        vamo::datamodule::execIn(tr, QStringLiteral("update K_BASIS set ABGERECHBIS = :bis, AKTPER = 2"),
                                 {{QStringLiteral("bis"), QDate(2024, 1, 31).startOfDay()}});
        tr.Commit();
    }
    // All K_BUCH rows, whatever the month.
    int postings() { return client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(); }
};

// A run refused for a closed month shows its protocol as every run does: "Buchen", "Buchen" with the deletion and
// "Löschen" each bring the protocol page forward with the refusal and the run's end.
TEST_F(ImportFormsClosing, ARunRefusedForAClosedMonthShowsItsProtocol)
{
    std::unique_ptr<TKDatenImport> form = januaryDefinitionShown();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->ED_KBuchVonPer->Text().startsWith(QStringLiteral("1 ("))) << form->ED_KBuchVonPer->Text().toStdString();
    ASSERT_TRUE(form->ED_KBuchBisPer->Text().startsWith(QStringLiteral("1 ("))) << form->ED_KBuchBisPer->Text().toStdString();
    closeJanuaryElsewhere();
    // Each run names its button, whether the deletion tick must be set, and the first protocol
    // line expected.
    const struct {
        QPushButton* button;
        bool withDeletion;
        const char* mode;
    } runs[] = {{form->BT_Start, false, "Import"}, {form->BT_Start, true, "Löschen und Buchen"},
                {form->BT_Loesch, false, "Löschen"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.mode);
        // Every run must start from the selection page; the end of the loop brings it back.
        ASSERT_EQ(form->PC_1->currentWidget(), form->TS_Auswahl);
        // Clicked at its left end, where the tick box is, and only when the tick differs from what
        // the run needs.
        if (form->CB_BuchenMitLoeschen->isChecked() != run.withDeletion)
            QTest::mouseClick(form->CB_BuchenMitLoeschen, Qt::LeftButton, {}, QPoint(5, form->CB_BuchenMitLoeschen->height() / 2));
        ASSERT_EQ(form->CB_BuchenMitLoeschen->isChecked(), run.withDeletion);
        QTest::mouseClick(run.button, Qt::LeftButton);
        EXPECT_EQ(form->PC_1->currentWidget(), form->TS_Protokoll);
        const QStringList lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        // The protocol's first line names the run's mode.
        EXPECT_EQ(lines.first(), QString::fromUtf8(run.mode)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Zeitraum des Imports ist bereits abgeschlossen (31.01.2024)")))
            << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Beendet mit Fehlern."));
        // Nothing is booked: the range covers only January, and January is closed.
        EXPECT_EQ(postings(), 0);
        // Back to the selection for the next run, as the operator goes back.
        QTest::mouseClick(form->BT_Prior, Qt::LeftButton);
        ASSERT_EQ(form->PC_1->currentWidget(), form->TS_Auswahl);
    }
}

// A range that begins in a month another program closed runs from the first open month on, and the protocol's head
// names that range.
TEST_F(ImportFormsClosing, TheHeadOfAMovedRangeNamesTheRangeRun)
{
    std::unique_ptr<TKDatenImport> form = januaryDefinitionShown();
    ASSERT_NE(form, nullptr);
    // The end moves to period 2 through the open list, while the start stays on period 1.
    chooseWithTheMouse(*form->ED_KBuchBisPer, QStringLiteral("2 (29.02.2024)"));
    ASSERT_TRUE(form->ED_KBuchVonPer->Text().startsWith(QStringLiteral("1 ("))) << form->ED_KBuchVonPer->Text().toStdString();
    closeJanuaryElsewhere();
    // Unticked so the run only books.
    if (form->CB_BuchenMitLoeschen->isChecked())
        QTest::mouseClick(form->CB_BuchenMitLoeschen, Qt::LeftButton, {}, QPoint(5, form->CB_BuchenMitLoeschen->height() / 2));
    QTest::mouseClick(form->BT_Start, Qt::LeftButton);
    EXPECT_EQ(form->PC_1->currentWidget(), form->TS_Protokoll);
    const QStringList lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
    // The head names the range actually run, period 2 to period 2, not the range that was chosen.
    EXPECT_TRUE(lines.contains(QStringLiteral("Zeitraum: 02 (02.2024) - 02 (02.2024)"))) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Zeitraum: 01 (01.2024) - 02 (02.2024)"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Zeitraum des Imports geändert nach dem Abschlussdatum (31.01.2024).")))
        << lines.join(u'\n').toStdString();
    // Only the February row is booked.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202402")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where MONAT = 202401")).toInt(), 0);
}

// The period lists are read when they open: a month another program closed after this one opened the form is no
// longer offered (two connections on one database).
TEST_F(ImportFormsClosing, APeriodListOpenedAfterAnotherProgramClosedAMonthLacksIt)
{
    std::unique_ptr<TKDatenImport> form = januaryDefinitionShown();
    ASSERT_NE(form, nullptr);
    // Items() still starts on period 1 before the close.
    ASSERT_TRUE(form->ED_KBuchVonPer->Items().first().startsWith(QStringLiteral("1 (")));
    closeJanuaryElsewhere();
    for (TsEdit* combo : {form->ED_KBuchVonPer, form->ED_KBuchBisPer}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        // Opening the list reads the periods again: it now starts on period 2 and offers no period
        // 1.
        QTest::mouseClick(combo->Button(), Qt::LeftButton);
        TsPopup* popup = combo->Popup();
        ASSERT_NE(popup, nullptr);
        ASSERT_GT(popup->count(), 0);
        EXPECT_TRUE(popup->item(0)->text().startsWith(QStringLiteral("2 ("))) << popup->item(0)->text().toStdString();
        EXPECT_TRUE(popup->findItems(QStringLiteral("1 ("), Qt::MatchStartsWith).isEmpty());
        // Esc and an event pass close this list before the next combo is opened.
        QTest::keyClick(popup, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

TEST_F(ImportForms, LastRunCellShowsTheDateWithItsOperator)
{
    // Neither a file nor a mapping is needed, since only the grid cell is read.
    definition("K", 4, "Gelaufen", "K_BUCH", "CSV", QString(), QString());
    // A run stamp of date and operator, as the first test shows a successful run leaves it and a
    // failed one does not.
    client.exec(QStringLiteral("update K_IMPORT set BUCHDATUM = '04.03.2025', BUCHBED = 'MAI' where IMPORTNR = 4"));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    form->FormShow();
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    QAbstractItemModel* model = form->GR_KBUCH->model();
    const int column = columnTitled(*model, QStringLiteral("letzte Buchung"));
    ASSERT_GE(column, 0);
    ASSERT_GE(model->rowCount(), 1);
    // Reads row 0 of the column afresh on each call, so it sees the refreshed data.
    const auto cell = [&] { return model->data(model->index(0, column), Qt::DisplayRole).toString(); };
    EXPECT_TRUE(cell().startsWith(QStringLiteral("04.03.2025"))) << cell().toStdString();
    EXPECT_TRUE(cell().endsWith(QStringLiteral("(MAI)"))) << cell().toStdString();

    // The zero date of a definition never run shows nothing.
    client.exec(QStringLiteral("update K_IMPORT set BUCHDATUM = '30.12.1899' where IMPORTNR = 4"));
    // Refresh rereads the definitions, so the cell shows the changed stamp.
    impExp.TA_ImpFiles.Refresh();
    EXPECT_EQ(cell(), QString());
}

// Opened as the operator opens it, the four period combos stand on the current period, and a start of the posting
// page runs that period.
TEST_F(ImportForms, PeriodCombosStandOnTheCurrentPeriod)
{
    // Closed up to the end of March, with current period 5.
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, '31.03.2024', 5)"));
    dm.LoadClientSettings();
    std::unique_ptr<TKDatenImport> form = shownWithAnEmptyDefinition();
    ASSERT_NE(form, nullptr);
    // All four combos, for postings and for idents, start their list at period 4 and stand on
    // period 5, their second item.
    for (TsEdit* combo : {form->ED_KBuchVonPer, form->ED_KBuchBisPer, form->ED_KIdentVonPer, form->ED_KIdentBisPer}) {
        ASSERT_FALSE(combo->Items().isEmpty());
        EXPECT_TRUE(combo->Items().first().startsWith(QStringLiteral("4 ("))) << combo->Items().first().toStdString();
        EXPECT_EQ(combo->ItemIndex(), 1) << combo->objectName().toStdString();
        EXPECT_TRUE(combo->Text().startsWith(QStringLiteral("5 ("))) << combo->Text().toStdString();
    }
    // The check run's head shows the range the combos stand on.
    const QString protocol = checkRunProtocol(*form);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeitraum: 05 (05.2024) - 05 (05.2024)"))) << protocol.toStdString();
}

// On a July year the closing period in the run's header shows the fiscal year's last month, as the combos do.
TEST_F(ImportForms, TheClosingPeriodOfAJulyYearReadsAsItsLastMonthInTheHeader)
{
    // The KO1 row now spans a year from July to June.
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.07.2026', W2 = '30.06.2027' where SATZART = 'KO1'"));
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, AKTPER) values (1, 13)"));
    dm.LoadClientSettings();
    std::unique_ptr<TKDatenImport> form = shownWithAnEmptyDefinition();
    ASSERT_NE(form, nullptr);
    const QString protocol = checkRunProtocol(*form);
    // The closing period 13 is labelled with the year's last month, June of the closing year.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeitraum: 13 (06.2027) - 13 (06.2027)"))) << protocol.toStdString();
}

TEST_F(ImportForms, NoDefinitionOfTheKindShowsTheMessage)
{
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    // Without a page change the form is on kind S, and no S definition exists.
    form->FormShow();
    form->BT_StartClick(form->BT_Start);
    // The message comes through the seam once, and no protocol is written.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Es ist keine Import - Definition vorhanden!")});
    EXPECT_TRUE(form->RE_Prot1->toPlainText().isEmpty());
}

TEST_F(ImportForms, EditorReadsAPostingFileKeepsItsMappingAndEmptiesTargetsTheTableLacks)
{
    // A definition of the standard interface file kind, with no file and no mapping yet.
    definition("K", 1, "Schnittstelle", "K_BUCH", "BRQVAMO.STD", QString(), QString());
    // The editor works on impExp's tables, so they are opened for kind K first.
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Import Definition"));
    EXPECT_EQ(editor->ED_Art->Text(), QStringLiteral("BRQVAMO.STD"));
    // The settings panel is off for this file kind; switching to kKindMorva at the end turns it
    // on.
    EXPECT_FALSE(editor->PAN_Eintellungen->isEnabled());

    const QString file = postingFile();
    // Replaces the file dialog: the seam checks that the standard interface is offered first and
    // answers with the written file.
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest& r) {
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("Standard-Schnittstelle|BRQVAMO.STD|")));
        return file;
    });
    editor->ED_ImportdateiButtonClick();
    // Both records of the file are read into TA_W1, and the file's layout yields 20 mapping rows.
    EXPECT_EQ(impExp.TA_W1.RecordCount(), 2) << "the rows show under the file's content";
    ASSERT_EQ(impExp.TA_Zuord.RecordCount(), 20);
    impExp.TA_Zuord.First();
    // The first mapping row gets target Kst. CheckBrowseMode then posts the definition, and
    // destroying the editor ends it before the database is read.
    impExp.TA_Zuord.Edit();
    impExp.TA_Zuord.FieldByName(QStringLiteral("Ziel")).SetValue(QStringLiteral("Kst"));
    impExp.TA_Zuord.Post();
    impExp.TA_ImpFiles.CheckBrowseMode();
    editor.reset();

    // Reopened: the mapping is there.
    const QString stored = client.value(QStringLiteral("select definition from k_import where satzart = 'K'")).toString();
    const auto rows = parseMappingText(stored);
    ASSERT_EQ(rows.size(), 20u);
    // The first stored row keeps its source field, the number 12 and the chosen target.
    EXPECT_EQ(rows[0], (MappingRow{QStringLiteral("Kst"), 12, QStringLiteral("Kst"), {}}));
    // The chosen file is stored as the definition's file.
    EXPECT_EQ(client.value(QStringLiteral("select importdatei from k_import where satzart = 'K'")).toString(), file);

    // Opened again with a new editor, so the mapping is read back from DEFINITION.
    impExp.OpenDefinitions(QStringLiteral("K"));
    editor.reset(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    ASSERT_EQ(impExp.TA_Zuord.RecordCount(), 20);
    impExp.TA_Zuord.First();
    EXPECT_EQ(impExp.TA_Zuord.FieldByName(QStringLiteral("Ziel")).AsString(), QStringLiteral("Kst"));
    editor->ED_Art->SetText(vamo::exchange::import::kKindMorva);
    editor->ED_ArtChange();
    EXPECT_TRUE(editor->PAN_Eintellungen->isEnabled());
}

TEST_F(ImportForms, EditorChangingTheMasterTableEmptiesTargetsItLacks)
{
    // Two master-data mapping rows; the second targets a column that both KST and KTR have.
    definition("S", 1, "Kostenstellen", "KST", "CSV", QString(),
               mappingText({{QStringLiteral("nr"), 5, QStringLiteral("KSTNR"), {}},
                            {QStringLiteral("name"), 30, QStringLiteral("BEZEICH1"), {}}}));
    impExp.OpenDefinitions(QStringLiteral("S"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("S"));
    editor->FormShow();
    // The table list offers master tables only, without USERTABLE.
    EXPECT_TRUE(editor->ED_Tabelle->Items().contains(QStringLiteral("KST")));
    EXPECT_FALSE(editor->ED_Tabelle->Items().contains(QStringLiteral("USERTABLE")));
    ASSERT_EQ(impExp.TA_Zuord.RecordCount(), 2);
    // Leaving the table field after typing KTR applies the change.
    editor->ED_Tabelle->SetText(QStringLiteral("KTR"));
    editor->ED_TabelleExit();
    const auto rows = mappingRows(impExp.TA_Zuord);
    EXPECT_EQ(rows[0].ziel, QString());
    EXPECT_EQ(rows[1].ziel, QStringLiteral("BEZEICH1"));
    // A row without a type shows that of its target column; nothing is stored.
    QAbstractItemModel* model = editor->GR_Felder->model();
    const int typ = columnTitled(*model, QStringLiteral("typ"));
    ASSERT_GE(typ, 0);
    // Row 0, whose target is now empty, shows no type, while row 1 shows VARCHAR from its target
    // column.
    EXPECT_EQ(model->data(model->index(0, typ), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model->data(model->index(1, typ), Qt::DisplayRole).toString(), QStringLiteral("VARCHAR"));
    // The shown type is not written into the row.
    EXPECT_EQ(mappingRows(impExp.TA_Zuord)[1].typ, QString());
    // A table outside the master list makes leaving the field throw EVamo.
    editor->ED_Tabelle->SetText(QStringLiteral("USERTABLE"));
    EXPECT_THROW(editor->ED_TabelleExit(), EVamo);
}

// The definition editor as the run form opens it (a modal window): a table and a file kind chosen with the mouse in
// their open lists are shown and saved with the definition.
TEST_F(ImportForms, EditorSavesTheTableAndFileKindChosenWithTheMouse)
{
    definition("K", 1, "Buchungen", "K_BUCH", "CSV", QString(), QString());
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    bool modal = false;
    QStringList shown;
    // The first function opens the editor from the run form's button, and the second drives the
    // open editor.
    const bool driven = vamo::test::driveModal<TKImportDefinition>(
        [&] { QTest::mouseClick(form->SB_Importdef, Qt::LeftButton); },
        [&](TKImportDefinition& editor) {
            // Driven once it has initialised itself (its window menu is built then), not before.
            EXPECT_NE(editor.systemMenu(), nullptr);
            // The editor must be the application's active modal widget.
            modal = QApplication::activeModalWidget() == &editor;
            // Table and kind are chosen by clicking entries in their open lists, not set as text.
            chooseWithTheMouse(*editor.ED_Tabelle, QStringLiteral("K_BUCH direkt"));
            chooseWithTheMouse(*editor.ED_Art, QStringLiteral("XML"));
            shown << editor.ED_Tabelle->Text() << editor.ED_Art->Text();
            // Saved with the navigation bar's SAVE button.
            QTest::mouseClick(editor.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            QCoreApplication::processEvents();
        });
    ASSERT_TRUE(driven);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("K_BUCH direkt"), QStringLiteral("XML")}));
    // The stored values are compared trimmed.
    EXPECT_EQ(client.value(QStringLiteral("select TABELLE from K_IMPORT where SATZART = 'K' and IMPORTNR = 1")).toString().trimmed(),
              QStringLiteral("K_BUCH direkt"));
    EXPECT_EQ(client.value(QStringLiteral("select IMPORTART from K_IMPORT where SATZART = 'K' and IMPORTNR = 1")).toString().trimmed(),
              QStringLiteral("XML"));
}

// On a client without definitions the editor opens empty; a definition typed into it takes the next number of its
// record kind's range like one made with "+", never 0 (the number of postings that come from no import).
TEST_F(ImportForms, TheFirstDefinitionTypedIntoTheEmptyEditorTakesANumberOfTheRange)
{
    // The posting definitions' range as a new client has it.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_IMPORT', 'K', '', 'Importdefinition Buchungen', 'IMPORTNR', '1', '9999', "
                               "'0', '1')"));
    // The TI row gives the range 1 to 9999 with W3 at 0. After the two saves W3 reads 2, the last
    // number handed out.
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    const bool driven = vamo::test::driveModal<TKImportDefinition>(
        [&] { QTest::mouseClick(form->SB_Importdef, Qt::LeftButton); },
        [&](TKImportDefinition& editor) {
            // The editor opens on no definition at all.
            EXPECT_TRUE(impExp.TA_ImpFiles.IsEmpty());
            // A name typed into the empty editor makes a new definition, and SAVE stores it.
            editor.ED_Bezeichnung->setFocus();
            QTest::keyClicks(editor.ED_Bezeichnung, QStringLiteral("Erste"));
            QTest::mouseClick(editor.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            QCoreApplication::processEvents();
            // The next one made with "+" follows it.
            QTest::mouseClick(editor.pNavBar1->Button(QStringLiteral("INSERT")), Qt::LeftButton);
            QCoreApplication::processEvents();
            editor.ED_Bezeichnung->setFocus();
            QTest::keyClicks(editor.ED_Bezeichnung, QStringLiteral("Zweite"));
            QTest::mouseClick(editor.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            QCoreApplication::processEvents();
        });
    ASSERT_TRUE(driven);
    const auto rows = client.rows(QStringLiteral("select IMPORTNR, trim(BEZEICHNUNG) from K_IMPORT where SATZART = 'K' "
                                                 "order by IMPORTNR"));
    // If this fails, the collected messages show why a save went wrong.
    ASSERT_EQ(rows.size(), 2u) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Erste"));
    EXPECT_EQ(rows[1][0].toInt(), 2);
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("Zweite"));
    EXPECT_EQ(client.value(QStringLiteral("select W3 from BRQDEF where SATZART = 'TI' and IND1 = 'K_IMPORT' and "
                                          "IND2 = 'K'")).toString().trimmed(),
              QStringLiteral("2"));
}

// The definition editor as the run form opens it: a name typed and not yet stored asks whether to store it,
// whichever way the window is closed (the bar's Exit, Esc, the window's close). "Abbrechen" keeps the window open
// with the change, "Nein" throws it away, "Ja" stores it.
TEST_F(ImportForms, EditorClosedWithATypedChangeAsksWhetherToStoreIt)
{
    // Each way closes the editor differently.
    struct Way {
        const char* name;
        std::function<void(TKImportDefinition&)> close;
    };
    const Way ways[] = {
        {"bar's Exit",
         [](TKImportDefinition& editor) {
             QTest::mouseClick(editor.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
         }},
        {"Esc",
         [](TKImportDefinition& editor) {
             // Esc in a control the change has left: the form's own Esc, up to the close.
             for (int i = 0; i < 4 && editor.isVisible(); ++i) {
                 // Up to four Esc presses go to the focused control inside the editor, or else to
                 // the editor itself. The loop stops once the editor is hidden, and each press is
                 // followed by two event passes.
                 QWidget* focus = QApplication::focusWidget();
                 QTest::keyClick(focus && editor.isAncestorOf(focus) ? focus : &editor, Qt::Key_Escape);
                 QCoreApplication::processEvents();
                 QCoreApplication::processEvents();
             }
         }},
        {"window closed", [](TKImportDefinition& editor) { editor.windowHandle()->close(); }},
    };
    // Every way is tried with Nein and with Ja.
    for (const Way& way : ways)
        for (const int last : {int(mrNo), int(mrYes)}) {
            SCOPED_TRACE(std::string(way.name) + (last == mrYes ? " / Ja" : " / Nein"));
            // Each pass starts from one fresh definition and a new form, unchanged by the pass
            // before.
            client.exec(QStringLiteral("delete from K_IMPORT"));
            definition("K", 1, "Buchungen", "K_BUCH", "CSV", QString(), QString());
            std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
            ASSERT_NE(form, nullptr);
            QStringList asked;
            int answer = mrCancel;
            // This seam answers only the changed-data question with answer; every other question
            // gets Yes. It stays in place until TearDown resets it.
            setMessageSeam([&](const MessageRequest& r) {
                asked << r.text;
                return r.text.contains(QStringLiteral("Daten wurden geändert")) ? answer : int(mrYes);
            });
            bool openAfterCancel = false;
            QString keptText;
            bool closed = false;
            const bool driven = vamo::test::driveModal<TKImportDefinition>(
                [&] { QTest::mouseClick(form->SB_Importdef, Qt::LeftButton); },
                [&](TKImportDefinition& editor) {
                    // The name is extended at its end, and Tab leaves the field so the change is
                    // made before the close.
                    QTest::mouseClick(editor.ED_Bezeichnung, Qt::LeftButton);
                    QTest::keyClick(editor.ED_Bezeichnung, Qt::Key_End);
                    QTest::keyClicks(editor.ED_Bezeichnung, QStringLiteral(" neu"));
                    QTest::keyClick(editor.ED_Bezeichnung, Qt::Key_Tab);
                    QCoreApplication::processEvents();
                    // The first close is answered with Cancel: the editor must stay open, must
                    // have asked, and must keep the typed text.
                    answer = mrCancel;
                    way.close(editor);
                    QCoreApplication::processEvents();
                    openAfterCancel = editor.isVisible() && !asked.isEmpty();
                    keptText = editor.ED_Bezeichnung->Text();
                    // The second close uses the real answer. asked is cleared first, so exactly
                    // one question from this close is counted.
                    answer = last;
                    asked.clear();
                    way.close(editor);
                    QCoreApplication::processEvents();
                    closed = !editor.isVisible();
                });
            ASSERT_TRUE(driven);
            EXPECT_TRUE(openAfterCancel);
            EXPECT_EQ(keptText, QStringLiteral("Buchungen neu"));
            EXPECT_TRUE(closed);
            EXPECT_EQ(asked.filter(QStringLiteral("Daten wurden geändert")).size(), 1) << asked.join(u'|').toStdString();
            EXPECT_EQ(client.value(QStringLiteral("select trim(BEZEICHNUNG) from K_IMPORT where SATZART = 'K' and "
                                                  "IMPORTNR = 1")).toString(),
                      last == mrYes ? QStringLiteral("Buchungen neu") : QStringLiteral("Buchungen"));
            // The form is destroyed before the next pass makes a new one.
            form.reset();
        }
}

// The Ziel cell takes an item of the target list only (typed in any case, stored as the list spells it); other text
// is refused with a message and the row keeps its target.
TEST_F(ImportForms, ZielCellTakesOnlyAnItemOfTheTargetList)
{
    // Expects the two refusals below as action errors; their count is checked at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    definition("K", 1, "Buchungen", "K_BUCH", "CSV", QString(),
               mappingText({{QStringLiteral("DATUM"), 10, QStringLiteral("Belegnummer"), {}}}));
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    // Shown and made active, so the grid's cell editor can take keyboard focus.
    editor->show();
    QApplication::setActiveWindow(editor.get());
    vamo::grid::TsGrid& grid = *editor->GR_Felder;
    QAbstractItemModel& model = *grid.model();
    const int ziel = columnTitled(model, QStringLiteral("Ziel"));
    ASSERT_GE(ziel, 0);
    // Edits the Ziel cell of row 0 with the keys: F2 opens its editable combo box, the old text is
    // cleared, the new text is typed and Return confirms it.
    const auto typeInto = [&](const QString& text) {
        grid.setFocus();
        grid.setCurrentIndex(model.index(0, ziel));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->lineEdit(), nullptr);
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // A refused entry stays in the cell's editor until Esc.
        if (auto* open = qobject_cast<QComboBox*>(QApplication::focusWidget())) {
            QTest::keyClick(open, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
    };
    struct Case {
        const char* typed;
        const char* stored;
        bool refused;
    };
    // "Datum" and "Text" are only parts of list items and are refused, so the row keeps
    // Belegnummer. "belegdatum" is stored as Belegdatum, the list's spelling.
    const Case cases[] = {
        {"Datum", "Belegnummer", true},
        {"Text", "Belegnummer", true},
        {"belegdatum", "Belegdatum", false},
        {"Buchungstext", "Buchungstext", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        typeInto(QString::fromLatin1(c.typed));
        // An accepted entry may leave the row in edit, and posting it makes mappingRows read the
        // new target.
        if (impExp.TA_Zuord.State() == dsEdit)
            impExp.TA_Zuord.Post();
        EXPECT_EQ(mappingRows(impExp.TA_Zuord).at(0).ziel, QString::fromLatin1(c.stored));
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0) << messages.join(u'|').toStdString();
        if (c.refused && !messages.isEmpty()) {
            EXPECT_EQ(messages[0], QStringLiteral("Das Ziel \"%1\" steht nicht in der Liste der Ziele.").arg(QLatin1String(c.typed)));
        }
    }
    // The definition stays in edit until SAVE stores the mapping.
    EXPECT_EQ(impExp.TA_ImpFiles.State(), dsEdit);
    QTest::mouseClick(editor->pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
    QCoreApplication::processEvents();
    editor.reset();
    const auto rows = parseMappingText(
        client.value(QStringLiteral("select DEFINITION from K_IMPORT where SATZART = 'K' and IMPORTNR = 1")).toString());
    ASSERT_EQ(rows.size(), 1u);
    // Only the last accepted target is stored.
    EXPECT_EQ(rows[0].ziel, QStringLiteral("Buchungstext"));
    EXPECT_EQ(expectedFailures.texts().size(), 2);
}

TEST_F(ImportForms, CopyTakesTheNextNumberOfItsKindWithMappingAndSettings)
{
    // The TI row gives K definitions the range 1 to 9999.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_IMPORT', 'K', '', 'IMPORTNR', '1', '9999', '1', '1')"));
    const QString mapping = mappingText({{QStringLiteral("nr"), 5, QStringLiteral("KTNR"), {}}});
    definition("K", 1, "Buchungen", "K_BUCH", "CSV", QStringLiteral("/daten/buchungen.csv"), mapping);
    client.exec(QStringLiteral("update K_IMPORT set EINSTELLBEZ = 'Auswahl A', EINSTELLUNGEN = 'Selektion=a', "
                               "AENDBED = 'ALT' where SATZART = 'K'"));
    // Number 2 is taken, so the copy must skip it.
    definition("K", 2, "Zweite", "K_BUCH", "CSV", QString(), QString());
    // The ident definition's number 3 does not block the copy, which gets 3 among the postings.
    definition("I", 3, "Mengen", "K_IDENTBUCH", "CSV", QString(), QString()); // 3 is free among the postings
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    // The copy is made from definition 1.
    ASSERT_TRUE(impExp.TA_ImpFiles.Locate(QStringLiteral("IMPORTNR"), 1));

    // The copy dialog as the command handler opens it, confirmed with an empty number.
    vamo::masterdata::registerMasterCopyForm();
    QString start;
    // Stands in for the command: checks its name, builds TStammKopieren with the start text,
    // confirms it with OK while the number is still empty, and returns the dialog's ReturnValue as
    // the reply.
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& reply) {
        ASSERT_EQ(r.Name, QStringLiteral("TStammKopieren"));
        start = r.Start;
        std::unique_ptr<vamo::masterdata::TStammKopieren> dialog(
            vamo::forms::TsForm::create<vamo::masterdata::TStammKopieren>(nullptr));
        dialog->StartValue = r.Start;
        dialog->show(); // the first show reads the start values
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->BT_OKClick());
        reply = dialog->ReturnValue;
    };
    // COPY on the navigation bar issues the command.
    editor->pNavBar1->Click(QStringLiteral("COPY"));
    EXPECT_TRUE(start.contains(QStringLiteral("Tabelle=K_IMPORT\r\nKeyfield=IMPORTNR\r\n"))) << start.toStdString();
    EXPECT_TRUE(start.contains(QStringLiteral("Satzarten=Satzart=K"))) << start.toStdString();

    const auto copy = client.rows(QStringLiteral("select BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, DEFINITION, "
                                                 "EINSTELLBEZ, EINSTELLUNGEN, AENDBED from K_IMPORT "
                                                 "where SATZART = 'K' and IMPORTNR = 3"));
    ASSERT_EQ(copy.size(), 1u);
    QStringList values;
    for (const QVariant& v : copy[0])
        values << v.toString();
    // Every column is copied except AENDBED, which holds the operator MAI instead of ALT.
    EXPECT_EQ(values, (QStringList{QStringLiteral("Buchungen"), QStringLiteral("K_BUCH"), QStringLiteral("CSV"),
                                   QStringLiteral("/daten/buchungen.csv"), mapping, QStringLiteral("Auswahl A"),
                                   QStringLiteral("Selektion=a"), QStringLiteral("MAI")}));
    // Confirming with an empty number still yields a number for the copy.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_IMPORT where IMPORTNR is null")).toInt(), 0);
    EXPECT_EQ(impExp.TA_ImpFiles.FieldByName(QStringLiteral("IMPORTNR")).AsInteger(), 3) << "the copy is located";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// "Löschen" of the import run reaches the postings of an import only through their definition: the editor does not
// delete a definition whose postings are still stored and says how many there are; one without postings goes after
// the question. The same number among the ident definitions counts only the ident postings.
TEST_F(ImportForms, EditorRefusesToDeleteADefinitionWhosePostingsAreStored)
{
    definition("K", 5, "Mit Buchungen", "K_BUCH", "CSV", QString(), QString());
    definition("K", 6, "Ohne Buchungen", "K_BUCH", "CSV", QString(), QString());
    definition("I", 6, "Identbuchungen", "K_IDENTBUCH", "CSV", QString(), QString());
    // Two postings of import 5, in two different months.
    for (const int month : {202401, 202407})
        client.exec(QStringLiteral("insert into K_BUCH (KTNR, KOARTNR, MONAT, KZSH, BETRAG, HERKUNFT, IMPORTNR) "
                                   "values ('K100', 4711, ?, 'S', 1, 'E', 5)"),
                    {month});
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    // The posting page makes K the editor's kind.
    ASSERT_EQ(form->run().satzart, QStringLiteral("K"));
    const auto definitions = [this](int nr) {
        return client.value(QStringLiteral("select count(*) from K_IMPORT where SATZART = 'K' and IMPORTNR = ?"), {nr}).toInt();
    };
    const bool driven = vamo::test::driveModal<TKImportDefinition>(
        [&] { QTest::mouseClick(form->SB_Importdef, Qt::LeftButton); },
        [&](TKImportDefinition& editor) {
            EXPECT_NE(editor.systemMenu(), nullptr);
            // The DELETE button is fetched once and used for both definitions.
            QWidget* remove = editor.pNavBar1->Button(QStringLiteral("DELETE"));
            ASSERT_NE(remove, nullptr);
            ASSERT_TRUE(impExp.TA_ImpFiles.Locate(QStringLiteral("IMPORTNR"), 5));
            QTest::mouseClick(remove, Qt::LeftButton);
            QCoreApplication::processEvents();
            // The refusal is a single message naming the definition and its two postings; no
            // deletion question is asked.
            ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("\"Mit Buchungen\""))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("2 mit ihr importierte Buchungen"))) << messages[0].toStdString();
            EXPECT_EQ(definitions(5), 1);

            messages.clear();
            ASSERT_TRUE(impExp.TA_ImpFiles.Locate(QStringLiteral("IMPORTNR"), 6));
            QTest::mouseClick(remove, Qt::LeftButton);
            QCoreApplication::processEvents();
            // Definition 6 has no postings, so the only message is the deletion question, which
            // the seam answers Yes.
            EXPECT_EQ(messages, QStringList{QStringLiteral("Datensatz löschen ?")});
            EXPECT_EQ(definitions(6), 0);
        });
    EXPECT_TRUE(driven);
    // Both postings remain, and so does the ident definition with number 6.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where IMPORTNR = 5")).toInt(), 2);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_IMPORT where SATZART = 'I'")).toInt(), 1);
}

// The tick columns show "ja" or "nein" whatever is stored for "not ticked" (nothing, a blank), never the stored
// "1"; the choice made in the cell's list by keys is what is stored.
TEST_F(ImportForms, TickCellsShowJaOrNeinAndStoreTheChoiceMadeByKeys)
{
    // AUSWAHL is "1", a blank, and, after the update below, null.
    definition("K", 1, "Gewaehlt", "K_BUCH", "CSV", QString(), QString(), "1");
    definition("K", 2, "Leer", "K_BUCH", "CSV", QString(), QString(), " ");
    definition("K", 3, "Nichts", "K_BUCH", "CSV", QString(), QString(), "1");
    client.exec(QStringLiteral("update K_IMPORT set AUSWAHL = null where IMPORTNR = 3"));
    // KZKSTANL is set only on definition 1, for the Kst column.
    client.exec(QStringLiteral("update K_IMPORT set KZKSTANL = '1' where IMPORTNR = 1"));
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);
    vamo::grid::TsGrid& grid = *form->GR_KBUCH;
    QAbstractItemModel& model = *grid.model();
    const int tick = columnTitled(model, QStringLiteral("Ausw."));
    const int centres = columnTitled(model, QStringLiteral("Kst"));
    ASSERT_GE(tick, 0);
    ASSERT_GE(centres, 0);
    // Finds the row by its Bezeichnung, so the grid's order does not matter, and returns a marker
    // when the row is missing.
    const auto cell = [&](const char* name, int column) {
        const int row = rowShowing(model, QStringLiteral("Bezeichnung"), QString::fromLatin1(name));
        return row < 0 ? QStringLiteral("(no row)") : model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell("Gewaehlt", tick), QStringLiteral("ja"));
    EXPECT_EQ(cell("Leer", tick), QStringLiteral("nein"));
    EXPECT_EQ(cell("Nichts", tick), QStringLiteral("nein"));
    EXPECT_EQ(cell("Gewaehlt", centres), QStringLiteral("ja"));
    EXPECT_EQ(cell("Leer", centres), QStringLiteral("nein"));

    // F2 opens the cell's list on what it shows; Up chooses "ja", Down "nein", Return takes it; leaving the row
    // stores it.
    const auto choose = [&](const char* name, int key) {
        const int row = rowShowing(model, QStringLiteral("Bezeichnung"), QString::fromLatin1(name));
        ASSERT_GE(row, 0) << name;
        grid.setFocus();
        // The cell is clicked first so its row is current; F2 then opens the cell's combo box.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(row, tick)).center());
        QCoreApplication::processEvents();
        grid.setCurrentIndex(model.index(row, tick));
        QTest::keyClick(&grid, Qt::Key_F2);
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(list, nullptr) << name;
        // The list opens on what the cell shows.
        EXPECT_EQ(list->currentText(), cell(name, tick)) << name;
        QTest::keyClick(list, Qt::Key(key));
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Posts the row, as leaving it would, before the database is read.
        impExp.TA_ImpFiles.CheckBrowseMode();
    };
    // A blank and a null both read as empty through coalesce and trim.
    const auto stored = [&](int nr) {
        return client.value(QStringLiteral("select coalesce(trim(AUSWAHL), '') from K_IMPORT where SATZART = 'K' and IMPORTNR = ?"), {nr})
            .toString();
    };
    choose("Leer", Qt::Key_Up);
    EXPECT_EQ(stored(2), QStringLiteral("1"));
    choose("Nichts", Qt::Key_Up);
    EXPECT_EQ(stored(3), QStringLiteral("1"));
    choose("Gewaehlt", Qt::Key_Down);
    // Choosing nein stores no "1", so the column reads empty.
    EXPECT_EQ(stored(1), QString());
    EXPECT_EQ(cell("Leer", tick), QStringLiteral("ja"));
    EXPECT_EQ(cell("Gewaehlt", tick), QStringLiteral("nein"));
}

// The "Automatik" of the only ident definition, chosen in its cell's list with the keys or the mouse, is stored when
// the form is closed: there is no other row to leave it for.
TEST_F(ImportForms, TheAutomatikOfTheOnlyIdentDefinitionIsStored)
{
    struct Case {
        const char* name;
        std::function<void(QComboBox&)> choose; // the second line, "Sender ..."
    };
    // The second item is chosen either by a Down key or by a mouse click on its row in the opened
    // popup.
    const Case cases[] = {
        {"keys", [](QComboBox& list) { QTest::keyClick(&list, Qt::Key_Down); }},
        {"mouse",
         [](QComboBox& list) {
             list.showPopup();
             QAbstractItemView* items = list.view();
             QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier,
                               items->visualRect(items->model()->index(1, 0)).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a single ident definition.
        client.exec(QStringLiteral("delete from K_IMPORT"));
        definition("I", 1, "Ident", "K_IDENTBUCH", "CSV", QString(), QString());
        std::unique_ptr<TKDatenImport> form(
            static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
        ASSERT_NE(form, nullptr);
        form->show();
        QCoreApplication::processEvents();
        // The ident page is chosen by a click on its tab.
        clickTab(*form->PC_2, form->TS_Identbuchungen);
        vamo::grid::TsGrid& grid = *form->GR_IDENTBUCH;
        QAbstractItemModel& model = *grid.model();
        const int automatik = columnTitled(model, QStringLiteral("Automatik"));
        ASSERT_GE(automatik, 0);
        ASSERT_EQ(model.rowCount(), 1);
        grid.setFocus();
        // A click, then F2, opens the Automatik cell's combo box.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(0, automatik)).center());
        QCoreApplication::processEvents();
        grid.setCurrentIndex(model.index(0, automatik));
        QTest::keyClick(&grid, Qt::Key_F2);
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(list, nullptr);
        c.choose(*list);
        // Several event passes let the popup close and the choice reach the cell.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // With no other row to move to, only closing the form can store the change, and the value
        // is then read from the database.
        form->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(client.value(QStringLiteral("select coalesce(trim(KZAUTOMATIK), '') from K_IMPORT where SATZART = 'I' and IMPORTNR = 1"))
                      .toString(),
                  QStringLiteral("1"));
    }
}

// The posting page as the operator uses it: the file choice of a definition (F2 in its file cell) lists the data
// files whatever the case of their names; the periods and "Buchen mit Löschen" chosen stay when another page was
// looked at; "Einstellungen bearbeiten" shows its whole caption.
TEST_F(ImportForms, PostingPageKeepsTheChoicesAndListsDataFilesInAnyCase)
{
    // Closed up to the end of March with current period 5, so the period lists have entries to
    // move between.
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, '31.03.2024', 5)"));
    dm.LoadClientSettings();
    const QString folder = client.folder() + QStringLiteral("/quellen");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two CSV files whose names differ in case, an XML file and a DOC file, all empty.
    for (const char* name : {"GROSS.CSV", "klein.csv", "daten.xml", "notiz.doc"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    definition("K", 1, "Buchungen", "K_BUCH", "CSV", folder + QStringLiteral("/GROSS.CSV"), QStringLiteral("<FIELDDEF/>"));
    std::unique_ptr<TKDatenImport> form = shownOnPostingPage();
    ASSERT_NE(form, nullptr);

    QStringList listed;
    vamo::grid::TsGrid& grid = *form->GR_KBUCH;
    // F2 in the Importdatei cell opens a QFileDialog, which is driven while modal.
    const bool driven = vamo::test::driveModal<QFileDialog>(
        [&] {
            grid.setFocus();
            grid.setCurrentIndex(grid.model()->index(0, columnTitled(*grid.model(), QStringLiteral("Importdatei"))));
            QTest::keyClick(&grid, Qt::Key_F2);
        },
        [&](QFileDialog& dialog) {
            // listView is the list view inside Qt's own file dialog.
            auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
            ASSERT_NE(view, nullptr);
            const auto names = [&] {
                QStringList out;
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                    out << view->model()->index(r, 0, view->rootIndex()).data().toString();
                out.sort();
                return out;
            };
            // The file system model fills the view asynchronously, so this waits up to five
            // seconds for three names.
            EXPECT_TRUE(QTest::qWaitFor([&] { return names().size() >= 3; }, 5000));
            listed = names();
        });
    EXPECT_TRUE(driven);
    // Both CSV spellings and the XML file are listed, but not the DOC file.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("GROSS.CSV"), QStringLiteral("daten.xml"), QStringLiteral("klein.csv")}));

    // The periods chosen by keys and the tick taken off by the mouse survive a look at the master-data page.
    const auto pick = [](TsEdit* combo, Qt::Key key) {
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(combo, key);
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    const QString shownFrom = form->ED_KBuchVonPer->Text();
    pick(form->ED_KBuchVonPer, Qt::Key_Down);
    pick(form->ED_KBuchBisPer, Qt::Key_Up);
    QTest::mouseClick(form->CB_BuchenMitLoeschen, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QString from = form->ED_KBuchVonPer->Text(), to = form->ED_KBuchBisPer->Text();
    ASSERT_FALSE(form->CB_BuchenMitLoeschen->isChecked());
    // The start has moved, and it differs from the end.
    ASSERT_NE(from, shownFrom);
    ASSERT_NE(from, to);
    // Every other page is looked at before returning to the posting page.
    for (QWidget* page : {form->TS_Stammdaten, form->TS_Identbuchungen, form->TS_Historie, form->TS_Dialogbuchungen})
        clickTab(*form->PC_2, page);
    // The window hidden and shown again (its main-window frame minimised and restored) keeps the page and them too.
    form->hide();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PC_2->currentWidget(), form->TS_Dialogbuchungen);
    EXPECT_EQ(form->ED_KBuchVonPer->Text(), from);
    EXPECT_EQ(form->ED_KBuchBisPer->Text(), to);
    EXPECT_FALSE(form->CB_BuchenMitLoeschen->isChecked());

    QPushButton& settings = *form->SB_Einstellungen;
    // The Einstellungen button is at least as wide as its caption needs and lies wholly inside its
    // parent.
    EXPECT_GE(settings.width(), settings.sizeHint().width());
    EXPECT_TRUE(settings.parentWidget()->rect().contains(settings.geometry())) << settings.geometry().x() << " "
                                                                                << settings.parentWidget()->width();
}

} // namespace
