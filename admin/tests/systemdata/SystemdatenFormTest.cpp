// The system settings form on a client database of the shipped structure with the shipped tree file.
#include "admin/reorg/DefaultDataImport.h"
#include "admin/systemdata/TSystemdaten.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/TsTable.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace vamo::systemdata {
namespace {

// The fixture copies SysTree.DEU.txt into a temporary root's MetaDaten folder and sets ExePath to
// that root. It also sets the global BasisDefs values the form reads, including language DEU and
// operator MAI. Message dialogs go to a seam that records their keys and always answers yes, and
// an FA2 record is inserted with K3 'X' so a save can be seen to change it.
class SystemdatenForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString meta = metadaten::metaDatenFolder();
        ASSERT_FALSE(meta.isEmpty());
        QDir().mkpath(root.file(QStringLiteral("MetaDaten")));
        ASSERT_TRUE(QFile::copy(QDir(meta).filePath(QStringLiteral("SysTree.DEU.txt")),
                                root.file(QStringLiteral("MetaDaten/SysTree.DEU.txt"))));
        TBasisDefs& defs = BasisDefs();
        // BasisDefs is process-wide, so its settings and System list are saved here and restored
        // in TearDown for the other tests.
        saved_ = defs.settings();
        savedSystem_ = defs.List(QStringLiteral("System"));
        defs.Database = &client.db();
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QString>>{
                 {"ProgName", QStringLiteral("VAMO")},
                 {"ExePath", root.path() + u'/'},
                 {"Bedname", QStringLiteral("MAI")},
                 {"BED_PROG", QStringLiteral("MAI_VAMO")},
                 {"RechnerName", QStringLiteral("pc1")},
                 {"Sprache", QStringLiteral("DEU")}})
            defs.SetValue(QLatin1String(name), value);
        // The start date is fixed, so anything the save stamps from it does not depend on the
        // clock.
        defs.SetDateTime(QStringLiteral("STARTDATUM"), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        // Every question answers yes, so confirmation paths run through without a visible dialog.
        setMessageSeam([this](const MessageRequest& r) {
            shownKeys.append(r.key);
            return int(mrYes);
        });
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, K3) values ('FA2', '', '', '', 'X')"));
    }

    void TearDown() override
    {
        // The form is destroyed first, while the database and message seam it was built with are
        // still set.
        form.reset();
        setMessageSeam({});
        TBasisDefs& defs = BasisDefs();
        defs.Database = nullptr;
        // Every current key is cleared before the saved lines are put back, so keys a test added
        // do not leak.
        for (const QString& line : defs.settings())
            defs.SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : std::as_const(saved_))
            defs.SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
        defs.List(QStringLiteral("System")) = savedSystem_;
    }

    // M1 of the FA1 record holds the settings text as CRLF-separated "key=value" lines.
    void storeM1(const QString& m1)
    {
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, M1) values ('FA1', '', '', '', ?)"),
                    {m1});
    }

    // Registering the form makes it available to the factory. FormInit then loads the tree file
    // and the stored text.
    void openForm()
    {
        registerSystemdatenForm();
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TSystemdaten"));
        ASSERT_TRUE(factory);
        form.reset(qobject_cast<TSystemdaten*>(factory(nullptr, {})));
        ASSERT_NE(form, nullptr);
        form->FormInit();
    }

    // Selects the node of a setting.
    const SettingRow* select(const QString& fieldname)
    {
        for (QTreeWidgetItemIterator it(form->TV_System); *it; ++it) {
            const SettingRow* row = form->settings().byId((*it)->data(0, Qt::UserRole).toInt());
            if (row && row->fieldname == fieldname) {
                form->TV_System->setCurrentItem(*it);
                return form->currentRow();
            }
        }
        return nullptr;
    }

    QString m1() { return client.value(QStringLiteral("select M1 from BRQDEF where SATZART = 'FA1'")).toString(); }
    QString k3() { return client.value(QStringLiteral("select K3 from BRQDEF where SATZART = 'FA2'")).toString(); }

    // Post must bring the table back to browse; any other state means the save did not complete.
    void save()
    {
        form->TA_FA1->Post();
        ASSERT_EQ(form->TA_FA1->State(), dsBrowse);
    }

    test::TempDir root;
    test::ClientDb client;
    std::unique_ptr<TSystemdaten> form;
    QStringList shownKeys;

