// The company settings form offscreen on a client database: first opening, saving into the columns and the client
// file, the record lock, the allocation-basis combos, the logo and the calculation of the surcharge rates.
#include "admin/newclient/DemoData.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "shell/company/TVamoMandantendaten.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/ProgramForms.h"
#include "tests/DatabaseDigest.h"
#include "tests/MenuWindow.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vamo::company;
using vamo::datamodule::DM_VamoRegistration;
using vamo::datamodule::TDM_Vamo;
using vamo::test::ClientDb;

namespace {

// The program's forms, registered once for the whole test program.
vamo::shell::FormRegistry& programForms()
{
    // The registry and its filling are function-local statics, so registerProgramForms runs once
    // for the whole test program, however many tests call programForms; the flag exists only to
    // run the filling lambda during that one initialisation.
    static vamo::shell::FormRegistry registry;
    static const bool filled = [] {
        vamo::shell::registerProgramForms(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

// Converts for gtest failure messages, which stream std::string and not QString.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Two lock identities with different program user, operator, workstation and time; the first is
// given to every form opened through open(), and the second holds a lock as another operator in
// the lock test.
const vamo::table::LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC1"),
                                     QDateTime(QDate(2026, 1, 2), QTime(8, 0))};
const vamo::table::LockIdentity bernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"), QStringLiteral("PC2"),
                                      QDateTime(QDate(2026, 1, 2), QTime(9, 0))};

// Each test gets a fresh client database with one FA1, FA3 and KO1 row in BRQDEF and one K_BASIS
// row, settings pointing at it, a data module, and a message seam that records every question and
// answers No.
struct MandantendatenForm : ::testing::Test {
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // The settings must point at this client's database before the data module is built on it;
        // TearDown clears the pointer again.
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ANNA"));
        defs.SetValue(QStringLiteral("MandPfad"), client.folder());
        // The client's list holds its name as number, underscore and name ("1_Alt"), which a save
        // rewrites, e.g. to "5_Neu AG" for number 5 and name "Neu AG".
        defs.List(QStringLiteral("Mandant")) = QStringList{QStringLiteral("Mandname=1_Alt"),
                                                           QStringLiteral("DatabaseName=KORE.FDB"),
                                                           QStringLiteral("VAMO_DesktopColor=clRed")};
        // An empty BRQDEF.M3 list is what open(true) uses for a first opening; open() sets it
        // again on every call.
        defs.List(QStringLiteral("BRQDEF.M3")).clear();
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, W1, F1) values ('FA1', '1', 'Alt GmbH')"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('FA3', '', '', '')"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('KO1', '', '', '')"));
        // ILVGRUNDLAGE starts as 'A', so a test that expects 'N' or 'J' afterwards sees a value
        // the form wrote.
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, VOREINPER, NKOMMAMENGEN, ILVGRUNDLAGE) "
                                   "values (1, '0', '2', 'A')"));
        dm = std::make_unique<TDM_Vamo>(BasisDefs(), &client.db());
        // The registration is built on the data module and is released before it in TearDown.
        registration = std::make_unique<DM_VamoRegistration>(*dm);
        // Every message is recorded as "key:text" and answered No, so a question never leads to a
        // save; tests that expect silence check that shown stays empty.
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key + QLatin1Char(':') + r.text;
            return int(mrNo);
        });
        // Makes the form class available to formClassFactory under its class name, which open()
        // looks up.
        registerCompanyForm();
    }
    void TearDown() override
    {
        // The form goes first because it works on the data module and settings; then the seams are
        // reset so no later test inherits this fixture's lambdas, and the registration goes before
        // the data module it was built on.
        form.reset();
        setMessageSeam({});
        vamo::forms::setFileDialogSeam({});
        registration.reset();
        dm.reset();
        // The client database is a member destroyed after TearDown, so the shared settings must
        // not keep pointing at it.
        BasisDefs().Database = nullptr;
    }

    // Opens the form as a first opening when first is true (empty BRQDEF.M3 list) or as a later
    // one ("MandantenNeuanlage=JA"), with the first lock identity and a fixed today, and waits
    // until the company table is open.
    TVamoMandantendaten* open(bool first)
    {
        BasisDefs().List(QStringLiteral("BRQDEF.M3")) =
            first ? QStringList{} : QStringList{QStringLiteral("MandantenNeuanlage=JA")};
        // Goes through the registered factory by class name, as the program does, instead of
        // constructing the form directly.
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TVamoMandantendaten"));
        EXPECT_TRUE(factory);
        form.reset(qobject_cast<TVamoMandantendaten*>(factory(nullptr, {})));
        EXPECT_NE(form, nullptr);
        form->lockIdentity = anna;
        // A fixed today makes the fiscal year a first opening fills in predictable: its first and
        // last day of that year.
        form->today = [] { return QDate(2026, 3, 14); };
        form->show();
        // Opening may finish through queued events; at most ten rounds of event processing are
        // spent waiting for TA_Firma to become active, and callers assert on Active() themselves.
        for (int i = 0; i < 10 && !form->TA_Firma->Active(); ++i)
            QCoreApplication::processEvents();
        return form.get();
    }
    TField& field(const char* name) { return form->TA_Firma->FieldByName(QString::fromLatin1(name)); }
    // Saves the way the user does, by clicking the SAVE button of the navigation bar, so whatever
    // the form hooks to that click runs too.
    void save() { qobject_cast<QToolButton*>(form->pNavBar1->Button(QStringLiteral("SAVE")))->click(); }
    // Trimmed so that padding in the stored text does not affect comparisons.
    QString value(const QString& sql) { return client.value(sql).toString().trimmed(); }

    ClientDb client;
    std::unique_ptr<TDM_Vamo> dm;
    std::unique_ptr<DM_VamoRegistration> registration;
    // The form is owned here and reset before the next open() or in TearDown; the menu tests open
    // their own forms through the menu window instead.
    std::unique_ptr<TVamoMandantendaten> form;
    // Every message the form raised, as "key:text", in order.
    QStringList shown;
};

