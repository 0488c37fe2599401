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
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/copy/TStammKopieren.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

namespace {

// The grid column with the title, -1 when there is none.
int columnTitled(const QAbstractItemModel& model, const QString& title)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
            return c;
    return -1;
}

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

    // The check run: a CSV definition on a file that is no CSV file reads no records and ends false.
    form->BT_StartClick(form->BT_Pruef);
    const QString protocol = form->RE_Prot1->toPlainText();
    EXPECT_TRUE(protocol.startsWith(QStringLiteral("Prüflauf\n"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("\"%1\" enthält keine Datensätze!").arg(postingFile())))
        << protocol.toStdString();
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

// The operator's path: the posting page, "Buchen" on a CSV definition, then "Löschen" of what it brought in.
TEST_F(ImportForms, StartButtonBooksACsvDefinitionAndDeleteButtonRemovesIt)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (100, 'Hundert')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711, 'Material')"));
    const QString csv = client.folder() + QStringLiteral("/extern.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    form->show();
    form->FormShow();
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    QTest::mouseClick(form->BT_Start, Qt::LeftButton);
    QStringList lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Erfolgreich Beendet.")) << lines.join(u'\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH where HERKUNFT = 'E' and IMPORTNR = 5 and "
                                          "KTNR = 'K100' and BUTEXT = 'Extern'")).toInt(), 1);
    QTest::mouseClick(form->BT_Loesch, Qt::LeftButton);
    lines = form->RE_Prot1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("- Gelöscht Buchungen: 1"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Erfolgreich Beendet."));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_BUCH")).toInt(), 0);
}

TEST_F(ImportForms, LastRunCellShowsTheDateWithItsOperator)
{
    definition("K", 4, "Gelaufen", "K_BUCH", "CSV", QString(), QString());
    client.exec(QStringLiteral("update K_IMPORT set BUCHDATUM = '04.03.2025', BUCHBED = 'MAI' where IMPORTNR = 4"));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    form->FormShow();
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    QAbstractItemModel* model = form->GR_KBUCH->model();
    const int column = columnTitled(*model, QStringLiteral("letzte Buchung"));
    ASSERT_GE(column, 0);
    ASSERT_GE(model->rowCount(), 1);
    const auto cell = [&] { return model->data(model->index(0, column), Qt::DisplayRole).toString(); };
    EXPECT_TRUE(cell().startsWith(QStringLiteral("04.03.2025"))) << cell().toStdString();
    EXPECT_TRUE(cell().endsWith(QStringLiteral("(MAI)"))) << cell().toStdString();

    // The zero date of a definition never run shows nothing.
    client.exec(QStringLiteral("update K_IMPORT set BUCHDATUM = '30.12.1899' where IMPORTNR = 4"));
    impExp.TA_ImpFiles.Refresh();
    EXPECT_EQ(cell(), QString());
}

// Opened as the operator opens it, the four period combos stand on the current period, and a start of the posting
// page runs that period.
TEST_F(ImportForms, PeriodCombosStandOnTheCurrentPeriod)
{
    client.exec(QStringLiteral("insert into K_BASIS (LFDNR, ABGERECHBIS, AKTPER) values (1, '31.03.2024', 5)"));
    dm.LoadClientSettings();
    definition("K", 1, "Leer", "K_BUCH", "CSV", postingFile(), QStringLiteral("<FIELDDEF/>"));
    std::unique_ptr<TKDatenImport> form(
        static_cast<TKDatenImport*>(vamo::forms::CreateFormByName(QStringLiteral("TKDatenImport"), QString())));
    ASSERT_NE(form, nullptr);
    form->show();
    QCoreApplication::processEvents();
    for (TsEdit* combo : {form->ED_KBuchVonPer, form->ED_KBuchBisPer, form->ED_KIdentVonPer, form->ED_KIdentBisPer}) {
        ASSERT_FALSE(combo->Items().isEmpty());
        EXPECT_TRUE(combo->Items().first().startsWith(QStringLiteral("4 ("))) << combo->Items().first().toStdString();
        EXPECT_EQ(combo->ItemIndex(), 1) << combo->objectName().toStdString();
        EXPECT_TRUE(combo->Text().startsWith(QStringLiteral("5 ("))) << combo->Text().toStdString();
    }
    form->PC_2->setCurrentWidget(form->TS_Dialogbuchungen);
    QTest::mouseClick(form->BT_Pruef, Qt::LeftButton);
    const QString protocol = form->RE_Prot1->toPlainText();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeitraum: 05 (05.2024) - 05 (05.2024)"))) << protocol.toStdString();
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
    // A row without a type shows that of its target column; nothing is stored.
    QAbstractItemModel* model = editor->GR_Felder->model();
    const int typ = columnTitled(*model, QStringLiteral("typ"));
    ASSERT_GE(typ, 0);
    EXPECT_EQ(model->data(model->index(0, typ), Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model->data(model->index(1, typ), Qt::DisplayRole).toString(), QStringLiteral("VARCHAR"));
    EXPECT_EQ(mappingRows(impExp.TA_Zuord)[1].typ, QString());
    editor->ED_Tabelle->SetText(QStringLiteral("USERTABLE"));
    EXPECT_THROW(editor->ED_TabelleExit(), EVamo);
}

TEST_F(ImportForms, CopyTakesTheNextNumberOfItsKindWithMappingAndSettings)
{
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3, W4) values "
                               "('TI', 'K_IMPORT', 'K', '', 'IMPORTNR', '1', '9999', '1', '1')"));
    const QString mapping = mappingText({{QStringLiteral("nr"), 5, QStringLiteral("KTNR"), {}}});
    definition("K", 1, "Buchungen", "K_BUCH", "CSV", QStringLiteral("/daten/buchungen.csv"), mapping);
    client.exec(QStringLiteral("update K_IMPORT set EINSTELLBEZ = 'Auswahl A', EINSTELLUNGEN = 'Selektion=a', "
                               "AENDBED = 'ALT' where SATZART = 'K'"));
    definition("K", 2, "Zweite", "K_BUCH", "CSV", QString(), QString());
    definition("I", 3, "Mengen", "K_IDENTBUCH", "CSV", QString(), QString()); // 3 is free among the postings
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    ASSERT_TRUE(impExp.TA_ImpFiles.Locate(QStringLiteral("IMPORTNR"), 1));

    // The copy dialog as the command handler opens it, confirmed with an empty number.
    vamo::masterdata::registerMasterCopyForm();
    QString start;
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
    EXPECT_EQ(values, (QStringList{QStringLiteral("Buchungen"), QStringLiteral("K_BUCH"), QStringLiteral("CSV"),
                                   QStringLiteral("/daten/buchungen.csv"), mapping, QStringLiteral("Auswahl A"),
                                   QStringLiteral("Selektion=a"), QStringLiteral("MAI")}));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_IMPORT where IMPORTNR is null")).toInt(), 0);
    EXPECT_EQ(impExp.TA_ImpFiles.FieldByName(QStringLiteral("IMPORTNR")).AsInteger(), 3) << "the copy is located";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
