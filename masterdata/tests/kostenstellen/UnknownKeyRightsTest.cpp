// A key typed into the key edit of a form whose menu line stands at a level: an operator of group TEST'G opens the
// cost centres (cost centre 3100 on the edit page) or the seasonal factors (key 1), types a key no record has and
// presses Enter. Where the level may insert, the record of that key is created as always; where it may not, the
// key is refused with a message, the edit shows the record's own key again and nothing is stored; at level 2 a
// change saved afterwards lands in the record whose key shows.
#include "GroupOperator.h"

#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/saison/TKSaisonfaktoren.h"
#include "tests/DatabaseDigest.h"

#include <QApplication>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreFormOfAGroup;

namespace {

struct KeyForm {
    const char* caption;   // the menu line
    const char* formClass;
    const char* table;
    const char* keyColumn;
    const char* recordKey; // the record shown
    const char* unknownKey;
    const char* keyEdit;
    const char* textEdit;  // a field a change at level 2 goes into
    const char* textColumn;
};

const KeyForm costCentres{"Kostenstellen", "TKKostenstellen", "KST",         "KSTNR",       "3100", "1600",
                          "ED_KSTNR",      "ED_BEZEICH2",     "BEZEICH2"};
const KeyForm seasons{"Saisonfaktoren", "TKSaisonfaktoren", "K_SAISON", "SAISONNR", "1", "9",
                      "ED_Saisonrnr",   "ED_Bezeich",       "BEZEICH"};

class UnknownKeyRights : public CostCentreFormOfAGroup {
protected:
    void SetUp() override
    {
        CostCentreFormOfAGroup::SetUp();
        // The number range of the seasonal keys, as the default data of a new client brings it.
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                                   "('TI', 'K_SAISON', '', '', 'Saisonfaktoren', 'SAISONNR', '1', '999999', '2', '1')"));
    }

    // The shipped menu with the level of one line set.
    static QString menuWithLevel(const KeyForm& k, int level)
    {
        QStringList lines = vamo::test::MenuWindow::shippedMenu();
        const QString line = QStringLiteral("\"%1\",\"%2||||\",,0,").arg(QLatin1String(k.caption), QLatin1String(k.formClass));
        for (QString& l : lines)
            if (l.contains(line))
                l.replace(QLatin1String(",,0,"), QStringLiteral(",,%1,").arg(level));
        return lines.join(QStringLiteral("\r\n"));
    }

    void logOn(AccountMenu& menu, const KeyForm& k, int level) { logOnWithMenu(menu, menuWithLevel(k, level)); }

    // The form's table and the record of the key shown on its edit page.
    static TsTable* showRecord(vamo::forms::TsForm& form, const KeyForm& k)
    {
        if (auto* f = qobject_cast<TKKostenstellen*>(&form)) {
            EXPECT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), QLatin1String(k.recordKey)));
            settle();
            QApplication::setActiveWindow(f);
            QTest::mouseDClick(f->GR_Auswahl->viewport(), Qt::LeftButton, {},
                               f->GR_Auswahl->visualRect(f->GR_Auswahl->currentIndex()).center());
            settle();
            EXPECT_TRUE(f->EditPageShown());
            return f->TA_Kst;
        }
        auto* f = qobject_cast<TKSaisonfaktoren*>(&form);
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        EXPECT_TRUE(f->TA_Saison->Locate(QStringLiteral("SAISONNR"), QLatin1String(k.recordKey)));
        settle();
        QApplication::setActiveWindow(f);
        return f->TA_Saison;
    }

    int rowsWithKey(const KeyForm& k, const char* key)
    {
        return client
            .value(QStringLiteral("select count(*) from %1 where %2 = ?").arg(QLatin1String(k.table), QLatin1String(k.keyColumn)),
                   {QLatin1String(key)})
            .toInt();
    }
    QString storedText(const KeyForm& k)
    {
        return client
            .value(QStringLiteral("select %1 from %2 where %3 = ?")
                       .arg(QLatin1String(k.textColumn), QLatin1String(k.table), QLatin1String(k.keyColumn)),
                   {QLatin1String(k.recordKey)})
            .toString();
    }
};