TEST_F(MandantendatenForm, FirstOpeningShowsTheCalendarYearEditableAndInEdit)
{
    open(true);
    ASSERT_TRUE(form->TA_Firma->Active());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Mandantendaten"));
    EXPECT_EQ(form->size(), QSize(620, 479));
    // Without a stored fiscal year, the first opening fills in the calendar year of the injected
    // today and also stores its start as VonGJahr in the settings.
    EXPECT_EQ(field("GESCHJHRVON").Value().toDate(), QDate(2026, 1, 1));
    EXPECT_EQ(field("GESCHJHRBIS").Value().toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(BasisDefs().GetDate(QStringLiteral("VonGJahr")), QDate(2026, 1, 1));
    EXPECT_TRUE(form->ED_MandVonMonat->isEnabled());
    EXPECT_TRUE(form->ED_LetzteUebernahme->isEnabled());
    EXPECT_FALSE(form->ED_Internet->LastField());
    EXPECT_EQ(form->TA_Firma->State(), dsEdit);
    // The desktop colour comes from the client's list entry VAMO_DesktopColor set in SetUp, not
    // from a database column.
    EXPECT_EQ(field("DESKTOPColor").AsString(), QStringLiteral("clRed"));
    // The first opening creates the missing KZU settings row, so exactly one exists afterwards.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'KZU'")).toInt(), 1);
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
}

TEST_F(MandantendatenForm, ASaveStoresTheTypedValuesTheClientFileAndTheSettings)
{
    open(true);
    field("Name").SetValue(QStringLiteral("Neu AG"));
    field("Mandnr").SetValue(5);
    field("Telefon").SetValue(QStringLiteral("0123"));
    field("AKTBELEGNR").SetValue(QStringLiteral("B-1"));
    field("DESKTOPColor").SetValue(QStringLiteral("clLime"));
    // Index 1 is the second item, whose code N is what the column receives.
    form->ED_ILVSteuerung->SelectItem(1); // "2-nur im akt. Monat neu berechnen"
    // The selection reaches the field through queued events, so a few rounds are processed before
    // the field is read.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(field("ILVGRUNDLAGE").AsString(), QStringLiteral("N"));
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    EXPECT_EQ(form->TA_Firma->State(), dsBrowse);
    // One save spreads the fields over several places: name and number into the FA1 row, telephone
    // into FA3, the fiscal year start into KO1's W1, further values into K_BASIS, the colour into
    // the client file Mandant.txt and the name into the settings.
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")), QStringLiteral("Neu AG"));
    EXPECT_EQ(value(QStringLiteral("select W1 from BRQDEF where SATZART = 'FA1'")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA3'")), QStringLiteral("0123"));
    EXPECT_EQ(value(QStringLiteral("select W1 from BRQDEF where SATZART = 'KO1'")), QStringLiteral("01.01.2026"));
    EXPECT_EQ(value(QStringLiteral("select AKTBELEGNR from K_BASIS")), QStringLiteral("B-1"));
    EXPECT_EQ(value(QStringLiteral("select ILVGRUNDLAGE from K_BASIS")), QStringLiteral("N"));
    QFile file(client.folder() + QStringLiteral("/Mandant.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("VAMO_DesktopColor=clLime"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Mandname")), QStringLiteral("Neu AG"));
    // Number 5 and name "Neu AG" give the list entry "5_Neu AG", replacing "1_Alt".
    EXPECT_EQ(BasisDefs().GetListValue(QStringLiteral("Mandant"), QStringLiteral("Mandname")), QStringLiteral("5_Neu AG"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("ILVGRUNDLAGE")), QStringLiteral("N"));
}

TEST_F(MandantendatenForm, AHeldLockRefusesTheEdit)
{
    // A later opening starts in browse state, so the edit below is the one that takes the lock.
    open(false);
    ASSERT_EQ(form->TA_Firma->State(), dsBrowse);
    // The FA1 row is locked under the second identity, so the form's own edit meets a lock held by
    // someone else.
    vamo::table::callLockProcedure(client.db(), QStringLiteral("BRQDEF"), QStringLiteral("FA1"), bernd, true);
    // The refused edit throws, leaves the table in browse state and tells the user, which the
    // recorded message proves.
    EXPECT_ANY_THROW(form->TA_Firma->Edit());
    EXPECT_EQ(form->TA_Firma->State(), dsBrowse);
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(MandantendatenForm, LogoFromTheClientFolderIsStoredByItsName)
{
    open(false);
    // A logo inside the client folder is stored by file name only; one elsewhere keeps its full
    // path. Each pass answers the file dialog with that path and presses the edit's button.
    for (const auto& [chosen, stored] :
         {std::pair{client.folder() + QStringLiteral("/logo.bmp"), QStringLiteral("logo.bmp")},
          std::pair{QStringLiteral("/anderswo/logo.bmp"), QStringLiteral("/anderswo/logo.bmp")}}) {
        const QString answer = chosen;
        vamo::forms::setFileDialogSeam([answer](const vamo::forms::FileDialogRequest&) { return answer; });
        form->ED_Desktoplogo->ButtonClick();
        EXPECT_EQ(field("DESKTOPLOGO").AsString(), stored);
        // Choosing a logo puts the company record into edit state by itself.
        EXPECT_EQ(form->TA_Firma->State(), dsEdit);
    }
}

TEST_F(MandantendatenForm, CalculationFillsTheRatesAndTheNextSaveStoresThem)
{
    client.exec(QStringLiteral("insert into K_BABLISTEN (LISTENNR, BEZEICH, KZLISTENART) values (4, 'BAB', '')"));
    client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL) "
                               "values (4, 10, 'Material', '1', 'N')"));
    client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL, BABZUSCHL) "
                               "values (4, 20, 'Material-GK', '1', 'J', 10)"));
    client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (4, 10, 4000)"));
    client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (4, 20, 8000)"));
    // Postings: 800 fixed costs on cost type 4000 and 100 on 8000, both in the first month of the
    // fiscal year set below.
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                               "VARKOST) values ('K100', 4000, 202601, 'IST', 1, 1, 800, 0)"));
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                               "VARKOST) values ('K100', 8000, 202601, 'ISTZ', 2, 1, 100, 0)"));
    // F1 of the KZU row holds the selected BAB list, here 4, as the later tests' F1 checks show.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0, F1) values ('KZU', '', '', '', '0', '4')"));
    // Only the manual rate 11 is stored; ISTKALK stays empty until the calculation.
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTMAN) values (4, 20, 11)"));
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.01.2026', W2 = '31.12.2026' where SATZART = 'KO1'"));
    // Rereads the settings after the direct SQL changes so the form opens on them.
    dm->LoadClientSettings();
    open(false);
    ASSERT_EQ(form->TA_Zusch->RecordCount(), 1);
    EXPECT_EQ(form->TA_Zusch->FieldByName(QStringLiteral("BEZEICH")).AsString(), QStringLiteral("Material-GK"));
    form->SB_Kalk->click();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    EXPECT_EQ(form->TA_Firma->State(), dsEdit);
    // The expected 12.5 is 100 on the surcharge line against 800 on its base line, as a
    // percentage: 100 / 800 * 100 = 12.5.
    EXPECT_DOUBLE_EQ(form->TA_Zusch->FieldByName(QStringLiteral("ISTKALK")).Value().toDouble(), 12.5);
    // The calculation records the operator and a change time in the company record, which is why
    // it is already in edit state.
    EXPECT_EQ(field("KALKBEDIENER").AsString(), QStringLiteral("ANNA"));
    EXPECT_FALSE(field("KALKAENDER").IsNull());
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select ISTKALK from K_ZUSCHLAG where BABLISTENNR = 4 and BABNR = 20"))
                         .toDouble(),
                     12.5);
    // The manual rate typed earlier survives the save unchanged next to the calculated one.
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select ISTMAN from K_ZUSCHLAG where BABLISTENNR = 4 and BABNR = 20"))
                         .toDouble(),
                     11);
    // The save marks the KZU row with the operator name as last editor.
    EXPECT_EQ(value(QStringLiteral("select AENDBED from BRQDEF where SATZART = 'KZU'")), QStringLiteral("ANNA"));
}

