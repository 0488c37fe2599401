// The receivers of a distribution as the operator types them in "Verteilungen" from the menu: the account stored
// as checked, a second window on the same definition (as a cost centre's row editor opens it) whose save makes
// the first window's lock lost, and a second operator at another computer (a connection and logon of its own)
// working on the same definition.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFVerteilung.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"

#include <QDateTime>

namespace vamo::allocation::test {

namespace {

class DistributionRows : public DefinitionsMenu {
protected:
    void SetUp() override
    {
        DefinitionsMenu::SetUp();
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 1, 'K100', 10, 0)"),
                    {verteilnr()});
    }
    int verteilnr() { return count(QStringLiteral("select verteilnr from k_verrech where kzverrech = 'V' and verrechnr = 1")); }
    // "posnr|ktnr" of the stored rows of distribution 1.
    QString storedRows()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral("select posnr, ktnr from k_verteil where verteilnr = ? order by posnr"),
                                                 {verteilnr()}))
            out << r[0].toString() + QLatin1Char('|') + r[1].toString().trimmed();
        return out.join(u',');
    }
    static QString shownRows(TFVerteilung& f)
    {
        QStringList out;
        TMemTable& t = *f.TA_Verteil;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("ktnr")).AsString().trimmed();
        return out.join(u',');
    }
    static void save(TFVerteilung& f)
    {
        QApplication::setActiveWindow(&f);
        QTest::keyClick(f.GR_Festwerte, Qt::Key_S, Qt::ControlModifier);
        settle();
    }
    // "ktnr|plan|aendbed" of the stored rows of distribution 1 in their order.
    QString storedValues()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral("select ktnr, planwert, aendbed from k_verteil "
                                                                "where verteilnr = ? order by posnr"),
                                                 {verteilnr()}))
            out << r[0].toString().trimmed() + QLatin1Char('|') + QString::number(r[1].toDouble()) + QLatin1Char('|') +
                       r[2].toString().trimmed();
        return out.join(u',');
    }
    // Operator B at another computer: "Verteilungen" on a connection and with a logon of its own, on definition 1.
    std::unique_ptr<TFVerteilung> openAsB(TsDatabase& desk)
    {
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QStringLiteral("TFVerteilung"), {}));
        auto* f = qobject_cast<TFVerteilung*>(form.get());
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        form.release();
        f->TA_Verrech->SetDatabase(&desk);
        f->TA_Verrech->SetLockIdentity(table::LockIdentity{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"),
                                                           QStringLiteral("PC2"), QDateTime(QDate(2025, 1, 2), QTime(9, 0))});
        f->StartValue = QStringLiteral("verrechnr=1");
        f->show();
        settle();
        return std::unique_ptr<TFVerteilung>(f);
    }
    // Types the value into the plan column of the row (1..n) of the window's fixed-value grid, as the operator does.
    static void typePlan(TFVerteilung& f, int row, const QString& value)
    {
        QApplication::setActiveWindow(&f);
        grid::TsGrid& g = *f.GR_Festwerte;
        g.setFocus();
        f.TA_Verteil->SetRecNo(row);
        settle();
        toColumn(g, "planwert");
        typeInto(g, value);
    }
    static double shownPlan(TFVerteilung& f, int row)
    {
        f.TA_Verteil->SetRecNo(row);
        return f.TA_Verteil->FieldByName(QStringLiteral("planwert")).AsFloat();
    }
};

// Distribution 1 with three receivers, plan values 10, 50 and 5.
class DistributionTwoOperators : public DistributionRows {
protected:
    void SetUp() override
    {
        DistributionRows::SetUp();
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 2, 'K200', 50, 0)"),
                    {verteilnr()});
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 3, 'T1', 5, 0)"),
                    {verteilnr()});
        desk = client.connect();
    }
    void TearDown() override
    {
        desk.reset();
        DistributionRows::TearDown();
    }
    std::unique_ptr<TsDatabase> desk;
};

// An account typed in lower case passes the check and is stored as checked, in upper case.
TEST_F(DistributionRows, AnAccountIsStoredAsChecked)
{
    fromMenu<TFVerteilung>(QStringLiteral("Verteilungen"), [&](TFVerteilung& f) {
        addReceiver(*f.GR_Festwerte, QStringLiteral("k200"));
        addReceiver(*f.GR_Festwerte, QStringLiteral("t1 "));
        save(f);
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        EXPECT_EQ(shownRows(f), QStringLiteral("K100,K200,T1"));
    });
    EXPECT_EQ(storedRows(), QStringLiteral("1|K100,2|K200,3|T1"));
}

