// The number ranges form on a client database of the shipped structure.
#include "admin/numberranges/FieldGrid.h"
#include "admin/numberranges/TNummernkreise.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace vamo::numberranges {
namespace {

class NummernkreiseForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ExePath is pointed at the temporary root below, so the shipped .meta files are copied
        // into its MetaDaten folder first.
        const QDir meta(metadaten::metaDatenFolder());
        QDir().mkpath(root.file(QStringLiteral("MetaDaten")));
        for (const QString& name : meta.entryList({QStringLiteral("*.meta")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(meta.filePath(name), root.file(QStringLiteral("MetaDaten/") + name)));
        TBasisDefs& defs = BasisDefs();
        // BasisDefs is global; its settings are kept here and restored in TearDown for the next
        // test.
        saved_ = defs.settings();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ExePath"), root.path() + u'/');
        defs.SetValue(QStringLiteral("MandPfad"), QStringLiteral("Mandanten/M1/"));
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        // Every message is recorded by key and answered from the answers queue, with Yes once the
        // queue is empty.
        setMessageSeam([this](const MessageRequest& r) {
            shownKeys.append(r.key);
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
        // KST carries F2 KSTNR; the FA1 row holds the company bounds as two CRLF lines, VonDebitor
        // 10000 and BisDebitor 69999, which the customer-range test runs into.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) "
                                   "values ('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '9999', '5', '1')"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, W1, W2, W3, W4) "
                                   "values ('TI', 'BELEG', 'V', 'RE', 'Rechnung', '1', '9999', '100', '1')"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, M1) values ('FA1', '', '', '', "
                                   "'VonDebitor=10000' || ascii_char(13) || ascii_char(10) || 'BisDebitor=69999')"));
    }

    void TearDown() override
    {
        // The form goes first, while the database and message handler it may use are still in
        // place.
        form.reset();
        setMessageSeam({});
        TBasisDefs& defs = BasisDefs();
        defs.Database = nullptr;
        // Each setting is cleared before the saved ones are written back, so keys added during the
        // test do not survive it.
        for (const QString& line : defs.settings())
            defs.SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : std::as_const(saved_))
            defs.SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    }

    void openForm()
    {
        registerNummernkreiseForm();
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TNummernkreise"));
        ASSERT_TRUE(factory);
        // The form is created through the factory registered under its class name; FormInit must
        // run before the tree and details are used.
        form.reset(qobject_cast<TNummernkreise*>(factory(nullptr, {})));
        ASSERT_NE(form, nullptr);
        form->FormInit();
    }

    QString value(const QString& sql) { return client.value(sql).toString(); }

    test::TempDir root;
    test::ClientDb client;
    std::unique_ptr<TNummernkreise> form;
    QStringList shownKeys;
    // Answers for the message handler, used one per message in order.
    QList<int> answers;

private:
    QStringList saved_;
};

TEST_F(NummernkreiseForm, TheTreeGroupsMasterDataAndDocumentsAndTheGroupNodeDisablesTheDetails)
{
    openForm();
    // KST sits under the group node "Stammdaten", while the document range stands at the top level
    // under its description.
    ASSERT_EQ(form->TV_NumK->topLevelItemCount(), 2);
    EXPECT_EQ(form->TV_NumK->topLevelItem(0)->text(0), QStringLiteral("Stammdaten"));
    EXPECT_EQ(form->TV_NumK->topLevelItem(0)->child(0)->text(0), QStringLiteral("Kostenstellen"));
    EXPECT_EQ(form->TV_NumK->topLevelItem(1)->text(0), QStringLiteral("Rechnung"));
    form->TV_NumK->setCurrentItem(form->TV_NumK->topLevelItem(0));
    // Selecting the group node gives no current range and disables the details.
    EXPECT_EQ(form->currentRange(), nullptr);
    EXPECT_FALSE(form->PN_Grund->isEnabled());
    EXPECT_FALSE(form->TS_Zusatzfelder->isEnabled());
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    EXPECT_TRUE(form->PN_Grund->isEnabled());
    EXPECT_EQ(form->ED_AktNr->Text(), QStringLiteral("5"));
    // The e-mail tab is hidden for a master-data range and shown for the document range
    // BELEG/V/RE.
    EXPECT_EQ(form->NO_1->isTabVisible(form->NO_1->indexOf(form->TS_Email)), false);
    ASSERT_TRUE(form->selectRange(QStringLiteral("BELEG"), QStringLiteral("V"), QStringLiteral("RE")));
    EXPECT_EQ(form->NO_1->isTabVisible(form->NO_1->indexOf(form->TS_Email)), true);
}

