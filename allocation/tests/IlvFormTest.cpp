// The allocation form offscreen on a client database with one calculation: a distribution of the cost centre 100
// onto 300 and 400 and one of the blocked cost centre 500, a fiscal year 2025 closed up to December 2024.
#include "allocation/AllocationForms.h"
#include "allocation/ilv/IlvHistory.h"
#include "allocation/ilv/TFILVerrechnung.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace vamo::allocation;
using vamo::datamodule::DM_VamoRegistration;
using vamo::datamodule::TDM_Vamo;

namespace {

// Tests the allocation form on a client database holding one calculation: postings of 100 per
// month on K100 and K500, a distribution of kind V number 1 onto K300 and K400 weighted 1:3, and
// assignment rows 10 (K100) and 11 (K500, blocked). SetUp installs the data module, a message seam
// that records each message and answers from a queue, and a command hook that answers the archive
// command with running document numbers. Each test opens forms through the registered factory,
// ticks rows of the run selection, picks the value kinds with only() and starts runs or resets. It
// then checks the protocol text, the last message, the archive count and the lines of k_autobuch
// whose herkunft starts with 'I'.
class IlvForm : public ::testing::Test {
protected:
    vamo::test::ClientDb client;
    std::unique_ptr<TDM_Vamo> dm;
    std::unique_ptr<DM_VamoRegistration> registration;
    // The forms made by open(), owned here; TearDown clears them first, so no form outlives the
    // data module or the message seam.
    std::vector<std::unique_ptr<TFILVerrechnung>> forms;
    QStringList shown;       // key:text of every message
    QList<int> answers;      // answers to questions, in order (Yes when none is left)
    int archived = 0;        // protocols handed to the archive
    QStringList references;  // the reference of each archived protocol

