// The month-end closing window offscreen on the closing client: the month it offers, a run with its protocol, its
// archived document and history, the sole-operator refusal, an abort during the run and the printed title.
#include "tests/LiveLockRows.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/PostingsForms.h"
#include "postings/closing/MonthCloseRun.h"
#include "postings/closing/TKMonatsabschluss.h"
#include "postings/closing/WizardRecord.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "ClosingClient.h"
#include "LateLogon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::postings::closing;

namespace {

// A fixed clock for the window, so every protocol and archive timestamp reads 03.02.2025 10:11:12,
// the same text the archive seam's reply puts in CreateDatum.
const QDateTime kNow(QDate(2025, 2, 3), QTime(10, 11, 12));

// What the archive seam received for one document: the Betreff, Stichwort and Referenz entries of
// the request, and the archived file's text split into its CRLF-ended lines.
struct Archived {
    QString subject;
    QString keyword;
    QString reference;
    QStringList lines;
};

// A left click into the middle of a widget, as the mouse gives it.
void leftClick(QWidget* target)
{
    // The events go through sendEvent, so they are handled at once and pass through the widget's
    // own mouse handling rather than QAbstractButton::click; the press reports the left button as
    // held, the release reports no button held, as a real click does.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Each test gets a freshly filled closing client, a temporary client folder and a datamodule bound
// to that database. SetUp points the global BasisDefs and the message and command seams at this
// fixture; TearDown undoes them, so no test leaves them bound to a destroyed database.
class MonthCloseForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        vamo::test::fillClosingClient(client);
        TBasisDefs& defs = BasisDefs();
        // Reset to nullptr in TearDown, because the client's database goes away with the fixture.
        defs.Database = &client.db();
        // The trailing slash matters: the export files are found later as
        // folder.filePath("Buchungen_31.01.2025.XML").
        defs.SetValue(QStringLiteral("MandPfad"), folder.path() + QLatin1Char('/'));
        defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ME-VAMO"));
        defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("Mandname"), QStringLiteral("Muster GmbH"));
        // Starts empty; a successful run writes the new period here, which the run test reads back
        // as "8".
        defs.SetValue(QStringLiteral("AKTPER"), QString());
        // Read after the client is filled and the settings are set, so the datamodule starts from
        // the client's closing state.
        dm.LoadClientSettings();
        // The archive plug-in: numbers the documents and keeps what it was given.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            if (r.Name.compare(QStringLiteral("zqArchiv.dll"), Qt::CaseInsensitive) != 0)
                return;
            QHash<QString, QString> in;
            // The request is CRLF-separated key=value lines; section(u'=', 1) keeps everything
            // after the first '=', so a value that itself contains '=' survives whole.
            for (const QString& line : r.Start.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                in.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
            QFile file(in.value(QStringLiteral("FileName")));
            if (!file.open(QIODevice::ReadOnly))
                return;
            // Decoded as windows-1252, so umlauts such as in "löschen" compare equal with the
            // expected protocol.
            const QString text = QStringDecoder("windows-1252").decode(file.readAll());
            // mid(0, count of CRLF) drops the piece after the last CRLF: "a\r\nb\r\n" splits into
            // three parts, the count is 2, and ["a", "b"] are kept.
            archived.push_back({in.value(QStringLiteral("Betreff")), in.value(QStringLiteral("Stichwort")),
                                in.value(QStringLiteral("Referenz")),
                                text.split(QStringLiteral("\r\n")).mid(0, text.count(QStringLiteral("\r\n")))});
            // The document number is the count after the push, so the first document gets LfdNr=1
            // and the second LfdNr=2; reference, subject and keyword are echoed back as received.
            result = QStringLiteral("LfdNr=%1\r\nReferenz=%2\r\nBetreff=%3\r\nStichwort=%4\r\nKzArt=T\r\n"
                                    "FileExt=txt\r\nFileSize=%5\r\nCreateDatum=03.02.2025 10:11:12\r\nCreateBed=ADMIN")
                         .arg(archived.size())
                         .arg(in.value(QStringLiteral("Referenz")), in.value(QStringLiteral("Betreff")),
                              in.value(QStringLiteral("Stichwort")))
                         .arg(file.size());
        };
        // Records each dialog as "key|text" and answers every question Yes; the tests expect this
        // list to stay empty wherever no dialog should come up.
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return int(mrYes);
        });
        // Makes the form classes known, so that CreateFormByName can build TKMonatsabschluss.
        vamo::postings::registerPostingsForms();
    }
    void TearDown() override
    {
        // The window goes first, while the database and the seams it may still use are in place.
        form.reset();
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }

    // Opens the window as the program shows it and lets its initialisation run.
    void open()
    {
        // Any earlier window is destroyed, so every open() starts a fresh initialisation; the cast
        // relies on the registered name building a TKMonatsabschluss.
        form.reset(static_cast<TKMonatsabschluss*>(
            vamo::forms::CreateFormByName(QStringLiteral("TKMonatsabschluss"), QString())));
        ASSERT_NE(form, nullptr);
        // The clock is replaced before the window is shown and before the queued events run.
        form->Now = [] { return kNow; };
        form->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // An invalid date writes NULL: the client then counts as never closed.
    void setClosingDate(const QDate& date)
    {
        client.exec(QStringLiteral("update K_BASIS set ABGERECHBIS = ?"),
                    {date.isValid() ? QVariant(date.startOfDay()) : QVariant()});
    }

    QVariant value(const char* sql) { return client.value(QString::fromLatin1(sql)); }

    vamo::test::ClientDb client;
    QTemporaryDir folder;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    std::unique_ptr<TKMonatsabschluss> form;
    std::vector<Archived> archived;
    QStringList messages;
};