// Two BAB lists with a surcharge line each and their stored surcharges; the second list's line has costs to
// calculate from.
void twoSurchargeLists(ClientDb& client)
{
    for (int list : {1, 2}) {
        client.exec(QStringLiteral("insert into K_BABLISTEN (LISTENNR, BEZEICH, KZLISTENART) values (?, ?, '')"),
                    {list, QStringLiteral("BAB %1").arg(list)});
        client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL) "
                                   "values (?, 10, 'Material', '1', 'N')"),
                    {list});
        client.exec(QStringLiteral("insert into K_BAB (LISTENNR, BABNR, BEZEICH, KZSUMMEN, KZZUSCHL, BABZUSCHL) "
                                   "values (?, 20, 'Material-GK', '1', 'J', 10)"),
                    {list});
        client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (?, 10, 4000)"), {list});
        client.exec(QStringLiteral("insert into K_BABKOART (LISTENNR, BABNR, KOARTNR) values (?, 20, 8000)"), {list});
    }
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                               "VARKOST) values ('K100', 4000, 202601, 'IST', 1, 1, 800, 0)"));
    client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, "
                               "VARKOST) values ('K100', 8000, 202601, 'ISTZ', 2, 1, 100, 0)"));
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTKALK, ISTMAN) values (1, 20, 3, 11)"));
    client.exec(QStringLiteral("insert into K_ZUSCHLAG (BABLISTENNR, BABNR, ISTKALK, ISTMAN) values (2, 20, 4, 22)"));
    // Sets a fiscal year that covers the postings' month, as in the single-list test.
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.01.2026', W2 = '31.12.2026' where SATZART = 'KO1'"));
}

