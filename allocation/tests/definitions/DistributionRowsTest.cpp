// The receivers of a distribution as the operator types them in "Verteilungen" from the menu: the account stored
// as checked.
#include "DefinitionsMenu.h"

#include "allocation/definitions/TFVerteilung.h"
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

} // namespace vamo::allocation::test