TEST_F(NummernkreiseForm, AnAdditionalFieldSavedWithYesReachesTheTableWithItsDomain)
{
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    FieldGrid* grid = form->GR_Zusatzfelder;
    grid->editCell(0, FieldGrid::Bezeichnung, QStringLiteral("Lieferdatum"));
    grid->editCell(0, FieldGrid::Feldname, QStringLiteral("LIEFDAT"));
    grid->editCell(0, FieldGrid::Typ, QStringLiteral("BRQ_DATE"));
    // Width 12 for BRQ_DATE is stored as 10, as the expected M1 shows.
    grid->editCell(0, FieldGrid::Breite, QStringLiteral("12"));
    grid->editCell(0, FieldGrid::Eingabe, QStringLiteral("EDIT"));
    EXPECT_TRUE(form->changed());
    // The question sNummernkreise_387 is answered Yes by the empty queue, so the field reaches the
    // table.
    ASSERT_TRUE(form->SaveAll());
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sNummernkreise_387"), Qt::CaseInsensitive)) << shownKeys.join(u' ').toStdString();
    EXPECT_EQ(value(QStringLiteral("select M1 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")),
              QStringLiteral("LIEFDAT=\"Lieferdatum\",BRQ_DATE,10,,EDIT,"));
    EXPECT_EQ(value(QStringLiteral("select RDB$FIELD_SOURCE from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'KST' "
                                   "and RDB$FIELD_NAME = 'LIEFDAT'")).trimmed(),
              QStringLiteral("BRQ_DATE"));
    // After the save the form no longer counts as changed, so closing would ask nothing.
    EXPECT_FALSE(form->changed());
}

TEST_F(NummernkreiseForm, ATypeBeforeTheNameAndADuplicateNameAreRefused)
{
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    FieldGrid* grid = form->GR_Zusatzfelder;
    // A type chosen before the field name is refused with sNummernkreise_363 and the cell stays
    // empty.
    grid->editCell(0, FieldGrid::Typ, QStringLiteral("BRQ_LONG"));
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sNummernkreise_363"), Qt::CaseInsensitive));
    EXPECT_TRUE(grid->fieldAt(0).typ.isEmpty());
    grid->editCell(0, FieldGrid::Feldname, QStringLiteral("MENGE"));
    grid->editCell(0, FieldGrid::Typ, QStringLiteral("BRQ_LONG"));
    grid->editCell(1, FieldGrid::Feldname, QStringLiteral("menge"));
    grid->editCell(1, FieldGrid::Typ, QStringLiteral("BRQ_LONG"));
    // MENGE and menge clash regardless of case; the save is refused with sNummernkreise_405 and M1
    // stays empty.
    EXPECT_FALSE(form->SaveAll());
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sNummernkreise_405"), Qt::CaseInsensitive));
    EXPECT_EQ(value(QStringLiteral("select M1 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")), QString());
}

TEST_F(NummernkreiseForm, ACustomerRangeOutsideTheCompanyBoundsIsNotSaved)
{
    // The KUNDEN range is backed by a real KUNDEN table here.
    client.db().ExecuteImmediate(QStringLiteral("create table KUNDEN (KDNR integer)"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, W1, W2, W3, W4) "
                               "values ('TI', 'KUNDEN', '', '', 'Kunden', '10000', '69999', '10000', '1')"));
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KUNDEN")));
    // 99999 is above BisDebitor 69999 from the FA1 row, so the save is refused and W2 keeps 69999.
    form->ED_BisNr->setText(QStringLiteral("99999"));
    EXPECT_FALSE(form->SaveAll());
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sNummernkereise_246"), Qt::CaseInsensitive));
    EXPECT_EQ(value(QStringLiteral("select W2 from BRQDEF where SATZART = 'TI' and IND1 = 'KUNDEN'")), QStringLiteral("69999"));
    // 50000 lies within the bounds; the same form then saves.
    form->ED_BisNr->setText(QStringLiteral("50000"));
    EXPECT_TRUE(form->SaveAll());
    EXPECT_EQ(value(QStringLiteral("select W2 from BRQDEF where SATZART = 'TI' and IND1 = 'KUNDEN'")), QStringLiteral("50000"));
}