TEST_F(MandantendatenForm, SurchargesAreSavedUnderTheSelectedList)
{
    twoSurchargeLists(client);
    // The KZU row selects list 1 at opening.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0, F1) values ('KZU', '', '', '', '0', '1')"));
    dm->LoadClientSettings();
    open(false);
    ASSERT_EQ(form->TA_Zusch->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(form->TA_Zusch->FieldByName(QStringLiteral("ISTMAN")).Value().toDouble(), 11);
    // Switch to list 2 with the keyboard, calculate and save.
    form->ED_Listennr->setFocus();
    // Items start with the list number and a space, so "2 " matches list 2 and not e.g. 20.
    const int index = form->ED_Listennr->FindItem(QStringLiteral("2 "), -1);
    ASSERT_GE(index, 0);
    form->ED_Listennr->SelectItem(index);
    QCoreApplication::processEvents();
    // Changing the list reloads the grid with list 2's stored surcharges, its manual rate 22
    // instead of 11.
    EXPECT_DOUBLE_EQ(form->TA_Zusch->FieldByName(QStringLiteral("ISTMAN")).Value().toDouble(), 22);
    form->SB_Kalk->click();
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    const auto row = [this](int list, const char* column) {
        return client.value(QStringLiteral("select %1 from K_ZUSCHLAG where BABLISTENNR = %2 and BABNR = 20")
                                .arg(QLatin1String(column))
                                .arg(list))
            .toDouble();
    };
    // List 1's row keeps its stored 3 and 11, while list 2's row receives the calculated 12.5 and
    // keeps its manual 22, and KZU's F1 records list 2 as the selection.
    EXPECT_DOUBLE_EQ(row(1, "ISTKALK"), 3);
    EXPECT_DOUBLE_EQ(row(1, "ISTMAN"), 11);
    EXPECT_DOUBLE_EQ(row(2, "ISTKALK"), 12.5);
    EXPECT_DOUBLE_EQ(row(2, "ISTMAN"), 22);
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'KZU'")), QStringLiteral("2"));
}

TEST_F(MandantendatenForm, SurchargesTypedAtTheFirstOpeningAreStored)
{
    twoSurchargeLists(client);
    // No stored surcharges, so the grid starts empty and the line typed below is the only one.
    client.exec(QStringLiteral("delete from K_ZUSCHLAG"));
    open(true);
    ASSERT_EQ(form->TA_Firma->State(), dsEdit);
    EXPECT_EQ(form->TA_Zusch->RecordCount(), 0);
    // Lines can be typed into the grid during a first opening while the company record is already
    // in edit state.
    form->TA_Zusch->Append();
    form->TA_Zusch->FieldByName(QStringLiteral("BABNR")).SetValue(20);
    form->TA_Zusch->FieldByName(QStringLiteral("ISTMAN")).SetValue(7.5);
    form->TA_Zusch->Post();
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    // With no KZU row before, the line is stored under list 1, the first list, and the new KZU row
    // records that list.
    EXPECT_DOUBLE_EQ(client.value(QStringLiteral("select ISTMAN from K_ZUSCHLAG where BABLISTENNR = 1 and BABNR = 20"))
                         .toDouble(),
                     7.5);
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'KZU'")), QStringLiteral("1"));
}

TEST_F(MandantendatenForm, ASaveKeepsWhatAnotherWorkstationWroteMeanwhile)
{
    // AKTBELEGNR B-5 is the state both workstations start from; reloading makes the form open with
    // it.
    client.exec(QStringLiteral("update K_BASIS set AKTBELEGNR = 'B-5', AKTPER = 2"));
    dm->LoadClientSettings();
    open(false);
    EXPECT_EQ(field("AKTBELEGNR").AsString().trimmed(), QStringLiteral("B-5"));
    // Another workstation claims the next document number and closes a month.
    {
        // A second connection commits its change before the form edits, so the form's record still
        // shows B-5 while the database holds B-6 and a month-end.
        std::unique_ptr<TsDatabase> other = client.connect();
        TsTransaction tr(*other);
        // The guard on B-5 makes the other workstation's update apply only while the number is
        // still unchanged.
        TsStatement st(*other, QStringLiteral("update K_BASIS set AKTBELEGNR = 'B-6', ABGERECHBIS = '2026-01-31' "
                                              "where coalesce(AKTBELEGNR, '') = 'B-5'"));
        st.Execute(tr);
        tr.Commit();
    }
    form->TA_Firma->Edit();
    field("Name").SetValue(QStringLiteral("Neu AG"));
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    // A save of a changed name writes only what the user changed, so the number and the month-end
    // of the other workstation stay.
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")), QStringLiteral("Neu AG"));
    EXPECT_EQ(value(QStringLiteral("select AKTBELEGNR from K_BASIS")), QStringLiteral("B-6"));
    EXPECT_EQ(client.value(QStringLiteral("select ABGERECHBIS from K_BASIS")).toDate(), QDate(2026, 1, 31));
    // A number the user types is stored.
    form->TA_Firma->Edit();
    field("AKTBELEGNR").SetValue(QStringLiteral("C-1"));
    save();
    EXPECT_EQ(value(QStringLiteral("select AKTBELEGNR from K_BASIS")), QStringLiteral("C-1"));
}

// A later opening leaves the record as loaded: opened through the shipped menu in the main window on the demo
// client and closed at once, it asks nothing.
TEST_F(MandantendatenForm, OpenedFromTheMenuAndClosedUntouchedAsksNothing)
{
    // Demo data fills the client as a new client would get it, dated with the same fixed day as
    // the form's today.
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 3, 14));
    BasisDefs().List(QStringLiteral("BRQDEF.M3")) = QStringList{QStringLiteral("MandantenNeuanlage=JA")};
    // Operator, program user and workstation are set because the menu window opens the form as
    // that operator would.
    BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::shell::FormRegistry& registry = programForms();
    vamo::test::MenuWindow menu(registry, vamo::test::MenuWindow::shippedMenu());
    TDataSetState state = dsInactive;
    // The callback runs while the menu's form is open; it records the table state and leaves
    // through EXIT without touching anything.
    ASSERT_TRUE(menu.choose(QStringLiteral("Mandantendaten"), QStringLiteral("TVamoMandantendaten"), [&](vamo::forms::TsForm& f) {
        auto& form = static_cast<TVamoMandantendaten&>(f);
        state = form.TA_Firma->State();
        qobject_cast<QToolButton*>(form.pNavBar1->Button(QStringLiteral("EXIT")))->click();
    }));
    EXPECT_TRUE(menu.opened);
    // A later opening stays in browse state, so leaving at once has no changes to ask about.
    EXPECT_EQ(state, dsBrowse);
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
}