// The closing client's fiscal year runs from July 2024 to June 2025, so July is period 01. For
// example, closed up to 31.12.2024 the window offers January 2025, period 07; closed up to
// 30.06.2025 it still names June, but the year counts as closed.
TEST_F(MonthCloseForm, OffersTheMonthAfterTheClosingDate)
{
    struct Case {
        const char* name;
        QDate closed;
        const char* caption;
        const char* range;
        const char* deleteBox;
        bool fiscalYearClosed;
    };
    const Case cases[] = {
        {"none", QDate(), "Monatsabschluss: 01 (07.2024)", "01.07.2024 - 31.07.2024", "löschen bis 31.07.2024", false},
        {"december", QDate(2024, 12, 31), "Monatsabschluss: 07 (01.2025)", "01.01.2025 - 31.01.2025",
         "löschen bis 31.01.2025", false},
        {"year end", QDate(2025, 6, 30), "Monatsabschluss: 12 (06.2025)", "01.06.2025 - 30.06.2025",
         "löschen bis 30.06.2025", true},
        {"after the year", QDate(2025, 8, 31), "Monatsabschluss: 02 (08.2025)", "01.08.2025 - 31.08.2025",
         "löschen bis 31.08.2025", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClosingDate(c.closed);
        open();
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->LA_1->text(), QString::fromLatin1(c.range));
        EXPECT_EQ(form->CB_BuchLoeschen->text(), QString::fromUtf8(c.deleteBox));
        EXPECT_EQ(form->CB_IdentBuchLoeschen->text(), QString::fromUtf8(c.deleteBox));
        EXPECT_FALSE(form->CB_BuchLoeschen->isChecked());
        EXPECT_TRUE(form->CB_Datenexport->isChecked());
        EXPECT_TRUE(form->CB_KzDetail->isChecked());
        // In a closed year the closing itself is off: Start is disabled, the closing box is
        // unticked and locked, and the range label is hidden.
        EXPECT_EQ(form->BT_Start->isEnabled(), !c.fiscalYearClosed);
        EXPECT_EQ(form->CB_Abschluss->isChecked(), !c.fiscalYearClosed);
        EXPECT_EQ(form->CB_Abschluss->isEnabled(), !c.fiscalYearClosed);
        EXPECT_EQ(form->LA_1->isVisible(), !c.fiscalYearClosed);
        EXPECT_EQ(form->Label5->text(),
                  c.fiscalYearClosed ? QStringLiteral("Wirtschaftsjahr abgeschlossen") : QString());
        // Start follows the three boxes.
        form->CB_BuchLoeschen->click();
        EXPECT_TRUE(form->BT_Start->isEnabled());
        form->CB_BuchLoeschen->click();
        EXPECT_EQ(form->BT_Start->isEnabled(), !c.fiscalYearClosed);
        if (!c.fiscalYearClosed) {
            form->CB_Abschluss->click();
            EXPECT_FALSE(form->BT_Start->isEnabled());
        }
        EXPECT_TRUE(messages.isEmpty());
    }
}