    void SetUp() override
    {
        BasisDefs().Database = &client.db();
        BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TEST"));
        // The fiscal year 2025, January 1 to December 31, whose periods fill the period combos.
        client.exec(QStringLiteral("insert into brqdef (satzart, ind1, ind2, ind3, w1, w2) values "
                                   "('KO1', '', '', '', '01.01.2025', '31.12.2025')"));
        // Closed up to December 2024, current period 12 and ILVGRUNDLAGE "N"; the first test
        // expects period 12 as both bounds for this reason.
        client.exec(QStringLiteral("insert into k_basis (lfdnr, abgerechbis, aktper, ilvgrundlage, ilvumlvertei, "
                                   "ilvohneminus) values (1, '31.12.2024', 12, 'N', 'J', 'N')"));
        // Only 500 gets kzsperren "2"; the blocked-centre test expects the hint "Kostenstelle 500
        // ist gesperrt" from it, and the others get an empty value.
        for (int kst : {100, 300, 400, 500})
            client.exec(QStringLiteral("insert into kst (kstnr, bezeich1, kzsperren) values (?, 'Kst', ?)"),
                        {kst, kst == 500 ? QStringLiteral("2") : QString()});
        client.exec(QStringLiteral("insert into koart (koartnr, bezeich1, kontenart) values (4100, 'Energie', '1')"));
        // 24 postings, one per month 202501 to 202512 (202500 + m) for each of K100 and K500, each
        // 100 on cost type 4100.
        for (int m = 1; m <= 12; ++m)
            for (const char* ktnr : {"K100", "K500"})
                client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, kzsh, btrfixvar, "
                                           "betrag) values ('M', ?, ?, 4100, 'S', 'V', 100)"),
                            {202500 + m, QString::fromLatin1(ktnr)});
        // The calculation named "Muster", which the keywords of a run show as "(Muster:
        // Verteilung)".
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Muster')"));
        // Kind V number 1 is a distribution (kzverteil "F") over receiver list 11.
        client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, verteilnr) "
                                   "values ('V', 1, 'Energie', 'F', 11)"));
        // Receiver weights 1 for K300 and 3 for K400, both for actual and plan values.
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) "
                                   "values (11, 1, 'K300', 1, 1)"));
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) "
                                   "values (11, 2, 'K400', 3, 3)"));
        // These rows appear in the tree as VK1Z10 and VK1Z11 under VK1.
        assignment(10, "K100");
        assignment(11, "K500");
        // Made only after every row is inserted.
        dm = std::make_unique<TDM_Vamo>(BasisDefs());
        registration = std::make_unique<DM_VamoRegistration>(*dm);
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            // An empty queue answers Yes, so the cancel question in the cancel test is confirmed.
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        // The archive plug-in takes every protocol as document number 1, 2, ...
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            // Any other command leaves `result` untouched.
            if (r.Name != QLatin1String("zqArchiv.dll"))
                return;
            const QStringList archiv = BasisDefs().List(QStringLiteral("Archiv"));
            references << valueOf(archiv, "Referenz");
            // The first archived protocol gets LfdNr 1, the next 2; Betreff and Stichwort are
            // echoed from the request's list.
            result = QStringLiteral("LfdNr=%1\r\nBetreff=%2\r\nStichwort=%3\r\nFileExt=txt\r\n")
                         .arg(++archived)
                         .arg(valueOf(archiv, "Betreff"), valueOf(archiv, "Stichwort"));
        };
        // Must run before open(), which looks up the form's class factory.
        registerAllocationForms();
    }
    void TearDown() override
    {
        // The reverse of SetUp: forms, then the command hook and seam, then the data module, then
        // the database pointer.
        forms.clear();
        BasisDefs().OnExecuteCommand = nullptr;
        setMessageSeam({});
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    // Returns the text after "name=" in the first line that starts with it, or an empty string
    // when none does; for example "Referenz=ILV|x" gives "ILV|x".
    static QString valueOf(const QStringList& lines, const char* name)
    {
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String(name) + QLatin1Char('=')))
                return l.mid(int(qstrlen(name)) + 1);
        return {};
    }
    // One assignment row of calculation 1, kind V number 1, cost type 4100; `ab` is its abperiode
    // and stays empty unless given.
    void assignment(int verrtabnr, const char* ktnr, const char* ab = "")
    {
        client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr, "
                                   "abperiode) values (1, ?, 'V', 1, ?, 4100, ?)"),
                    {verrtabnr, QString::fromLatin1(ktnr), QString::fromLatin1(ab)});
    }

    // Opens the form as the registry does and lets its first show load it.
    TFILVerrechnung* open()
    {
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TFILVerrechnung"));
        EXPECT_TRUE(factory);
        // Created with no owner and no arguments.
        auto* form = qobject_cast<TFILVerrechnung*>(factory(nullptr, {}));
        EXPECT_NE(form, nullptr);
        forms.emplace_back(form);
        form->show();
        // Twenty event passes give the first show time to load the tree and the run selection.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // every row of the run selection in view
        if (form->TA_ILV->Active() && !form->TA_ILV->IsEmpty()) {
            // Guarded because an inactive or empty table has no first row to expand from.
            form->TA_ILV->First();
            form->TA_ILV->SetTreeNodeExpanded(true, true);
        }
        return form;
    }
    // Makes the row with this owner current in the run selection and ticks it.
    static void tick(TFILVerrechnung* form, const char* owner)
    {
        // A failed locate ends the test here, before anything is ticked.
        ASSERT_TRUE(form->TA_ILV->Locate(QStringLiteral("owner"), QString::fromLatin1(owner)));
        // Toggles the current row; ticking the same owner twice clears it again.
        form->AuswahlSetzen();
    }
    static QString ticked(TFILVerrechnung* form)
    {
        QStringList out;
        // Owners with kzberech "1", in table order, joined by '|'.
        for (const IlvRow& r : readIlvRows(*form->TA_ILV))
            if (r.kzberech == QLatin1String("1"))
                out << r.owner;
        return out.join(QLatin1Char('|'));
    }
    static void only(TFILVerrechnung* form, std::initializer_list<QCheckBox*> boxes)
    {
        // Each of the four kind boxes is checked exactly when it is listed.
        for (QCheckBox* b : {form->CH_Ist, form->CH_Plan, form->CH_Aplan, form->CH_Stat})
            b->setChecked(std::find(boxes.begin(), boxes.end(), b) != boxes.end());
    }
    int allocationLines(const char* ktnr = nullptr)
    {
        // With `ktnr` the count is limited to that account; without it every allocation line
        // counts.
        return client
            .value(ktnr ? QStringLiteral("select count(*) from k_autobuch where herkunft starting with 'I' and ktnr = ?")
                        : QStringLiteral("select count(*) from k_autobuch where herkunft starting with 'I'"),
                   ktnr ? QVariantList{QString::fromLatin1(ktnr)} : QVariantList{})
            .toInt();
    }
    QString lastMessage() const { return shown.isEmpty() ? QString() : shown.last(); }
};