// A key pressed and released in a widget, as the keyboard sends it.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Events are sent synchronously to the widget itself, so its handlers have run when press
    // returns; nothing goes through the window system.
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(w, &up);
}

// Three rounds of event processing let queued work from a key or click, and what that work queues
// in turn, finish before the test checks.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Shows the form as the active window, as the user has it in front.
void activate(QWidget* form)
{
    form->activateWindow();
    // Both calls are made so the form counts as the active window, which focus and key handling in
    // the tests below depend on.
    QApplication::setActiveWindow(form);
    settle();
}

// Picks an item of a drop-down edit with the keyboard: focus, Alt+Down, Down to the item, Return.
void pickWithKeys(TsEdit* edit, int downs)
{
    edit->setFocus();
    settle();
    // Alt+Down opens the drop-down list; each further Down moves one item on, and Return takes the
    // item.
    press(edit, Qt::Key_Down, Qt::AltModifier);
    for (int i = 0; i < downs; ++i)
        press(edit, Qt::Key_Down);
    press(edit, Qt::Key_Return);
    settle();
}

// A client whose settings row has no allocation basis and no current period (as a new client's): the period shows
// empty, and the basis chosen on the page "Einstellungen" is stored and shown again at the next opening.
TEST_F(MandantendatenForm, TheAllocationBasisChosenWithTheKeyboardIsStoredAndShownAgain)
{
    // Both columns set to null, as a new client's row has them, so the period and the basis start
    // empty.
    client.exec(QStringLiteral("update K_BASIS set ILVGRUNDLAGE = null, AKTPER = null"));
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.01.2026', W2 = '31.12.2026' where SATZART = 'KO1'"));
    dm->LoadClientSettings();
    open(false);
    activate(form.get());
    form->ShowPage(1);
    EXPECT_EQ(form->ED_AktPer->Text(), QString());
    EXPECT_EQ(form->ED_ILVSteuerung->Text(), QString());

    // Two Downs from the opened list land on the third item, whose text starts with "3-" and whose
    // code J is stored.
    pickWithKeys(form->ED_ILVSteuerung, 2);
    const QString chosen = form->ED_ILVSteuerung->Text();
    EXPECT_TRUE(chosen.startsWith(QStringLiteral("3-"))) << str(chosen);
    // Picking an item puts the record into edit state, so the save that follows has something to
    // store.
    EXPECT_EQ(form->TA_Firma->State(), dsEdit);
    save();
    EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    EXPECT_EQ(value(QStringLiteral("select ILVGRUNDLAGE from K_BASIS")), QStringLiteral("J"));
    // The period the user never set stays null instead of being written with a default.
    EXPECT_TRUE(client.value(QStringLiteral("select AKTPER from K_BASIS")).isNull());

    // Closing and reopening the form proves the choice is read back from the column, not kept in
    // the widget.
    form.reset();
    open(false);
    EXPECT_EQ(form->ED_ILVSteuerung->Text(), chosen);
    EXPECT_EQ(form->ED_AktPer->Text(), QString());
}