// The filled client is closed up to 31.12.2024, so the window offers January 2025; the run deletes
// both kinds of postings, exports them and closes the month.
TEST_F(MonthCloseForm, RunClosesTheMonthAndArchivesItsProtocol)
{
    open();
    form->CB_BuchLoeschen->click();
    form->CB_IdentBuchLoeschen->click();
    form->BT_Start->click();

    // Worked counts: six postings up to January are exported and deleted and two remain; one ident
    // posting goes and one remains; the period moves from 7 to 8.
    const QStringList protocol{"Monatsabschluss Kostenrechnung vom 03.02.2025 10:11:12",
                               "",
                               "Abschluss Monat 31.01.2025",
                               "",
                               "START: 03.02.2025 10:11:12 - BEDIENER: ADMIN",
                               "",
                               "",
                               "1. Buchungen löschen",
                               "  Buchungen bis 31.01.2025 exportiert. (Anzahl 6)",
                               "  Alle Buchungen bis 31.01.2025 gelöscht. (Anzahl 6)",
                               "  Gelöschte Buchungen werden aus der Datenbank entfernt ...",
                               "  Gelöschte Buchungen entfernt. (Verbleibend 2)",
                               "",
                               "2. Identbuchungen löschen",
                               "  Identbuchungen bis 31.01.2025 exportiert. (Anzahl 1)",
                               "  Alle Identbuchungen bis 31.01.2025 gelöscht. (Anzahl 1)",
                               "  Gelöschte Identbuchungen werden aus der Datenbank entfernt ...",
                               "  Gelöschte Identbuchungen entfernt. (Verbleibend 1)",
                               "Aktuelle Periode umgestellt auf 8.",
                               "Monatsabschluss erfolgreich."};
    EXPECT_EQ(form->ProtocolLines(), protocol);
    EXPECT_EQ(form->RE_Jahr->toPlainText(), protocol.join(u'\n'));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TS_Protokoll);
    EXPECT_TRUE(form->DRUCKER->isVisible());
    EXPECT_FALSE(form->BT_Start->isEnabled());
    EXPECT_FALSE(form->SB_Historie->isEnabled());
    EXPECT_FALSE(form->Running());

    // The new closing date is stored in three places: the K_BASIS date, the KO1 text in BRQDEF and
    // the period in both K_BASIS and BasisDefs.
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2025, 1, 31));
    EXPECT_EQ(value("select W3 from BRQDEF where SATZART = 'KO1'").toString(), QStringLiteral("31.01.2025"));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 8);
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("AKTPER")), QStringLiteral("8"));
    EXPECT_EQ(dm.FirstOpenPeriod(), 8); // the settings were read again
    EXPECT_EQ(value("select count(*) from K_BUCH").toInt(), 2);
    EXPECT_EQ(value("select count(*) from K_IDENTBUCH").toInt(), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Buchungen_31.01.2025.XML"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Identbuchungen_31.01.2025.XML"))));

    // Exactly one archive document per run; its reference joins the kind, month, last day, run
    // time and operator with '|', and its lines round-trip equal to the protocol.
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].subject, QStringLiteral("Monatsabschluss 01.2025"));
    EXPECT_EQ(archived[0].keyword, QStringLiteral("31.01.2025"));
    EXPECT_EQ(archived[0].reference, QStringLiteral("MONATSABSCHLUSS|01.2025|31.01.2025|03.02.2025 10:11:12|ADMIN"));
    EXPECT_EQ(archived[0].lines, protocol);
    EXPECT_EQ(form->TA_Archiv->RecordCount(), 1);
    // The run also leaves its record memo M1 in the wizard record.
    EXPECT_FALSE(readWizardMemo(client.db(), monthEndRecord(), QStringLiteral("M1")).isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // The next opening offers February and lists the first run; its run (closing only) adds to the history.
    open();
    // Reading the new closing date, the window offers February as period 08; Start with the
    // default boxes closes the month without deleting, so K_BUCH keeps its two postings.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Monatsabschluss: 08 (02.2025)"));
    EXPECT_EQ(form->TA_Archiv->RecordCount(), 1);
    form->BT_Start->click();
    EXPECT_EQ(form->ProtocolLines().last(), QStringLiteral("Monatsabschluss erfolgreich."));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 9);
    EXPECT_EQ(value("select count(*) from K_BUCH").toInt(), 2);
    ASSERT_EQ(archived.size(), 2u);
    // The same timestamp as the first run, because the clock is fixed.
    EXPECT_EQ(archived[1].reference, QStringLiteral("MONATSABSCHLUSS|02.2025|28.02.2025|03.02.2025 10:11:12|ADMIN"));

    open();
    EXPECT_EQ(form->TA_Archiv->RecordCount(), 2);
    EXPECT_EQ(form->TA_Archiv->FieldByName(QStringLiteral("Betreff")).AsString(),
              QStringLiteral("Monatsabschluss 02.2025")); // the cursor on the last entry
    // A second run does not add a second history definition row.
    EXPECT_EQ(value("select count(*) from BRQDEF where SATZART = 'KMA' and IND1 = 'Monatsabschluss'").toInt(), 1);
    // The history tab swaps the buttons: only Back is visible, and Back restores the selection
    // page with Abort and Start.
    form->SB_HistorieClick();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TS_Historie);
    EXPECT_FALSE(form->SB_Historie->isEnabled());
    EXPECT_TRUE(form->BT_Prior->isVisible());
    EXPECT_FALSE(form->BT_Abbruch->isVisible());
    EXPECT_FALSE(form->BT_Start->isVisible());
    form->BT_PriorClick();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TS_SelektDialog);
    EXPECT_TRUE(form->SB_Historie->isEnabled());
    EXPECT_FALSE(form->BT_Prior->isVisible());
    EXPECT_TRUE(form->BT_Abbruch->isVisible());
    EXPECT_TRUE(form->BT_Start->isVisible());
}