TEST_F(IlvForm, OpensWithTheTreeAndTheRangeOfTheClientSetting)
{
    TFILVerrechnung* form = open();
    // Page 0 is the first tab.
    EXPECT_EQ(form->PC_Einstell->currentIndex(), 0);
    // ILVGRUNDLAGE "N": the current period is both bounds of the run and of the tree
    EXPECT_EQ(form->ED_VonPeriode->Text().left(2), QStringLiteral("12"));
    EXPECT_EQ(form->ED_BisPeriode->Text().left(2), QStringLiteral("12"));
    // The tree's range combos stand on the same items as the run's range.
    EXPECT_EQ(form->ED_Von->ItemIndex(), form->ED_VonPeriode->ItemIndex());
    EXPECT_EQ(form->ED_Bis->ItemIndex(), form->ED_BisPeriode->ItemIndex());
    const std::vector<IlvRow> ver = readIlvRows(*form->TA_Ver);
    ASSERT_GE(ver.size(), 5u);
    EXPECT_EQ(ver[0].owner, QStringLiteral("C1"));
    // the run selection has the detail lines folded into its assignment rows
    const std::vector<IlvRow> ilv = readIlvRows(*form->TA_ILV);
    for (const IlvRow& r : ilv)
        EXPECT_NE(r.detailInfo, QStringLiteral("1")) << r.owner.toStdString();
    EXPECT_TRUE(form->TA_ILV->TreeMode());
}

TEST_F(IlvForm, TheRangeFollowsIlvGrundlage)
{
    struct Case {
        const char* setting;
        const char* from;
        const char* to;
    };
    // With aktper 6, an empty setting and "A" run from 01 to 06, while "J" gives 06 to 06.
    for (const Case& c : {Case{"", "01", "06"}, Case{"A", "01", "06"}, Case{"J", "06", "06"}}) {
        client.exec(QStringLiteral("update k_basis set ilvgrundlage = ?, aktper = 6"), {QString::fromLatin1(c.setting)});
        // Cleared before the reload so the setting is taken from k_basis again.
        BasisDefs().SetValue(QStringLiteral("ILVGRUNDLAGE"), QString());
        dm->LoadClientSettings();
        // A new form per case; earlier ones stay open in `forms`.
        TFILVerrechnung* form = open();
        EXPECT_EQ(form->ED_VonPeriode->Text().left(2), QLatin1String(c.from)) << c.setting;
        EXPECT_EQ(form->ED_BisPeriode->Text().left(2), QLatin1String(c.to)) << c.setting;
    }
}

TEST_F(IlvForm, TickingPassesDownFromCalculationsAndUpFromAssignmentRows)
{
    TFILVerrechnung* form = open();
    tick(form, "C1");
    // Ticking a calculation ticks every row below it, in tree order.
    EXPECT_EQ(ticked(form), QStringLiteral("C1|AK1|ZK1|RK1|VK1|VK1Z10|VK1Z11|UK1"));
    tick(form, "C1");
    EXPECT_EQ(ticked(form), QString());
    tick(form, "VK1Z11");
    // Ticking an assignment row ticks its kind row and calculation above it.
    EXPECT_EQ(ticked(form), QStringLiteral("C1|VK1|VK1Z11"));
    // The kind row's children are unticked with it.
    tick(form, "VK1"); // unticking a kind row leaves its calculation ticked
    EXPECT_EQ(ticked(form), QStringLiteral("C1"));
}

