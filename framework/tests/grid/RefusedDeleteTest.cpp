// A delete that a trigger of the database refuses with an exception ("EXCEPTION name 'text'") shows the
// exception's own message, whole: not the engine's number, the exception's name or the trigger's place.
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/db/DatabaseError.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::grid;
using namespace vamo::test;

namespace {

// The trigger's message is long (beyond a line of the dialog) and has letters of the database's character set.
const QString kRefusal = QStringLiteral("Die Leistungsart 1 hat noch Mengen, Leistungsvorgaben oder Identbuchungen und "
                                        "kann nicht gelöscht werden; bitte zuerst die Mengen der Periode löschen "
                                        "(Größe über 120 Zeichen)");

class RefusedDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.db().ExecuteImmediate("create exception E_SPERRE 'Datensatz wird noch verwendet'");
        db_.db().ExecuteImmediate("create table LART (LEISTNR integer not null primary key, NAME1 varchar(20))");
        db_.db().ExecuteImmediate(
            "create trigger LART_BD for LART before delete as begin "
            "if (old.LEISTNR = 1) then exception E_SPERRE 'Die Leistungsart ' || old.LEISTNR || "
            "' hat noch Mengen, Leistungsvorgaben oder Identbuchungen und kann nicht gelöscht werden; bitte zuerst "
            "die Mengen der Periode löschen (Größe über 120 Zeichen)'; end");
        db_.db().ExecuteImmediate("insert into LART values (1, 'Stunden')");
        db_.db().ExecuteImmediate("insert into LART values (2, 'Kilometer')");
        table_.SetDatabase(&db_.db());
        table_.Tablename = "LART";
    }
    TempDatabase db_;
    TsTable table_;
};

TEST_F(RefusedDelete, TheEngineErrorCarriesTheExceptionsMessage)
{
    table_.Open();
    ASSERT_EQ(table_.FieldByName("LEISTNR").AsInteger(), 1);
    try {
        table_.Delete();
        FAIL() << "deleted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.text(), kRefusal);
        EXPECT_TRUE(e.hasGdsCode(335544517L)); // the codes stay for those who tell errors apart by them
    }
    // A key that is there already is worded for the operator; the engine's text stays with the error.
    try {
        db_.db().ExecuteImmediate("insert into LART values (2, 'doppelt')");
        FAIL() << "inserted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.text().startsWith("Ein Datensatz mit diesem Schlüssel (Tabelle LART)")) << e.text().toStdString();
        EXPECT_TRUE(e.engineText().contains("PRIMARY")) << e.engineText().toStdString();
    }
}

TEST_F(RefusedDelete, TheNavigationBarsDeleteShowsTheMessageWhole)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    TDataSource source;
    source.SetDataSet(&table_);
    vamo::forms::TsForm form;
    auto* bar = new TsNavBar(&form);
    bar->SetDataSource(&source);
    bar->SetOptions({nbFile, nbInsert});
    bar->Loaded();
    std::vector<MessageRequest> shown;
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrYes);
    });
    table_.Open();
    form.show();
    QApplication::processEvents();
    auto* button = bar->findChild<QToolButton*>("DELETE");
    ASSERT_NE(button, nullptr);
    button->click();
    setMessageSeam({});
    ASSERT_EQ(shown.size(), 2u); // the question, then the refusal
    EXPECT_EQ(shown[1].text, kRefusal);
    EXPECT_EQ(db_.db().SelectRow("select count(*) from LART").value(0).toInt(), 2);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

} // namespace
