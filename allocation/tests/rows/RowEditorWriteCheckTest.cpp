// The assignment row editor stores a new row only where its level allows an insert (up to 1) and a changed one only
// where it allows a change (up to 2), and nothing once the program lost its logon row (its operator deleted, or the
// row taken over from another computer): the bar's SAVE is clicked, every table stays as it was.
#include "../TreeClient.h"
#include "postings/tests/closing/GroupOperator.h"
#include "RowEditorDriver.h"

#include "allocation/rows/TFILVBearbeitung.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsNavBar.h"
#include "tests/DatabaseDigest.h"
#include "tests/ModalDriver.h"

#include <QTest>
#include <functional>

namespace vamo::allocation::test {

namespace {

std::string storedData(TsDatabase& db)
{
    QStringList d = vamo::test::databaseDigest(db);
    d.removeIf([](const QString& line) { return line.startsWith(QLatin1String("LOCKING")); });
    return d.join(u'\n').toStdString();
}

void setField(TFILVBearbeitung& e, const char* name, const QString& value)
{
    if (e.TA_Verrtab->State() == dsBrowse)
        e.TA_Verrtab->Edit();
    e.TA_Verrtab->FieldByName(QLatin1String(name)).SetAsString(value);
}

} // namespace

class RowEditorWriteCheck : public TreeClient {
protected:
    // The editor opened from a form at the level: a new row of calculation 2, or row 6 changed; SAVE clicked.
    void saveFrom(int level, bool insert)
    {
        forms::TsForm opener;
        opener.Recht = quint8(level);
        const auto caller = storedAssignmentRow(client, 1, 6);
        const QString start = insert ? QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=2")
                                     : QStringLiteral("StartArt=Update\r\nKzVerrech=Z");
        answers = {int(mrNo), int(mrNo)}; // closing the row left in edit drops it
        vamo::test::driveModal<TFILVBearbeitung>(
            [&] { ShowAllocationRowEditor(start, insert ? nullptr : caller.get(), &opener); },
            [](TFILVBearbeitung& e) { return e.TA_Verrtab->Active() && !e.TA_Verrtab->IsEmpty(); },
            [&](TFILVBearbeitung& e) {
                EXPECT_EQ(e.GetRecht(), level);
                if (insert) {
                    setField(e, "verrechnr", QStringLiteral("4"));
                    setField(e, "koartnr", QStringLiteral("4100"));
                }
                setField(e, "ktnr", QStringLiteral("K200"));
                QTest::mouseClick(e.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
            });
    }
};

TEST_F(RowEditorWriteCheck, ALevelThatMayNotDoTheWriteStoresNothing)
{
    struct Case {
        bool insert;
        int level;
        bool stored;
    };
    const Case cases[] = {{true, 1, true}, {true, 2, false}, {true, 3, false}, {false, 2, true}, {false, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.insert ? "insert" : "change") << " at level " << c.level);
        const std::string before = storedData(client.db());
        const QStringList rows = verrtab();
        saveFrom(c.level, c.insert);
        if (c.stored)
            EXPECT_NE(verrtab(), rows);
        else
            EXPECT_EQ(storedData(client.db()), before);
        // Back to the tree client's rows for the next case.
        client.exec(QStringLiteral("delete from K_VERRTAB where VERRTABNR > 7"));
        client.exec(QStringLiteral("update K_VERRTAB set KTNR = 'K100' where VERRTABNR = 6"));
    }
}

TEST_F(RowEditorWriteCheck, AProgramThatLostItsLogonRowStoresNothing)
{
    struct Lost {
        const char* name;
        void (vamo::test::GroupOperator::*meanwhile)();
        const char* told;
    };
    const Lost ways[] = {{"operator deleted", &vamo::test::GroupOperator::deleteOperator, "STABLE_2781"},
                         {"taken over", &vamo::test::GroupOperator::takeOverFromAnotherComputer, "STABLE_2782"}};
    for (bool insert : {true, false})
        for (const Lost& w : ways) {
            SCOPED_TRACE(testing::Message() << (insert ? "insert" : "change") << ", " << w.name);
            shown.clear();
            vamo::test::GroupOperator op(client);
            ASSERT_TRUE(op.takeLogonRow());
            (op.*w.meanwhile)();
            const std::string before = storedData(client.db());
            saveFrom(0, insert);
            EXPECT_EQ(storedData(client.db()), before);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(shown.front().startsWith(QLatin1String(w.told) + QLatin1Char(':'))) << shown.join(u'\n').toStdString();
        }
}

} // namespace vamo::allocation::test