TEST_F(MonthCloseForm, AWindowOpenedBeforeAnotherProgramClosedRefusesItsMonth)
{
    open();
    ASSERT_EQ(form->windowTitle(), QStringLiteral("Monatsabschluss: 07 (01.2025)"));

    // Another program on its own connection closes January, then February.
    const auto other = client.connect();
    TBasisDefs otherDefs;
    otherDefs.SetValue(QStringLiteral("AKTPER"), QStringLiteral("7"));
    const vamo::ktools::FiscalYearSettings fy = vamo::ktools::FiscalYearSettings::forStart(2024, 7);
    // Closed up to 31.12.2024 the other program closes January; closed up to 31.01.2025 it closes
    // February, which leaves the date at 28.02.2025 and the period at 9.
    for (const QDate& closed : {QDate(2024, 12, 31), QDate(2025, 1, 31)}) {
        MonthCloseRun run(otherDefs, *other);
        ASSERT_TRUE(run.Run(chooseClosingMonth(fy, closed), {true, false, false, true}));
        ASSERT_EQ(run.Lines().last(), QStringLiteral("Monatsabschluss erfolgreich."));
    }
    ASSERT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2025, 2, 28));
    ASSERT_EQ(value("select AKTPER from K_BASIS").toInt(), 9);

    // This window still offers January: its run closes nothing and deletes nothing.
    leftClick(form->CB_BuchLoeschen);
    leftClick(form->BT_Start);
    const QStringList lines = form->ProtocolLines();
    // The refusal names the stale month and the date the client has been closed up to in the
    // meantime.
    EXPECT_TRUE(lines.contains(QStringLiteral("Der Monat 01.2025 kann nicht abgeschlossen werden: die Kostenrechnung "
                                              "ist inzwischen bis 28.02.2025 abgeschlossen.")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Monatsabschluss erfolgreich.")));
    // The protocol shows the start of its lines, and the refusal is read within the window's width.
    QCoreApplication::processEvents();
    // The protocol has no horizontal scroll range at all: its lines wrap within the viewport.
    EXPECT_EQ(form->RE_Jahr->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(form->RE_Jahr->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(form->RE_Jahr->document()->idealWidth(), form->RE_Jahr->viewport()->width());
    // Nothing changed: the date, the period and the eight postings stay, and no export file for
    // January is written.
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2025, 2, 28));
    EXPECT_EQ(value("select W3 from BRQDEF where SATZART = 'KO1'").toString(), QStringLiteral("28.02.2025"));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 9);
    EXPECT_EQ(value("select count(*) from K_BUCH").toInt(), 8);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Buchungen_31.01.2025.XML"))));

    // Opened again, the window offers the month after the other program's.
    open();
    // A fresh open reads the other program's date and offers March, period 09.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Monatsabschluss: 09 (03.2025)"));
}