TEST_F(IlvForm, ARunWithoutTickedRowsWritesOpeningAndClosingLinesAndIsArchived)
{
    TFILVerrechnung* form = open();
    only(form, {form->CH_Ist, form->CH_Plan});
    form->A_StartExecute();
    const QStringList protocol = form->ME_Prot->toPlainText().split(QLatin1Char('\n'));
    // Each chosen kind writes a heading and a rule of 78 underscores even with no rows ticked; Ist
    // and Plan only, so two pairs.
    EXPECT_EQ(protocol, (QStringList{QStringLiteral("Verrechnung von IST-Kosten"), QString(78, QLatin1Char('_')),
                                     QStringLiteral("Verrechnung von PLAN-Kosten"), QString(78, QLatin1Char('_'))}));
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_406:Verrechnung erfolgreich durchgeführt."));
    EXPECT_EQ(form->PC_Einstell->currentWidget(), form->TS_Protokoll);
    EXPECT_FALSE(form->BT_Abbrechen->isEnabled());
    EXPECT_FALSE(form->Running());
    // the history lists the run, also for the next opening
    EXPECT_EQ(archived, 1);
    EXPECT_EQ(form->TA_Archiv->RecordCount(), 1);
    EXPECT_FALSE(readIlvHistory(client.db()).isEmpty());
    // The second form reads the history back from the database, not from the first form.
    TFILVerrechnung* again = open();
    EXPECT_EQ(again->TA_Archiv->RecordCount(), 1);
    EXPECT_EQ(again->TA_Archiv->FieldByName(QStringLiteral("Betreff")).AsString(), form->Subject());
    EXPECT_TRUE(form->Keywords().startsWith(QStringLiteral("Buchen ")));
}

TEST_F(IlvForm, BooksOnceAndResetsTheTickedRows)
{
    TFILVerrechnung* form = open();
    // Item 0 starts the run at January, so months before the current period are booked.
    form->ED_VonPeriode->SelectItem(0);
    only(form, {form->CH_Ist});
    tick(form, "VK1Z10");
    form->A_StartExecute();
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_406:Verrechnung erfolgreich durchgeführt."));
    const int lines = allocationLines();
    // Row 10 distributes K100's costs, so K300 receives lines.
    EXPECT_GT(allocationLines("K300"), 0);
    EXPECT_TRUE(form->ME_Prot->toPlainText().contains(QStringLiteral("**Verteilung**")));
    EXPECT_TRUE(form->Keywords().endsWith(QStringLiteral("-IST (Muster: Verteilung)")));
    form->A_StartExecute(); // booking again changes nothing
    EXPECT_EQ(allocationLines(), lines);
    form->A_ZurueckExecute();
    EXPECT_EQ(allocationLines(), 0);
    EXPECT_TRUE(form->Keywords().startsWith(QStringLiteral("Zurücksetzen ")));
    // Three archived protocols: the two runs and the reset.
    EXPECT_EQ(form->TA_Archiv->RecordCount(), 3);
}

TEST_F(IlvForm, ABlockedCostCentreGivesAHintAndStopsTheLaterKinds)
{
    TFILVerrechnung* form = open();
    form->ED_VonPeriode->SelectItem(0);
    only(form, {form->CH_Ist, form->CH_Plan});
    // Ticking VK1 ticks both assignment rows, the blocked K500 among them.
    tick(form, "VK1");
    form->A_StartExecute();
    const QString protocol = form->ME_Prot->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Hinweis: Kostenstelle 500 ist gesperrt"))) << protocol.toStdString();
    // The hint stops the run before the plan kind starts.
    EXPECT_FALSE(protocol.contains(QStringLiteral("Verrechnung von PLAN-Kosten")));
    EXPECT_GT(allocationLines("K300"), 0); // the other row was booked
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_568:Hinweise beachten!"));
}

TEST_F(IlvForm, ARowValidFromPeriod04BooksFromApril)
{
    client.exec(QStringLiteral("update k_verrtab set abperiode = '04.2025' where verrtabnr = 10"));
    TFILVerrechnung* form = open();
    form->ED_VonPeriode->SelectItem(0);
    only(form, {form->CH_Ist});
    tick(form, "VK1Z10");
    form->A_StartExecute();
    // Booking starts at 202504 although the run range starts at January.
    EXPECT_EQ(client.value(QStringLiteral("select min(monat) from k_autobuch where herkunft starting with 'I'")).toInt(),
              202504);
}