TEST_F(NummernkreiseForm, ANumberDrawnWhileTheFormIsOpenSurvivesTheSave)
{
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    form->ED_Beschreibung->setText(QStringLiteral("Kostenstellen neu"));
    // The tree item shows the new description as soon as the edit changes, before any save.
    EXPECT_EQ(form->TV_NumK->currentItem()->text(0), QStringLiteral("Kostenstellen neu"));
    // The number is drawn by another connection while the form holds 5; the save keeps the 6.
    client.connect()->SelectRow(QStringLiteral("update BRQDEF set W3 = '6' where SATZART = 'TI' and IND1 = 'KST'"));
    ASSERT_TRUE(form->SaveAll());
    EXPECT_EQ(value(QStringLiteral("select F1 || '/' || W3 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")),
              QStringLiteral("Kostenstellen neu/6"));
}

// The cost-centre range of a new client reaches to twelve digits: the edits show the stored bounds whole, and a
// save keeps them.
TEST_F(NummernkreiseForm, TwelveDigitBoundsAreShownWholeAndKept)
{
    client.exec(QStringLiteral("update BRQDEF set W1 = '100000000000', W2 = '999999999999' where SATZART = 'TI' and IND1 = 'KST'"));
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    // Twelve-digit bounds are shown in full in the edits, and the save writes them back unchanged.
    EXPECT_EQ(form->ED_VonNr->Text(), QStringLiteral("100000000000"));
    EXPECT_EQ(form->ED_BisNr->Text(), QStringLiteral("999999999999"));
    form->ED_Beschreibung->setText(QStringLiteral("Kostenstellen neu"));
    ASSERT_TRUE(form->SaveAll());
    EXPECT_EQ(value(QStringLiteral("select W1 || '-' || W2 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")),
              QStringLiteral("100000000000-999999999999"));
}

TEST_F(NummernkreiseForm, RemovingADocumentRangeDeletesItsTemplateAndAttachmentsAreStoredByName)
{
    client.db().ExecuteImmediate(QStringLiteral("create table BELEG (BELEGNR integer)"));
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("BELEG"), QStringLiteral("V"), QStringLiteral("RE")));
    const QString doc = root.path() + QStringLiteral("/Mandanten/M1/Dokument/AGB.pdf");
    // Replaces the file dialog; the first file lies in Mandanten/M1/Dokument under ExePath, the
    // second lies elsewhere.
    form->ChooseAttachments = [&doc](QWidget*) { return QStringList{doc, QStringLiteral("/tmp/Preise.pdf")}; };
    form->ED_AnhangButtonClick();
    // The memo lists the attachments one per line, the first by name only.
    EXPECT_EQ(form->ME_emlAnhang->toPlainText(), QStringLiteral("AGB.pdf\n/tmp/Preise.pdf"));
    ASSERT_TRUE(form->SaveAll());
    // The stored entries are separated by two U+00FF characters, and MELDUNG=0 is written too.
    EXPECT_EQ(value(QStringLiteral("select M1 from BRQDEF where SATZART = 'EML'")),
              QStringLiteral("ANHANG=AGB.pdf") + QChar(0xFF) + QChar(0xFF) + QStringLiteral("/tmp/Preise.pdf\r\nMELDUNG=0"));
    ASSERT_TRUE(form->selectRange(QStringLiteral("BELEG"), QStringLiteral("V"), QStringLiteral("RE")));
    // Deleting the range and saving removes both its TI row and its EML template row.
    form->DeleteRange();
    ASSERT_TRUE(form->SaveAll());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from BRQDEF where SATZART in ('TI', 'EML') and IND1 = 'BELEG'")).toInt(), 0);
}