// Closing and export are unticked and deletion is ticked, so the run only deletes.
TEST_F(MonthCloseForm, DeletingWithoutClosingKeepsTheMonth)
{
    open();
    form->CB_Abschluss->click();
    form->CB_BuchLoeschen->click();
    form->CB_Datenexport->click();
    form->BT_Start->click();
    // The protocol has no header and no closing lines: it starts with the START line and ends with
    // the removal line.
    EXPECT_EQ(form->ProtocolLines().first(), QStringLiteral("START: 03.02.2025 10:11:12 - BEDIENER: ADMIN"));
    EXPECT_EQ(form->ProtocolLines().last(), QStringLiteral("  Gelöschte Buchungen entfernt. (Verbleibend 2)"));
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 7);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Buchungen_31.01.2025.XML"))));
    ASSERT_EQ(archived.size(), 1u);
    // The archive subject names the deletion rather than a month-end closing.
    EXPECT_EQ(archived[0].subject, QStringLiteral("Buchungen Löschen 01.2025"));
}

TEST_F(MonthCloseForm, FailedDeletionKeepsTheMonthOpen)
{
    // The trigger raises this exception on any delete from K_BUCH, so the deletion step fails
    // inside the run.
    client.exec(QStringLiteral("create exception E_TEST_NO_DELETE 'Loeschen verweigert'"));
    client.exec(QStringLiteral("create trigger T_TEST_NO_DELETE for K_BUCH before delete as "
                               "begin exception E_TEST_NO_DELETE; end"));
    open();
    leftClick(form->CB_BuchLoeschen);
    ASSERT_TRUE(form->CB_BuchLoeschen->isChecked());
    ASSERT_TRUE(form->CB_Abschluss->isChecked());
    leftClick(form->BT_Start);

    const QStringList lines = form->ProtocolLines();
    const qsizetype failed = lines.indexOf(QStringLiteral("  Löschen Fehlgeschlagen"));
    ASSERT_GE(failed, 0);
    // The database's reason follows the failure line, in the protocol the form shows.
    EXPECT_TRUE(lines.value(failed + 1).contains(QStringLiteral("Loeschen verweigert"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(form->RE_Jahr->toPlainText().contains(QStringLiteral("Loeschen verweigert")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Monatsabschluss erfolgreich.")));
    // A failed deletion keeps the month open: the date, KO1 text, period, postings and the
    // datamodule's first open period all stay as they were.
    EXPECT_EQ(lines.last(), QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."));
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(value("select W3 from BRQDEF where SATZART = 'KO1'").toString(), QStringLiteral("31.12.2024"));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 7);
    EXPECT_EQ(value("select count(*) from K_BUCH").toInt(), 8);
    EXPECT_EQ(dm.FirstOpenPeriod(), 7);
    // The protocol of the failed run is archived as it stands.
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].lines, lines);
    EXPECT_FALSE(form->Running());

    // The next opening offers the same month again.
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Monatsabschluss: 07 (01.2025)"));
}

// The queued close is delivered only once events are processed, which here happens while the run
// started by the click is going on.
TEST_F(MonthCloseForm, AbortDuringTheRunChangesNoSetting)
{
    open();
    form->CB_BuchLoeschen->click();
    // Closing the window while the run goes on asks the abort question (answered Yes) and keeps it open.
    QMetaObject::invokeMethod(form.get(), &QWidget::close, Qt::QueuedConnection);
    form->BT_Start->click();
    // The question is answered Yes by the seam, so an abort is requested while the window stays
    // visible.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("KMONATAB_60|Monatsabschluss wirklich abbrechen?")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->AbortRequested());
    // Aborted, the run changes none of the closing settings, yet its protocol is still archived.
    EXPECT_EQ(form->ProtocolLines().last(), QStringLiteral("Monatsabschluss abgebrochen (03.02.2025 10:11:12)."));
    EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDateTime().date(), QDate(2024, 12, 31));
    EXPECT_EQ(value("select AKTPER from K_BASIS").toInt(), 7);
    EXPECT_EQ(value("select W3 from BRQDEF where SATZART = 'KO1'").toString(), QStringLiteral("31.12.2024"));
    ASSERT_EQ(archived.size(), 1u);
    // After the run the window closes without asking.
    form->BT_AbbruchClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages.size(), 1);
}

// A session row of this program (BED_PROG ME-VAMO on its own connection) does not block the
// wizard; a session of any other program does.
TEST_F(MonthCloseForm, OtherSessionsRefuseTheWizard)
{
    const QDateTime since(QDate(2025, 2, 3), QTime(8, 0));
    client.exec(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM, VERBINDUNG) values "
                               "('$BEDIENER$', 'ME-VAMO', 'ADMIN', 'PC1', ?, current_connection)"),
                {since});
    open();
    EXPECT_TRUE(messages.isEmpty()); // the own session does not count
    EXPECT_TRUE(form->isVisible());

    // Adds a session row from outside this connection: program S3-FIBU, operator HUBER on PC3,
    // logged on since 08:00.
    vamo::test::LiveLockRows others(client.path(), vamo::test::embeddedParams());
    others.session(QStringLiteral("S3-FIBU"), QStringLiteral("HUBER"), QStringLiteral("PC3"), since);
    open();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("KMONATAB_93|Der Monatsabschluss kann nur durchgeführt werden, "
                                                      "wenn Sie der einzige\r\nangemeldete Bediener in VAMO sind.")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"HUBER\"\t seit 03.02.2025 08:00:00 an Rechner \"PC3\"")));
    // The refusal lists each other session with operator, logon time and computer, and the window
    // does not stay open.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MonthCloseForm, PrintedTitleCarriesTheLastDay)
{
    open();
    QString printedTitle;
    // Captures the name the printer carries when the setup dialog comes up and answers the dialog
    // with false.
    dm.PrinterSetupDialog1 = [&](QPrinter& printer, QWidget*) {
        printedTitle = printer.docName();
        return false;
    };
    form->DRUCKERClick();
    // Worked title: the window caption, the month's last day, then ": " with the client name and
    // the operator in brackets.
    EXPECT_EQ(printedTitle, QStringLiteral("Monatsabschluss: 07 (01.2025) 31.01.2025: Muster GmbH (ADMIN)"));
}