private:
    QStringList saved_;
    QStringList savedSystem_;
};

const QString kImport = QStringLiteral("KzImportGesperrteKTAnichtLöschen");
const QString kIlv = QStringLiteral("KzILVAbgrenzungKomplett");

TEST_F(SystemdatenForm, YesNoSettingsWriteJaOrNeinAndADefaultRemovesItsLine)
{
    // KzILVAbgrenzungKomplett defaults to JA, so the stored "nein" is a real change and shows
    // unchecked.
    storeM1(QStringLiteral("Fremd=1\r\nKzILVAbgrenzungKomplett=nein"));
    openForm();
    ASSERT_NE(select(kIlv), nullptr);
    EXPECT_TRUE(form->CH_SystemBoolean->isVisible() || !form->CH_SystemBoolean->isHidden());
    EXPECT_FALSE(form->CH_SystemBoolean->isChecked());

    ASSERT_NE(select(kImport), nullptr);
    EXPECT_FALSE(form->CH_SystemBoolean->isChecked());
    // KzImportGesperrteKTAnichtLöschen defaults to NEIN, so checking it stores JA and appends its
    // line after the lines already there.
    form->CH_SystemBoolean->click();
    EXPECT_EQ(form->currentRow()->value, QStringLiteral("JA"));
    save();
    EXPECT_EQ(m1(), QStringLiteral("Fremd=1\r\nKzILVAbgrenzungKomplett=nein\r\nKzImportGesperrteKTAnichtLöschen=JA"));
    // The save also refreshes the in-memory System list, so the program reads the new values
    // without reloading.
    EXPECT_EQ(BasisDefs().List(QStringLiteral("System")),
              (QStringList{"Fremd=1", "KzILVAbgrenzungKomplett=nein", "KzImportGesperrteKTAnichtLöschen=JA"}));

    // Back to the defaults: the lines go, the unknown line stays.
    form->CH_SystemBoolean->click();
    EXPECT_EQ(form->currentRow()->value, QStringLiteral("NEIN"));
    ASSERT_NE(select(kIlv), nullptr);
    form->CH_SystemBoolean->click();
    EXPECT_EQ(form->currentRow()->value, QStringLiteral("JA"));
    save();
    EXPECT_EQ(m1(), QStringLiteral("Fremd=1"));
}

TEST_F(SystemdatenForm, AStoredJaShowsCheckedAndTheSaveSetsFa2FromKalkEkInTheSameSave)
{
    storeM1(QStringLiteral("KzImportGesperrteKTAnichtLöschen=Ja"));
    openForm();
    ASSERT_NE(select(kImport), nullptr);
    EXPECT_TRUE(form->CH_SystemBoolean->isChecked());
    // KALK.EK is edited through a fixed pick list, not free text.
    ASSERT_NE(select(QStringLiteral("KALK.EK")), nullptr);
    EXPECT_EQ(form->ED_SystemString->ButtonStyle(), ebsComboList);
    form->ED_SystemString->setText(QStringLiteral("GleitEK"));
    save();
    // The same Post writes K3 of FA2 and stamps AENDBED with the operator name MAI set in SetUp.
    EXPECT_EQ(k3(), QStringLiteral("G"));
    EXPECT_EQ(m1(), QStringLiteral("KzImportGesperrteKTAnichtLöschen=Ja\r\nKALK.EK=GleitEK"));
    EXPECT_EQ(client.value(QStringLiteral("select AENDBED from BRQDEF where SATZART = 'FA2'")).toString(),
              QStringLiteral("MAI"));
}