// The menu's window adds a row; the row editor's window adds its own and saves, which releases the lock. The menu
// window's save is refused, says so, and shows the rows as stored: the other window's row stays.
TEST_F(DistributionRows, ASaveAfterTheLockWasLostReplacesNoOtherWindowsRow)
{
    fromMenu<TFVerteilung>(QStringLiteral("Verteilungen"), [&](TFVerteilung& first) {
        addReceiver(*first.GR_Festwerte, QStringLiteral("K200"));
        ASSERT_EQ(first.TA_Verrech->State(), dsEdit);
        bool seen = false;
        driveModal<TFVerteilung>(
            [] {
                return BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("TFVerteilung"), 1,
                                                  QStringLiteral("verrechnr=1"));
            },
            [](TFVerteilung& f) { return f.LoadedDistribution().has_value(); },
            [&](TFVerteilung& second) {
                second.activateWindow();
                settle();
                addReceiver(*second.GR_Festwerte, QStringLiteral("T1"));
                save(second);
                EXPECT_EQ(second.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
                answers = {int(mrNo)}; // should it still be edited, closing discards
            },
            &seen);
        ASSERT_TRUE(seen);
        ASSERT_EQ(storedRows(), QStringLiteral("1|K100,2|T1"));
        shown.clear();
        answers.clear();
        QTest::mouseClick(first.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // ✓
        settle();
        const QString said = shown.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("Satzsperre nicht mehr vorhanden")) &&
                    said.contains(QStringLiteral("nicht gespeichert")) && said.contains(QStringLiteral("neu gelesen")))
            << said.toStdString();
        EXPECT_EQ(first.TA_Verrech->State(), dsBrowse);
        EXPECT_EQ(shownRows(first), QStringLiteral("K100,T1"));
        shown.clear();
    });
    EXPECT_EQ(storedRows(), QStringLiteral("1|K100,2|T1"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString(); // closing asks nothing, no second word
}

// A (from the menu) changes K200's plan value 50 -> 55 and saves; B, whose screen still shows 50, changes T1 and
// saves: K200 keeps A's 55, B's screen shows it, and each changed row names who changed it.
TEST_F(DistributionTwoOperators, AnOldScreenKeepsTheRowAnotherOperatorSaved)
{
    auto b = openAsB(*desk);
    ASSERT_TRUE(b);
    ASSERT_DOUBLE_EQ(shownPlan(*b, 2), 50);
    fromMenu<TFVerteilung>(QStringLiteral("Verteilungen"), [&](TFVerteilung& a) {
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("ANNA"));
        typePlan(a, 2, QStringLiteral("55"));
        ASSERT_EQ(a.TA_Verrech->State(), dsEdit) << shown.join(u'\n').toStdString();
        save(a);
        ASSERT_EQ(a.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        ASSERT_EQ(storedValues(), QStringLiteral("K100|10|,K200|55|ANNA,T1|5|"));

        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("BERND"));
        typePlan(*b, 3, QStringLiteral("7"));
        ASSERT_EQ(b->TA_Verrech->State(), dsEdit) << shown.join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(shownPlan(*b, 2), 55); // shown once B's edit holds the lock
        save(*b);
        EXPECT_EQ(b->TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(storedValues(), QStringLiteral("K100|10|,K200|55|ANNA,T1|7|BERND"));
    EXPECT_DOUBLE_EQ(shownPlan(*b, 2), 55);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

// While A edits, B's edit is refused with the lock holder's name and leaves B's rows as they are: the refused
// value is dropped with its cell editor, and the cell shows the row as stored. Once A saved, B types the value
// again: the cell takes it as typed (not after the refused one), the edit takes the lock, shows A's row, B's save
// stores the value, and closing asks nothing more.
TEST_F(DistributionTwoOperators, AnEditAfterARefusedLockTakesTheLockAndIsStored)
{
    auto b = openAsB(*desk);
    ASSERT_TRUE(b);
    fromMenu<TFVerteilung>(QStringLiteral("Verteilungen"), [&](TFVerteilung& a) {
        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("ANNA"));
        typePlan(a, 2, QStringLiteral("55"));
        ASSERT_EQ(a.TA_Verrech->State(), dsEdit);

        typePlan(*b, 3, QStringLiteral("7"));
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("gesperrt"))) << shown.join(u'\n').toStdString();
        EXPECT_EQ(b->TA_Verrech->State(), dsBrowse);
        EXPECT_EQ(b->TA_Verteil->State(), dsBrowse);
        EXPECT_FALSE(b->pNavBar1->Button(QStringLiteral("SAVE"))->isEnabled());
        EXPECT_FALSE(b->GR_Festwerte->EditorShown());
        EXPECT_DOUBLE_EQ(shownPlan(*b, 3), 5);
        shown.clear();

        save(a);
        ASSERT_EQ(a.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
        ASSERT_EQ(storedValues(), QStringLiteral("K100|10|,K200|55|ANNA,T1|5|"));

        BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("BERND"));
        typePlan(*b, 3, QStringLiteral("7"));
        EXPECT_EQ(b->TA_Verrech->State(), dsEdit) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(b->pNavBar1->Button(QStringLiteral("SAVE"))->isEnabled());
        EXPECT_DOUBLE_EQ(shownPlan(*b, 3), 7);
        EXPECT_DOUBLE_EQ(shownPlan(*b, 2), 55);
        save(*b);
        EXPECT_EQ(b->TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_EQ(storedValues(), QStringLiteral("K100|10|,K200|55|ANNA,T1|7|BERND"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    b->close();
    settle();
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

} // namespace

} // namespace vamo::allocation::test

