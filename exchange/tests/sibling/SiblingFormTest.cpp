// The definition editor on a financial-accounting database: the rows of the database show under the file's
// content.
#include <QWidget>

#include "SiblingDb.h"
#include "exchange/ExchangeForms.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/Mapping.h"
#include "exchange/import/TDM_ImpExp.h"
#include "exchange/import/TKImportDefinition.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/FileDialogs.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;
using vamo::exchange::test::SiblingDb;
using vamo::exchange::test::SiblingKind;

namespace {

// SetUp points the global BasisDefs at the client database and writes a KO1 row bounding the year
// from 01.01.2024 to 31.12.2024. It also stubs command execution and captures every message text
// while answering mrOk, so no dialog blocks. TearDown clears the seams and globals, so later tests
// never reach this fixture's database after it is gone.
class SiblingReaderForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MAI"));
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', "
                                   "'01.01.2024', '31.12.2024')"));
        dm.LoadClientSettings();
        defs.OnExecuteCommand = [](const CommandRequest&, QString&) {};
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.text;
            return int(mrOk);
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

    // Members are built in declaration order. client must come first because dm and impExp take
    // its database, and each registration takes the data module declared just above it.
    vamo::test::ClientDb client;
    vamo::datamodule::TDM_Vamo dm{BasisDefs(), &client.db()};
    vamo::datamodule::DM_VamoRegistration registration{dm};
    TDM_ImpExp impExp{&client.db()};
    DM_ImpExpRegistration impExpRegistration{impExp};
    QStringList messages;
};

TEST_F(SiblingReaderForm, LoadingAFinancialDatabaseListsItsRows)
{
    SiblingDb sibling(SiblingKind::Morva, QStringLiteral("6.5"));
    // With ECHO empty, the procedure returns only the two fixture rows, which the row counts below
    // expect.
    sibling.exec(QStringLiteral("delete from ECHO"));
    // The fixture connection is closed, so the editor's own read can open the file.
    sibling.release();
    // The definition stores the Morva kind, with the sibling file as its import file.
    client.exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                               "AUSWAHL) values ('K', 1, 'Fibu', 'K_BUCH', ?, ?, '1')"),
                {kKindMorva, sibling.path()});
    impExp.OpenDefinitions(QStringLiteral("K"));
    std::unique_ptr<TKImportDefinition> editor(vamo::forms::TsForm::create<TKImportDefinition>(nullptr));
    editor->SetRecordKind(QStringLiteral("K"));
    editor->FormShow();
    editor->show();
    ASSERT_TRUE(editor->BT_Open->isEnabled());
    // Clicking Open reads the sibling database. An empty message list means no error message was
    // raised during the read.
    QTest::mouseClick(editor->BT_Open, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_EQ(impExp.TA_W1.RecordCount(), 2);
    const QAbstractItemModel* model = editor->GR_Werte->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 2);
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(0, c).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Miete Januar"))) << texts.join(u'|').toStdString();
    // There are 13 mapping rows, one per procedure result column: 12 columns plus PERIODE.
    EXPECT_EQ(mappingRows(impExp.TA_Zuord).size(), 13u);
    // The reader's connection is expected to be closed again once the rows are loaded.
    EXPECT_FALSE(impExp.FIB_Import.Connected());
}

} // namespace