TEST_F(SystemdatenForm, TheTextViewAndTheTreeShowEachOthersValues)
{
    storeM1(QString());
    openForm();
    // Tree to text.
    ASSERT_NE(select(QStringLiteral("BisDebitor")), nullptr);
    form->ED_SystemString->setText(QStringLiteral("69999"));
    form->PC_1->setCurrentWidget(form->TS_Text);
    EXPECT_EQ(form->ME_Text->toPlainText(), QStringLiteral("BisDebitor=69999"));
    // Text to tree.
    form->ME_Text->setPlainText(QStringLiteral("BisDebitor=50000\nVonDebitor=10000\nFremd=x"));
    form->PC_1->setCurrentWidget(form->TS_Systemdaten);
    ASSERT_NE(select(QStringLiteral("VonDebitor")), nullptr);
    EXPECT_EQ(form->currentRow()->value, QStringLiteral("10000"));
    EXPECT_EQ(form->ED_SystemString->Text(), QStringLiteral("10000"));
    EXPECT_EQ(select(QStringLiteral("BisDebitor"))->value, QStringLiteral("50000"));
}

TEST_F(SystemdatenForm, TextTypedInTheTextViewIsWhatASaveFromThereStores)
{
    storeM1(QString());
    openForm();
    form->PC_1->setCurrentWidget(form->TS_Text);
    // KzILVAbgrenzungKomplett=JA equals its default and is dropped. The unknown "Fremd=x" is kept,
    // and the lines are joined with CRLF.
    form->ME_Text->setPlainText(QStringLiteral("KzImportGesperrteKTAnichtLöschen=JA\nKzILVAbgrenzungKomplett=JA\nFremd=x"));
    save();
    EXPECT_EQ(m1(), QStringLiteral("KzImportGesperrteKTAnichtLöschen=JA\r\nFremd=x"));
}

TEST_F(SystemdatenForm, CancelReturnsTheTreeToTheStoredValues)
{
    storeM1(QStringLiteral("VonKreditor=70000"));
    openForm();
    ASSERT_NE(select(QStringLiteral("VonKreditor")), nullptr);
    form->ED_SystemString->setText(QStringLiteral("1"));
    // Cancel rebuilds the tree from the stored text, so the edit "1" is lost and M1 is untouched.
    form->TA_FA1->Cancel();
    EXPECT_EQ(select(QStringLiteral("VonKreditor"))->value, QStringLiteral("70000"));
    EXPECT_EQ(m1(), QStringLiteral("VonKreditor=70000"));
}

TEST_F(SystemdatenForm, WithoutDocumentRangesThereAreNoPriceRowsAndSerialKindsOfferOnlyTheStar)
{
    storeM1(QString());
    // The fresh database has no TI/BELEG records, so there are no ranges to expand.
    openForm();
    for (const SettingRow& row : form->settings().rows())
        EXPECT_FALSE(row.fieldname.startsWith(QStringLiteral("EPreis."))) << row.fieldname.toStdString();
    ASSERT_NE(select(QStringLiteral("Serien.Belegarten")), nullptr);
    EXPECT_EQ(form->currentRow()->listValues, QStringLiteral("*"));
}

TEST_F(SystemdatenForm, DocumentRangesAddOnePriceRowPerPurchaseKind)
{
    // TI records with IND1 BELEG become ranges, with IND2 as the kind, IND3 as the code and F4 as
    // the name. The purchase range E.BE gives the price rows.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F4) values ('TI', 'BELEG', 'E', 'BE', 'Bestellung')"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F4) values ('TI', 'BELEG', 'V', 'RE', 'Rechnung')"));
    storeM1(QStringLiteral("EPreis.E.BE=GleitEK"));
    openForm();
    const SettingRow* price = select(QStringLiteral("EPreis.E.BE"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->value, QStringLiteral("GleitEK"));
    EXPECT_NE(select(QStringLiteral("EPreis.E.BE.Lager")), nullptr);
    // Both ranges join the list in the "kind.code" form.
    EXPECT_EQ(select(QStringLiteral("Serien.Belegarten"))->listValues, QStringLiteral("*,E.BE,V.RE"));
}

TEST_F(SystemdatenForm, AMissingTreeFileIsReportedAndDisablesThePages)
{
    // No tree file exists for language XYZ, so loading fails and sSysDaten_213 is shown.
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("XYZ"));
    storeM1(QString());
    openForm();
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sSysDaten_213"), Qt::CaseInsensitive));
    EXPECT_FALSE(form->PC_1->isEnabled());
    EXPECT_EQ(form->TV_System->topLevelItemCount(), 0);
}

