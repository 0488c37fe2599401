// The copy of a definition with its distribution rows: the copy dialog typed into as a user does, and a failing
// row insert that takes the copied definition back with it.
#include "DefinitionsClient.h"

#include "allocation/definitions/DefinitionCopy.h"
#include "framework/controls/TsEdit.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "tests/TestApplication.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

namespace vamo::allocation::test {

namespace {

// Fixture that gives the distribution of definition V 1 three rows, so a copy has rows to carry
// over and the source can serve as the expected result.
class DefinitionCopy : public DefinitionsClient {
protected:
    void SetUp() override
    {
        DefinitionsClient::SetUp();
        // Rows belong to the distribution number stored on V 1, not to its definition number, so
        // that number is looked up first.
        const int vt = count(QStringLiteral("select verteilnr from k_verrech where kzverrech = 'V' and verrechnr = 1"));
        ASSERT_GT(vt, 0);
        int pos = 0;
        // A braced list is evaluated left to right, so planwert and istwert see the already
        // incremented pos: K100 gets 1, 10, 1.5; K200 gets 2, 20, 3; T1 gets 3, 30, 4.5.
        for (const char* kt : {"K100", "K200", "T1"})
            client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) "
                                       "values (?, ?, ?, ?, ?)"),
                        {vt, ++pos, QString::fromLatin1(kt), pos * 10.0, pos * 1.5});
    }

    // "posnr|ktnr|plan|ist" of the rows of a V definition.
    QStringList rowsOf(int number)
    {
        // Rows are reached through the definition's distribution number and ordered by posnr, so
        // two definitions compare row by row; a definition without rows gives an empty list.
        QStringList out;
        for (const QVariantList& r :
             client.rows(QStringLiteral("select v.posnr, v.ktnr, v.planwert, v.istwert from k_verteil v join k_verrech d "
                                        "on d.verteilnr = v.verteilnr where d.kzverrech = 'V' and d.verrechnr = ? "
                                        "order by v.posnr"),
                         {number}))
            out << QStringList{r[0].toString(), r[1].toString().trimmed(), r[2].toString(), r[3].toString()}.join(u'|');
        return out;
    }

    QString copyByDialog(const QString& typed)
    {
        // The form is found by its registered name and owned here, so it is deleted when the
        // method returns, after ReturnValue has been read.
        std::unique_ptr<forms::TsForm> form(forms::CreateFormByName(QStringLiteral("TVerrechKopieren"), {}));
        auto* dialog = qobject_cast<TVerrechKopieren*>(form.get());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return {};
        // Key=value lines separated by CRLF, with source definition 1 of kind V.
        dialog->StartValue = QStringLiteral("Tabelle=K_VERRECH\r\nKeyfield=verrechnr\r\nCaption=Verteilung\r\n"
                                            "Ohne=verteilnr\r\nQuelle=1\r\nSatzarten=KZVERRECH=V\r\nBereich=0");
        // The dialog is shown and pending events run before typing, so the edit takes the keys as
        // it would on screen.
        dialog->show();
        QCoreApplication::processEvents();
        QTest::keyClicks(dialog->ED_Nr, typed);
        // Start runs the copy before the click returns; ReturnValue is empty when the copy fails.
        QTest::mouseClick(dialog->BT_Start, Qt::LeftButton);
        return dialog->ReturnValue;
    }
};

TEST_F(DefinitionCopy, CopiesTheRowsUnderTheCopysOwnDistributionNumber)
{
    EXPECT_EQ(copyByDialog(QStringLiteral("7")), QStringLiteral("ModalResult=True\r\nverrechnr=7"));
    EXPECT_EQ(rowsOf(7), rowsOf(1));
    // The row count also guards against both lists being empty.
    EXPECT_EQ(rowsOf(7).size(), 3);
    // Two distinct numbers prove that the copy has its own distribution rather than sharing the
    // source's.
    EXPECT_EQ(count(QStringLiteral("select count(distinct verteilnr) from k_verrech where kzverrech = 'V'")), 2);
    EXPECT_EQ(client.value(QStringLiteral("select bezeich from k_verrech where kzverrech = 'V' and verrechnr = 7"))
                  .toString(),
              QStringLiteral("Verteilung eins"));
}

TEST_F(DefinitionCopy, AFailingRowTakesTheCopiedDefinitionBack)
{
    // The test expects exactly one action error, collected here while the guard lives.
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("create exception TEST_VERTEIL_FAIL 'Zeile abgelehnt'"));
    // The trigger rejects only the T1 row, so the copy fails partway through inserting rows.
    client.exec(QStringLiteral("create trigger TEST_VERTEIL_BI for k_verteil before insert as begin "
                               "if (new.ktnr = 'T1') then exception TEST_VERTEIL_FAIL; end"));
    EXPECT_EQ(copyByDialog(QStringLiteral("8")), QString());
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Zeile abgelehnt"))) << shown.join(u'\n').toStdString();
    // Neither definition 8 nor any rows inserted before T1 remain; only the three source rows are
    // left.
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'V' and verrechnr = 8")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verteil")), 3);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

} // namespace

} // namespace vamo::allocation::test