TEST_F(UnknownKeyRights, AnUnknownKeyIsRefusedWhereTheLevelCannotInsert)
{
    struct Case {
        const KeyForm* form;
        int level;
        bool creates; // the typed key becomes a new record
        bool saves;   // a change of the text field is stored (into the record whose key shows)
    };
    const Case cases[] = {
        {&costCentres, 1, true, false}, {&costCentres, 2, false, true}, {&costCentres, 3, false, false},
        {&seasons, 1, true, false},     {&seasons, 2, false, true},     {&seasons, 3, false, false},
    };
    for (const Case& c : cases) {
        const KeyForm& k = *c.form;
        SCOPED_TRACE(std::string(k.caption) + " level " + std::to_string(c.level));
        client.exec(QStringLiteral("delete from %1 where %2 = ?").arg(QLatin1String(k.table), QLatin1String(k.keyColumn)),
                    {QLatin1String(k.unknownKey)});
        const QString textBefore = storedText(k);
        AccountMenu menu;
        logOn(menu, k, c.level);
        ASSERT_FALSE(HasFatalFailure());
        QStringList digestBefore, digestAfterKey;
        QString keyShown, currentKey, keyShownAtSave;
        messages.clear();
        ASSERT_TRUE(menu.choose(QLatin1String(k.caption), QLatin1String(k.formClass), [&](vamo::forms::TsForm& form) {
            EXPECT_EQ(form.GetRecht(), c.level);
            TsTable* table = showRecord(form, k);
            ASSERT_NE(table, nullptr);
            auto* keyEdit = form.findChild<TsEdit*>(QLatin1String(k.keyEdit));
            auto* textEdit = form.findChild<TsEdit*>(QLatin1String(k.textEdit));
            ASSERT_NE(keyEdit, nullptr);
            ASSERT_NE(textEdit, nullptr);
            digestBefore = vamo::test::databaseDigest(client.db());
            keyEdit->setFocus();
            settle();
            keyEdit->selectAll();
            QTest::keyClicks(keyEdit, QLatin1String(k.unknownKey));
            QTest::keyClick(keyEdit, Qt::Key_Return);
            settle();
            keyShown = keyEdit->text().trimmed();
            currentKey = table->FieldByName(QLatin1String(k.keyColumn)).AsString().trimmed();
            digestAfterKey = vamo::test::databaseDigest(client.db());
            if (c.level >= 2) {
                QTest::mouseClick(textEdit, Qt::LeftButton);
                textEdit->setFocus();
                settle();
                QTest::keyClick(textEdit, Qt::Key_End);
                QTest::keyClicks(textEdit, QStringLiteral("X2"));
                keyShownAtSave = keyEdit->text().trimmed();
                for (vamo::grid::TsNavBar* bar : form.findChildren<vamo::grid::TsNavBar*>())
                    if (QWidget* save = bar->Button(QStringLiteral("SAVE")); save && save->isVisible())
                        QTest::mouseClick(save, Qt::LeftButton);
                settle();
            }
            // Whatever is left unsaved goes with the form.
            if (table->State() == dsEdit || table->State() == dsInsert)
                table->Cancel();
        }));
        ASSERT_TRUE(menu.opened);
        if (c.creates) {
            EXPECT_EQ(rowsWithKey(k, k.unknownKey), 1);
            EXPECT_EQ(keyShown, QLatin1String(k.unknownKey));
            continue;
        }
        // Refused: told, the record's own key back in the edit, and nothing stored.
        EXPECT_EQ(rowsWithKey(k, k.unknownKey), 0);
        EXPECT_EQ(currentKey, QLatin1String(k.recordKey));
        EXPECT_EQ(keyShown, QLatin1String(k.recordKey));
        EXPECT_EQ(digestAfterKey, digestBefore);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().key, QStringLiteral("SDBCTRL_1660"));
        EXPECT_TRUE(messages.front().text.contains(QLatin1String(k.unknownKey))) << messages.front().text.toStdString();
        if (c.saves) {
            EXPECT_EQ(keyShownAtSave, QLatin1String(k.recordKey));
            EXPECT_EQ(storedText(k), textBefore + QStringLiteral("X2"));
        } else {
            EXPECT_EQ(storedText(k), textBefore);
        }
    }
}

// The key typed at a level that cannot insert, left with the mouse instead of Enter: the edit shows the record's own
// key again, so a change saved afterwards is never taken for the typed key's record.
TEST_F(UnknownKeyRights, AKeyLeftUnconfirmedShowsTheRecordsOwnKeyAgain)
{
    for (const KeyForm* k : {&costCentres, &seasons}) {
        for (int level : {2, 3}) {
            SCOPED_TRACE(std::string(k->caption) + " level " + std::to_string(level));
            AccountMenu menu;
            logOn(menu, *k, level);
            ASSERT_FALSE(HasFatalFailure());
            QString keyShown;
            QStringList digestBefore, digestAfter;
            ASSERT_TRUE(menu.choose(QLatin1String(k->caption), QLatin1String(k->formClass), [&](vamo::forms::TsForm& form) {
                TsTable* table = showRecord(form, *k);
                ASSERT_NE(table, nullptr);
                auto* keyEdit = form.findChild<TsEdit*>(QLatin1String(k->keyEdit));
                auto* textEdit = form.findChild<TsEdit*>(QLatin1String(k->textEdit));
                ASSERT_NE(keyEdit, nullptr);
                ASSERT_NE(textEdit, nullptr);
                digestBefore = vamo::test::databaseDigest(client.db());
                keyEdit->setFocus();
                settle();
                keyEdit->selectAll();
                QTest::keyClicks(keyEdit, QLatin1String(k->unknownKey));
                QTest::mouseClick(textEdit, Qt::LeftButton);
                textEdit->setFocus();
                settle();
                keyShown = keyEdit->text().trimmed();
                digestAfter = vamo::test::databaseDigest(client.db());
            }));
            EXPECT_EQ(keyShown, QLatin1String(k->recordKey));
            EXPECT_EQ(digestAfter, digestBefore);
        }
    }
}

} // namespace