// The form's design resource is built into a plain TsForm; the issue callback records each issue
// and returns true, and every recorded issue fails the test.
TEST_F(MonthCloseForm, DesignReadsWithoutIssues)
{
    QFile file(QStringLiteral(":/designs/TKMonatsabschluss.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<vamo::forms::ReaderIssue> issues;
    vamo::forms::TsForm plain;
    vamo::forms::ComponentBuilder builder(vamo::forms::componentClasses(), [&](const vamo::forms::ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    ASSERT_NO_THROW(builder.build(vamo::forms::readStreamBytes(file.readAll()), &plain,
                                  *vamo::forms::componentClasses().find(QStringLiteral("TsForm"))));
    for (const vamo::forms::ReaderIssue& i : issues)
        ADD_FAILURE() << i.message.toStdString();
}

// From its check of other programs to its end the closing keeps others out: a program logging on in the middle of
// the run is refused and told whose run it is; one whose logon row got past the gate, and that stores a posting of
// the month, makes the run end without closing, and the posting stays.
TEST_F(MonthCloseForm, NobodyLogsOnWhileTheClosingRuns)
{
    // The closing's own rows carry PC1, which the refusal shown to the late program must name.
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::test::LateProgram huber(client);
    struct Case {
        const char* name;
        bool slipsIn;
    };
    // Both cases run one after another on the same client: the posting 500 that the first case
    // leaves in January is removed by the second case's deletion.
    for (const Case c : {Case{"past the gate", true}, Case{"at the logon", false}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        open();
        form->CB_BuchLoeschen->click();
        bool loggedOn = false;
        // The form calls the hook at named points of the run; only "after commit" is used, which
        // is where the late program acts.
        form->Hook = [&](const QString& point) {
            if (point != QStringLiteral("after commit"))
                return;
            // slipIn returns nothing, so the comma expression makes that case count as logged on.
            loggedOn = c.slipsIn ? (huber.slipIn(), true) : huber.logOn();
            // A program that is in stores a posting of the month being closed.
            if (loggedOn)
                huber.post(500, QDate(2025, 1, 20));
        };
        form->BT_Start->click();
        const QStringList protocol = form->ProtocolLines();
        // A posting that arrives after the gate makes the run fail rather than delete it: the
        // month stays open, the protocol names HUBER_VAMO on PC3, and posting 500 stays.
        if (c.slipsIn) {
            EXPECT_EQ(protocol.last(), QStringLiteral("Monatsabschluss fehlgeschlagen: der Monat bleibt offen."))
                << protocol.join(u'\n').toStdString();
            EXPECT_FALSE(protocol.join(u'\n').contains(QStringLiteral("erfolgreich")));
            EXPECT_TRUE(protocol.join(u'\n').contains(QStringLiteral("HUBER_VAMO an Rechner PC3")))
                << protocol.join(u'\n').toStdString();
            EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDate(), QDate(2024, 12, 31));
            EXPECT_EQ(value("select count(*) from K_BUCH where JOURNALNR = 500").toInt(), 1);
            // Removes HUBER's row, so the next case starts without it.
            huber.logOff();
        } else {
            // The logon is refused with a message naming the closing, its program ME-VAMO and its
            // computer PC1, and no operator row is left behind.
            EXPECT_FALSE(loggedOn);
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_TRUE(messages.last().contains(QStringLiteral("Monatsabschluss")) &&
                        messages.last().contains(QStringLiteral("ME-VAMO")) &&
                        messages.last().contains(QStringLiteral("PC1")))
                << messages.join(u'\n').toStdString();
            EXPECT_EQ(value("select count(*) from LOCKING where DATEI = '$BEDIENER$'").toInt(), 0);
            EXPECT_EQ(protocol.last(), QStringLiteral("Monatsabschluss erfolgreich."));
            EXPECT_EQ(value("select ABGERECHBIS from K_BASIS").toDate(), QDate(2025, 1, 31));
            // The posting the first case left in January went with the month's deletion, into its export.
            EXPECT_EQ(value("select count(*) from K_BUCH where MONAT <= 202501").toInt(), 0);
        }
        // In both cases no $ABSCHLUSS$ row is left once the run ends.
        EXPECT_EQ(value("select count(*) from LOCKING where DATEI = '$ABSCHLUSS$'").toInt(), 0) << "the gate is let go";
    }
}

} // namespace