// The surcharge grid of a list without surcharges: Ins adds a line, and so does Down in the empty grid; the same
// key again on the untouched line adds no second one.
TEST_F(MandantendatenForm, InsAndDownAddALineToTheEmptySurchargeGrid)
{
    twoSurchargeLists(client);
    client.exec(QStringLiteral("delete from K_ZUSCHLAG"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W0, F1) values ('KZU', '', '', '', '0', '1')"));
    dm->LoadClientSettings();
    // Each key is tried on a fresh form, since the first one leaves an inserted line behind.
    for (const int key : {int(Qt::Key_Insert), int(Qt::Key_Down)}) {
        open(false);
        activate(form.get());
        form->ShowPage(2);
        // With K_ZUSCHLAG emptied above, list 1 has no stored surcharges.
        ASSERT_EQ(form->TA_Zusch->RecordCount(), 0);
        form->GR_Zuschl->setFocus();
        settle();
        press(form->GR_Zuschl, key);
        settle();
        // Adding a line also puts the company record into edit state, since the surcharges are
        // saved with it.
        EXPECT_EQ(form->TA_Zusch->State(), dsInsert) << key;
        EXPECT_EQ(form->TA_Firma->State(), dsEdit) << key;
        // The same key on the untouched new line leaves the one insert in place; after filling and
        // posting it, the grid has exactly one line.
        press(form->GR_Zuschl, key);
        EXPECT_EQ(form->TA_Zusch->State(), dsInsert) << key;
        form->TA_Zusch->FieldByName(QStringLiteral("BABNR")).SetValue(20);
        form->TA_Zusch->Post();
        EXPECT_EQ(form->TA_Zusch->RecordCount(), 1) << key;
        // Cancelling the company record discards the test's changes before the form is released.
        form->TA_Firma->Cancel();
        form.reset();
    }
}

// The first opening puts the record into edit state. Closed untouched on a client whose settings hold their fiscal
// year (as a converted client's), it asks nothing; a value typed, or a fiscal year that the opening filled in because
// none is stored, is asked about.
TEST_F(MandantendatenForm, FirstOpeningAsksOnlyAboutChanges)
{
    // storedYear says whether KO1 holds a fiscal year before opening, typed is text typed into the
    // telephone edit (empty for none), and asked whether leaving must raise the save question.
    struct Case {
        const char* name;
        bool storedYear;
        const char* typed;
        bool asked;
    };
    for (const Case& c : {Case{"untouched", true, "", false}, Case{"typed", true, "0123", true},
                          Case{"year filled in", false, "", true}}) {
        SCOPED_TRACE(c.name);
        // Empty strings stand for no stored year, so the opening fills in one, which counts as a
        // change.
        client.exec(QStringLiteral("update BRQDEF set W1 = ?, W2 = ? where SATZART = 'KO1'"),
                    {c.storedYear ? QStringLiteral("01.01.1997") : QString(),
                     c.storedYear ? QStringLiteral("31.12.1997") : QString()});
        dm->LoadClientSettings();
        shown.clear();
        open(true);
        activate(form.get());
        ASSERT_EQ(form->TA_Firma->State(), dsEdit);
        if (*c.typed) {
            form->ED_Telefon->setFocus();
            settle();
            // keyClicks types through real key events so the edit reports the change as the
            // user's.
            QTest::keyClicks(form->ED_Telefon, QString::fromLatin1(c.typed));
        }
        qobject_cast<QToolButton*>(form->pNavBar1->Button(QStringLiteral("EXIT")))->click();
        settle();
        // Exactly one question, the save question, is expected, and only where something changed;
        // because the seam answers No, nothing is written and FA1 keeps "Alt GmbH" in every case.
        EXPECT_EQ(shown, c.asked ? QStringList{QStringLiteral("AFIRMA_175:Daten wurden geändert. Speichern?")} : QStringList{})
            << str(shown.join(u'\n'));
        // The form closes after the question in every case.
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'FA1'")), QStringLiteral("Alt GmbH"));
        form.reset();
    }
}

// An operator whose group reaches "Mandantendaten" at "3 - Nur Lesen" clicks the "..." of Desktop Farbe and of the
// logo, and ends the form with the bar's Exit, answering every question with Ja: no colour dialog and no picture
// dialog opens, Ins adds no surcharge line, the record stays unchanged, and the client file and the settings keep
// the colour. At "2 - Ändern" the colour chosen is stored.
TEST_F(MandantendatenForm, TheDesktopDialogsOfAReadOnlyFormChangeNothing)
{
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 3, 14));
    BasisDefs().List(QStringLiteral("BRQDEF.M3")) = QStringList{QStringLiteral("MandantenNeuanlage=JA")};
    BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TESTE_VAMO"));
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::shell::FormRegistry& registry = programForms();
    // Here every question is answered Yes, so any change the form allowed would be saved when
    // leaving.
    setMessageSeam([this](const MessageRequest& r) {
        shown << r.key + QLatin1Char(':') + r.text;
        return int(mrYes);
    });
    struct Case {
        int level;
        bool changes;
    };
    // Level 3 must block both dialogs and the insert; level 2 must let the colour and the logo
    // through and store them.
    for (const Case c : {Case{3, false}, Case{2, true}}) {
        SCOPED_TRACE(c.level);
        // Each pass restarts from the colour red, so a change shows as anything else.
        BasisDefs().SetListValue(QStringLiteral("Mandant"), QStringLiteral("VAMO_DesktopColor"), QStringLiteral("clRed"));
        QStringList menuLines = vamo::test::MenuWindow::shippedMenu();
        for (QString& line : menuLines)
            line.replace(QStringLiteral("\"TVamoMandantendaten||||\",,0,"),
                         QStringLiteral("\"TVamoMandantendaten||||\",,%1,").arg(c.level));
        BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TESTE"));
        vamo::test::MenuWindow menu(registry, menuLines);
        // Group and rights are set after the menu window exists and the rights list is cleared, so
        // the level comes from the menu line alone.
        BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("TEST'G"));
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        int colourDialogs = 0, pictureDialogs = 0, recht = -1;
        // Counts picture dialogs and answers each with a logo inside the client folder, which is
        // stored as "logo.bmp".
        vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest&) {
            ++pictureDialogs;
            return client.folder() + QStringLiteral("/logo.bmp");
        });
        ASSERT_TRUE(menu.choose(QStringLiteral("Mandantendaten"), QStringLiteral("TVamoMandantendaten"),
                                [&](vamo::forms::TsForm& f) {
                                    auto& form = static_cast<TVamoMandantendaten&>(f);
                                    // The form's level is recorded and compared with the case's
                                    // level after the menu returns.
                                    recht = form.GetRecht();
                                    // Replaces the colour dialog so it can be counted and answers
                                    // blue, which differs from red.
                                    form.chooseColor = [&](const QColor&) -> std::optional<QColor> {
                                        ++colourDialogs;
                                        return QColor(Qt::blue);
                                    };
                                    activate(&form);
                                    form.ShowPage(0);
                                    settle();
                                    for (TsEdit* edit : {form.ED_DesktopColor, form.ED_Desktoplogo}) {
                                        ASSERT_NE(edit->Button(), nullptr);
                                        // Clicks each edit's "..." button with the mouse, as the
                                        // user does, first colour and then logo.
                                        QTest::mouseClick(edit->Button(), Qt::LeftButton);
                                        settle();
                                    }
                                    if (!c.changes) {
                                        // Ins in the surcharge lines adds none.
                                        const int lines = form.TA_Zusch->RecordCount();
                                        form.GR_Zuschl->setFocus();
                                        QTest::keyClick(form.GR_Zuschl, Qt::Key_Insert);
                                        settle();
                                        EXPECT_EQ(form.TA_Zusch->RecordCount(), lines);
                                        EXPECT_EQ(form.TA_Zusch->State(), dsBrowse);
                                    }
                                    QTest::mouseClick(form.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
                                    settle();
                                }));
        ASSERT_TRUE(menu.opened);
        EXPECT_EQ(recht, c.level);
        EXPECT_EQ(colourDialogs, c.changes ? 1 : 0);
        EXPECT_EQ(pictureDialogs, c.changes ? 1 : 0);
        // What a save stores goes into the client's list and its file.
        const QString colour = BasisDefs().GetListValue(QStringLiteral("Mandant"), QStringLiteral("VAMO_DesktopColor"));
        const QString logo = BasisDefs().GetListValue(QStringLiteral("Mandant"), QStringLiteral("VAMO_DESKTOPLOGO"));
        // The colour differs from red, and the logo entry is "logo.bmp", only at level 2.
        EXPECT_EQ(colour != QStringLiteral("clRed"), c.changes) << str(colour);
        EXPECT_EQ(logo == QStringLiteral("logo.bmp"), c.changes) << str(logo);
        // Clears the logo entry so the next case starts without it.
        BasisDefs().SetListValue(QStringLiteral("Mandant"), QStringLiteral("VAMO_DESKTOPLOGO"), QString());
    }
}