// The texts of the form (the range's memos, the mail template's addresses and text) take typing only where the
// level stores a change: at 3 - Nur Lesen none of them changes, at 2 - Ändern each does.
TEST_F(NummernkreiseForm, TheTextsTakeTypingOnlyWhereTheLevelStoresAChange)
{
    for (const auto& [level, changes] : {std::pair{3, false}, std::pair{2, true}}) {
        SCOPED_TRACE(level);
        registerNummernkreiseForm();
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TNummernkreise"));
        ASSERT_TRUE(factory);
        form.reset(qobject_cast<TNummernkreise*>(factory(nullptr, {})));
        ASSERT_NE(form, nullptr);
        // The access level is set before FormInit so the form is built for that level.
        form->Recht = quint8(level);
        form->FormInit();
        ASSERT_TRUE(form->selectRange(QStringLiteral("BELEG"), QStringLiteral("V"), QStringLiteral("RE")));
        int typed = 0;
        for (QPlainTextEdit* memo : form->findChildren<QPlainTextEdit*>()) {
            // Memos without an object name or disabled are skipped; at least four named, enabled
            // ones must be found.
            if (memo->objectName().isEmpty() || !memo->isEnabled())
                continue;
            SCOPED_TRACE(memo->objectName().toStdString());
            const QString before = memo->toPlainText();
            QTest::keyClicks(memo, QStringLiteral("Xy"));
            EXPECT_EQ(memo->toPlainText() != before, changes);
            ++typed;
        }
        EXPECT_GE(typed, 4);
        // A No is queued before the form is dropped, so a question about the typed changes, if
        // asked, does not store them.
        answers = {int(mrNo)};
        form.reset();
    }
}

TEST_F(NummernkreiseForm, ClosingAsksAboutChangesAndCancelKeepsTheFormOpen)
{
    openForm();
    // An unchanged form closes without asking sNummernkreise_99.
    EXPECT_TRUE(form->FormCloseQuery()) << "nothing changed, nothing asked";
    EXPECT_FALSE(shownKeys.contains(QStringLiteral("sNummernkreise_99"), Qt::CaseInsensitive));
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    form->ED_Beschreibung->setText(QStringLiteral("geändert"));
    answers = {int(mrCancel)};
    // With a change pending, Cancel keeps the form open and stores nothing.
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_TRUE(shownKeys.contains(QStringLiteral("sNummernkreise_99"), Qt::CaseInsensitive));
    answers = {int(mrNo)};
    // No lets the form close without storing: F1 is still "Kostenstellen". The change stays
    // pending, so the next call asks again.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")), QStringLiteral("Kostenstellen"));
    answers = {int(mrYes)};
    // Yes stores the pending change before closing.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(value(QStringLiteral("select F1 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")), QStringLiteral("geändert"));
}

// The current number and the step are numbers: letters typed into either are refused at the key, digits are taken,
// and the save stores the digits.
TEST_F(NummernkreiseForm, LettersAreRefusedInTheCurrentNumberAsInTheStep)
{
    openForm();
    ASSERT_TRUE(form->selectRange(QStringLiteral("KST")));
    // The form is shown and activated so that the key clicks reach the focused edit.
    form->show();
    QApplication::setActiveWindow(form.get());
    struct Case {
        TsEdit* edit;
        const char* column;
        const char* letters;
        const char* digits;
    };
    for (const Case& c : {Case{form->ED_AktNr, "W3", "ab", "7"}, Case{form->ED_Step, "W4", "x", "2"}}) {
        SCOPED_TRACE(c.column);
        QTest::mouseClick(c.edit, Qt::LeftButton);
        c.edit->setFocus();
        // End and three Backspaces empty the edit; KST holds the current number 5 and the step 1.
        QTest::keyClick(c.edit, Qt::Key_End);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(c.edit, Qt::Key_Backspace);
        QTest::keyClicks(c.edit, QLatin1String(c.letters));
        // The letters are refused at the key and the edit stays empty; digits typed after them are
        // taken.
        EXPECT_EQ(c.edit->Text().trimmed(), QString());
        QTest::keyClicks(c.edit, QLatin1String(c.digits));
        EXPECT_EQ(c.edit->Text().trimmed(), QLatin1String(c.digits));
    }
    ASSERT_TRUE(form->SaveAll());
    // The save stores the typed digits: current number 7 in W3, step 2 in W4.
    EXPECT_EQ(value(QStringLiteral("select W3 || '/' || W4 from BRQDEF where SATZART = 'TI' and IND1 = 'KST'")),
              QStringLiteral("7/2"));
}

} // namespace
} // namespace vamo::numberranges