TEST_F(SystemdatenForm, TheDefaultButtonAsksAndResetsTheValue)
{
    storeM1(QStringLiteral("VonDebitor=5"));
    openForm();
    ASSERT_NE(select(QStringLiteral("VonDebitor")), nullptr);
    // The button asks (sSysDaten_367), the seam answers yes, and the value becomes VonDebitor's
    // empty default. Saving then drops the line, which leaves M1 empty.
    form->BT_SystemVorgabeClick();
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sSysDaten_367"), Qt::CaseInsensitive));
    EXPECT_EQ(form->currentRow()->value, QString());
    save();
    EXPECT_EQ(m1(), QString());
}

// Where the level stores nothing (3 - Nur Lesen) "Vorgabewert" is refused before its question and the text view
// takes no typing; at 2 - Ändern both work.
TEST_F(SystemdatenForm, TheDefaultButtonAndTheTextViewFollowTheFormsLevel)
{
    storeM1(QStringLiteral("VonDebitor=5"));
    // At level 3 both the default button and the typing must leave the value alone, while at level
    // 2 both change it.
    const struct {
        int level;
        bool changes;
    } cases[] = {{3, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        shownKeys.clear();
        registerSystemdatenForm();
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TSystemdaten"));
        ASSERT_TRUE(factory);
        form.reset(qobject_cast<TSystemdaten*>(factory(nullptr, {})));
        ASSERT_NE(form, nullptr);
        // Recht must be set before FormInit, because that is where the form applies its level.
        form->Recht = quint8(c.level);
        form->FormInit();
        ASSERT_NE(select(QStringLiteral("VonDebitor")), nullptr);
        form->BT_SystemVorgabeClick();
        EXPECT_EQ(shownKeys.contains(QStringLiteral("sSysDaten_367"), Qt::CaseInsensitive), c.changes);
        EXPECT_EQ(form->currentRow()->value, c.changes ? QString() : QStringLiteral("5"));
        form->PC_1->setCurrentWidget(form->TS_Text);
        const QString shown = form->ME_Text->toPlainText();
        form->ME_Text->setFocus();
        QTest::keyClicks(form->ME_Text, QStringLiteral("Xy"));
        EXPECT_EQ(form->ME_Text->toPlainText() != shown, c.changes);
        // A pending edit is cancelled so the next round and the final M1 check both start from the
        // stored text.
        if (form->TA_FA1->State() != dsBrowse)
            form->TA_FA1->Cancel();
        form.reset();
    }
    EXPECT_EQ(m1(), QStringLiteral("VonDebitor=5"));
}

TEST_F(SystemdatenForm, SavesOnTheBaseRecordsAndDefaultDataOfANewClient)
{
    // The company record as a new client gets it, and the shipped default data.
    reorg::BaseRecords base;
    base.clientNo = QStringLiteral("1");
    base.name1 = QStringLiteral("Demo GmbH");
    ASSERT_TRUE(reorg::writeBaseRecords(client.db(), base, {}));
    reorg::DefaultDataImport import(client.db(), {});
    import.neuanlage = true;
    import.importFile(QDir(metadaten::metaDatenFolder()).filePath(QStringLiteral("vorgabe_vamo.xml")), false);
    EXPECT_EQ(reorg::countNullKeyRows(client.db()), 0);

    openForm();
    ASSERT_NE(select(kImport), nullptr);
    form->CH_SystemBoolean->click();
    save();
    // sTable_1076 must not appear, and the save leaves exactly one FA1 record holding the changed
    // line.
    EXPECT_FALSE(shownKeys.contains(QStringLiteral("sTable_1076"), Qt::CaseInsensitive)) << shownKeys.join(u',').toStdString();
    EXPECT_EQ(m1(), QStringLiteral("KzImportGesperrteKTAnichtLöschen=JA"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART = 'FA1'")).toInt(), 1);
}

} // namespace
} // namespace vamo::systemdata