// The stored choice of a drop-down list on the page "Einstellungen" shows as its item's text, the stored code at
// its beginning.
TEST_F(MandantendatenForm, StoredChoicesShowTheirItemsText)
{
    struct Case {
        const char* column;
        const char* stored;
        const char* edit;
        const char* shown;
    };
    // Each case stores a code in the column and expects the displayed item that begins with that
    // code; a blank code maps to the item starting with a space.
    const Case cases[] = {
        {"KZSOLLHABEN", "1", "ED_Buchungsanzeige", "1- + / -"},
        {"KZSOLLHABEN", " ", "ED_Buchungsanzeige", " - S / H"},
        {"VOREINPER", "2", "ED_Periodenanzeige", "2-Von Periode 1 bis Periode 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.stored);
        client.exec(QStringLiteral("update K_BASIS set %1 = ?").arg(QLatin1String(c.column)), {QLatin1String(c.stored)});
        dm->LoadClientSettings();
        open(false);
        activate(form.get());
        form->ShowPage(1);
        settle();
        auto* edit = form->findChild<TsEdit*>(QLatin1String(c.edit));
        ASSERT_NE(edit, nullptr);
        // text() is the displayed item and Text() the field's value, which is compared trimmed
        // because one code is a blank.
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(edit->Text().trimmed(), QString::fromLatin1(c.stored).trimmed()); // what the column holds
        form.reset();
    }
}

// A client without a "KZU" settings row: an operator whose group reaches "Mandantendaten" at a level picks list 2
// of "Listennr." with the keyboard and clicks the bar's check mark where it is offered, then opens the form again.
// The list shown after the save is the one the next opening shows: stored where the form may create the missing
// row; where it may not (levels 2 and 3), the list cannot be chosen, stays as it shows and nothing is written.
TEST_F(MandantendatenForm, TheListChosenIsTheListStored)
{
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 3, 14));
    // Removing the KZU row means the form has to create it to store a list choice.
    client.exec(QStringLiteral("delete from BRQDEF where SATZART = 'KZU'"));
    BasisDefs().List(QStringLiteral("BRQDEF.M3")) = QStringList{QStringLiteral("MandantenNeuanlage=JA")};
    BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TESTE_VAMO"));
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::shell::FormRegistry& registry = programForms();
    struct Case {
        int level;
        const char* listStored; // "KZU" F1 afterwards; empty: no row
        bool listFixed;         // the list cannot be chosen
    };
    // Only level 1 may choose and store the list; at levels 2 and 3 the list is read-only, nothing
    // is stored and the database must stay as it was.
    const Case cases[] = {{1, "2", false}, {2, "", true}, {3, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        client.exec(QStringLiteral("delete from BRQDEF where SATZART = 'KZU'"));
        QStringList menuLines = vamo::test::MenuWindow::shippedMenu();
        for (QString& line : menuLines)
            line.replace(QStringLiteral("\"TVamoMandantendaten||||\",,0,"),
                         QStringLiteral("\"TVamoMandantendaten||||\",,%1,").arg(c.level));
        BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TESTE"));
        vamo::test::MenuWindow menu(registry, menuLines);
        BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("TEST'G"));
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        // A digest of the whole database before opening, so the read-only levels can prove nothing
        // was written at all.
        const QStringList digestBefore = vamo::test::databaseDigest(client.db());
        QString shownAfterSave, shownReopened;
        // The first word of the list edit's text is the list number.
        const auto listShown = [](TVamoMandantendaten& form) { return form.ED_Listennr->text().section(u' ', 0, 0); };
        ASSERT_TRUE(menu.choose(QStringLiteral("Mandantendaten"), QStringLiteral("TVamoMandantendaten"),
                                [&](vamo::forms::TsForm& f) {
                                    auto& form = static_cast<TVamoMandantendaten&>(f);
                                    EXPECT_EQ(form.GetRecht(), c.level);
                                    activate(&form);
                                    form.ShowPage(2);
                                    settle();
                                    EXPECT_EQ(listShown(form), QStringLiteral("1"));
                                    EXPECT_EQ(form.ED_Listennr->isReadOnly(), c.listFixed);
                                    // Tries to pick list 2 with the keyboard even at the read-only
                                    // levels, where the pick must have no effect.
                                    pickWithKeys(form.ED_Listennr, 1);
                                    QWidget* save = form.pNavBar1->Button(QStringLiteral("SAVE"));
                                    // The save is clicked only when the bar offers it and it is
                                    // enabled.
                                    if (save && save->isEnabled())
                                        QTest::mouseClick(save, Qt::LeftButton);
                                    settle();
                                    shownAfterSave = listShown(form);
                                    QTest::mouseClick(form.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
                                    settle();
                                }));
        ASSERT_TRUE(menu.opened);
        // F1 of the KZU row holds "2" at level 1 and is empty at the read-only levels, where no
        // row exists.
        EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'KZU'")), QLatin1String(c.listStored));
        if (c.listFixed) {
            EXPECT_EQ(vamo::test::databaseDigest(client.db()), digestBefore);
        }
        // The next opening shows what is stored.
        open(false);
        shownReopened = listShown(*form);
        form.reset();
        EXPECT_EQ(shownAfterSave, shownReopened);
        EXPECT_TRUE(shown.isEmpty()) << str(shown.join(u'\n'));
    }
}

} // namespace
