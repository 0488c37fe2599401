// The import run form and the definition editor offscreen on a client database.
#include <QWidget>

#include "InterfaceRecord.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/import/TKDatenImport.h"
#include "exchange/import/TKImportDefinition.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

namespace {

class ImportForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("AKTPER"), QStringLiteral("3"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                                   "'01.01.2024', '31.12.2024')"));
        dm.LoadClientSettings();
        defs.OnExecuteCommand = [](const CommandRequest&, QString&) {};
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return int(mrYes);
        });
        vamo::exchange::registerExchangeForms();
    }
    void TearDown() override
    {
        vamo::forms::setFileDialogSeam({});
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = nullptr;
        BasisDefs().Database = nullptr;
    }
    void definition(const char* satzart, int nr, const char* name, const char* table, const char* kind,
                    const QString& file, const QString& mapping, const char* auswahl = "1")
    {
        client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, "
                                   "IMPORTDATEI, DEFINITION, AUSWAHL) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(satzart), nr, QString::fromUtf8(name), QString::fromLatin1(table),
                     QString::fromUtf8(kind), file, mapping, QString::fromLatin1(auswahl)});
    }
    QString postingFile()
    {
        const QString path = client.folder() + QStringLiteral("/BRQVAMO.STD");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(InterfaceRecord::posting().at(24, QStringLiteral("Miete")).at(170, QStringLiteral("100")).bytes());
        f.write(InterfaceRecord::posting().at(24, QStringLiteral("Strom")).at(170, QStringLiteral("100")).bytes());
        return path;
    }

    vamo::test::ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    TDM_ImpExp impExp{&client.db()};
    DM_ImpExpRegistration impExpRegistration{impExp};
    QStringList messages;
};

TEST_F(ImportForms, RunFormListsTheKindsDefinitionsAndRunsThemIntoProtocolAndHistory)
{
    // The same number under two record kinds.
    definition("K", 21, "Buchungen CSV", "K_BUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
    definition("I", 21, "Identbuchungen", "K_IDENTBUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Daten-Import"));
    form->FormShow();
    EXPECT_EQ(form->run().satzart, QStringLiteral("S"));
    EXPECT_TRUE(impExp.TA_ImpFiles.IsEmpty());
    EXPECT_FALSE(form->BT_Loesch->isEnabled());

    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    EXPECT_EQ(form->run().satzart, QStringLiteral("K"));
    ASSERT_EQ(impExp.TA_ImpFiles.RecordCount(), 1);
    EXPECT_TRUE(form->BT_Loesch->isEnabled());
    EXPECT_EQ(form->LA_Importnr->text(), QStringLiteral("Importnr.: 21"));

    // The check run: the posting importer is not built yet, so the definition says so and ends false.
    form->BT_StartClick(form->BT_Pruef);
    const QString protocol = form->RE_Prot1->toPlainText();
    EXPECT_TRUE(protocol.startsWith(QStringLiteral("Prüflauf\n"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Der Import der Buchungen ist in dieser Version noch nicht verfügbar.")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_TRUE(form->SB_DRUCKER->isEnabled());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from brqdef where satzart = 'KIM'")).toInt(), 0);

    form->CB_BuchenMitLoeschen->setChecked(false);
    form->BT_StartClick(form->BT_Start);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from brqdef where satzart = 'KIM' and ind1 = 'Datenimport'")).toInt(), 1);
    EXPECT_TRUE(client.value(QStringLiteral("select buchbed from k_import where satzart = 'K'")).isNull())
        << "a failed definition is not stamped";

    form->PC_2->setCurrentWidget(form->TS_Historie);
    EXPECT_FALSE(form->BT_Start->isEnabled());
    EXPECT_FALSE(form->BT_Pruef->isEnabled());
    EXPECT_TRUE(form->LA_Importnr->text().isEmpty());
}

TEST_F(ImportForms, NoDefinitionOfTheKindShowsTheMessage)
{
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    form->FormShow();
    form->BT_StartClick(form->BT_Start);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Es ist keine Import - Definition vorhanden!")});
    EXPECT_TRUE(form->RE_Prot1->toPlainText().isEmpty());
}

TEST_F(ImportForms, EditorReadsAPostingFileKeepsItsMappingAndEmptiesTargetsTheTableLacks)
{
    definition("K", 1, "Schnittstelle", "K_BUCH", "BRQVAMO.STD", QString(), QString());
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Import Definition"));
    EXPECT_EQ(editor->ED_Art->Text(), QStringLiteral("BRQVAMO.STD"));
    EXPECT_FALSE(editor->PAN_Eintellungen->isEnabled());

    const QString file = postingFile();
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest& r) {
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("Standard-Schnittstelle|BRQVAMO.STD|")));
        return file;
    });
    editor->ED_ImportdateiButtonClick();
    EXPECT_EQ(impExp.TA_W1.RecordCount(), 2) << "the rows show under the file's content";
    ASSERT_EQ(impExp.TA_Zuord.RecordCount(), 20);
    impExp.TA_Zuord.First();
    impExp.TA_Zuord.Edit();
    impExp.TA_Zuord.FieldByName(QStringLiteral("Ziel")).SetValue(QStringLiteral("Kst"));
    impExp.TA_Zuord.Post();
    impExp.TA_ImpFiles.CheckBrowseMode();
    editor.reset();

    // Reopened: the mapping is there.
    const QString stored = client.value(QStringLiteral("select definition from k_import where satzart = 'K'")).toString();
    const auto rows = parseMappingText(stored);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], (MappingRow{QStringLiteral("Kst"), 12, QStringLiteral("Kst"), {}}));
    EXPECT_EQ(client.value(QStringLiteral("select importdatei from k_import where satzart = 'K'")).toString(), file);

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
    definition("S", 1, "Kostenstellen", "KST", "CSV", QString(),
               mappingText({{QStringLiteral("nr"), 5, QStringLiteral("KSTNR"), {}},
                            {QStringLiteral("name"), 30, QStringLiteral("BEZEICH1"), {}}}));
    impExp.OpenDefinitions(QStringLiteral("S"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("S"));
    editor->FormShow();
    EXPECT_TRUE(editor->ED_Tabelle->Items().contains(QStringLiteral("KST")));
    EXPECT_FALSE(editor->ED_Tabelle->Items().contains(QStringLiteral("USERTABLE")));
    ASSERT_EQ(impExp.TA_Zuord.RecordCount(), 2);
    editor->ED_Tabelle->SetText(QStringLiteral("KTR"));
    editor->ED_TabelleExit();
    const auto rows = mappingRows(impExp.TA_Zuord);
    EXPECT_EQ(rows[0].ziel, QString());
    EXPECT_EQ(rows[1].ziel, QStringLiteral("BEZEICH1"));
    editor->ED_Tabelle->SetText(QStringLiteral("USERTABLE"));
    EXPECT_THROW(editor->ED_TabelleExit(), EVamo);
}

} // namespace
