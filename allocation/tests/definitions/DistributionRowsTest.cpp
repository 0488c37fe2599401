// The receivers of a distribution as the operator types them in "Verteilungen" from the menu: the account stored
// as checked, and a second window on the same definition (as a cost centre's row editor opens it) whose save makes
// the first window's lock lost.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFVerteilung.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"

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
        QTest::keyClick(f.GR_Festwerte, Qt::Key_S, Qt::ControlModifier);
        settle();
    }
};

} // namespace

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

} // namespace vamo::allocation::test