TEST_F(IlvForm, CancelKeepsTheFormOpenAndArchivesThePartialProtocol)
{
    TFILVerrechnung* form = open();
    form->ED_VonPeriode->SelectItem(0);
    only(form, {form->CH_Ist, form->CH_Plan});
    tick(form, "VK1Z10");
    // The operator presses "&Abbrechen" while the first row runs and confirms.
    QTimer::singleShot(0, form->BT_Abbrechen, [form] { form->BT_Abbrechen->click(); });
    form->A_StartExecute();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(shown.contains(QStringLiteral("KILV_198:ILV wirklich abbrechen?")));
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_568:Hinweise beachten!"));
    EXPECT_FALSE(form->ME_Prot->toPlainText().contains(QStringLiteral("Verrechnung von PLAN-Kosten")));
    // The protocol cut short by the cancel is archived once.
    EXPECT_EQ(archived, 1);
    // idle again: the close request closes
    form->A_AbbrechenExecute();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(IlvForm, ChildrenOfShownRowsAreLoadedOnce)
{
    TFILVerrechnung* form = open();
    ASSERT_TRUE(form->TA_Ver->Locate(QStringLiteral("owner"), QStringLiteral("C1")));
    // Expanding C1 with all its children in view lets the tree load the rows beneath it.
    form->TA_Ver->SetTreeNodeExpanded(true, true);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    QStringList children;
    for (const IlvRow& r : readIlvRows(*form->TA_Ver))
        if (r.parent == QLatin1String("VK1Z10"))
            children << r.funktion;
    // The receivers of row VK1Z10 are shown as "Kst. 300" and "Kst. 400".
    EXPECT_TRUE(children.contains(QStringLiteral("Kst. 300"))) << children.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(children.contains(QStringLiteral("Kst. 400")));
}

// A reset as the operator does it: the protocol says "Zurückgesetzt", the archived protocol's reference carries the
// German date, and back on the page of the run (whose focus is still on the button that started it) F5 reloads the
// tree: a row made meanwhile appears.
TEST_F(IlvForm, AResetIsProtocolledInGermanAndF5ReloadsTheTreeAfterwards)
{
    TFILVerrechnung* form = open();
    // The form must be the active window for the mouse click and the F5 key to reach it.
    QApplication::setActiveWindow(form);
    form->ED_VonPeriode->SelectItem(0);
    only(form, {form->CH_Ist});
    tick(form, "VK1Z10");
    form->A_StartExecute();
    ASSERT_GT(allocationLines(), 0);
    form->PC_Einstell->setCurrentWidget(form->TS_ILV);
    QTest::mouseClick(form->BT_Zurueck, Qt::LeftButton);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(allocationLines(), 0);
    const QString protocol = form->ME_Prot->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zurückgesetzt: "))) << protocol.toStdString();
    EXPECT_FALSE(protocol.contains(QStringLiteral("Zurueckgesetzt")));
    ASSERT_FALSE(references.isEmpty());
    // Reference form "ILV|dd.MM.yyyy hh:mm:ss|TEST", the last part being BEDNAME from SetUp.
    const QRegularExpression german(QStringLiteral("^ILV\\|\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\|TEST$"));
    EXPECT_TRUE(german.match(references.last()).hasMatch()) << references.last().toStdString();

    // Assignments 12 and 13, one per page, so each F5 must show a row that was not there before:
    // VK1Z12, then VK1Z13.
    int verrtabnr = 12;
    for (QWidget* page : {form->TS_ILV, form->TS_Strukturen}) {
        SCOPED_TRACE(page->objectName().toStdString());
        assignment(verrtabnr, "K100");
        // Leaving for the protocol page first makes the tab click a real page change.
        form->PC_Einstell->setCurrentWidget(form->TS_Protokoll);
        QTabBar* tabs = form->PC_Einstell->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->PC_Einstell->indexOf(page)).center());
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(form->PC_Einstell->currentWidget(), page);
        // F5 goes to whichever widget holds the focus after the change, or to the form when none
        // does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_F5);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QStringList owners;
        for (const IlvRow& r : readIlvRows(*form->TA_ILV))
            owners << r.owner;
        EXPECT_TRUE(owners.contains(QStringLiteral("VK1Z%1").arg(verrtabnr))) << owners.join(QLatin1Char('|')).toStdString();
        ++verrtabnr;
    }
}

} // namespace
