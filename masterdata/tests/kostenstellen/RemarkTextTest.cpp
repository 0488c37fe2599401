// A remark typed on the master page of a cost centre or cost object is stored as the plain text the reports and
// the converter read (lines separated by CR LF), and shows again as typed.
#include "../kostentraeger/CostObjectFixture.h"

#include "framework/controls/TsMemo.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::CostObjectForm;

namespace {

// Types the text key by key (also the umlauts, which QTest::keyClicks does not know).
void typeRemark(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        const int key = ch.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

TEST_F(CostObjectForm, RemarksAreStoredAsPlainText)
{
    struct Case {
        bool costCentre;
        const char* select;
        QVariant key;
    };
    const Case cases[] = {{true, "select BEMERKUNG from KST where KSTNR = ?", 3000},
                          {false, "select BEMERKUNG from KTR where KTRNR = ?", QStringLiteral("100")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        TsTable* table = nullptr;
        vamo::forms::TsForm* shownForm = nullptr;
        if (c.costCentre) {
            TKKostenstellen& f = open();
            table = f.TA_Kst;
            shownForm = &f;
            ASSERT_TRUE(table->Locate(QStringLiteral("KSTNR"), c.key));
            f.ShowTab(1);
        } else {
            TKKostentraeger& f = openKtr();
            table = f.TA_Kst;
            shownForm = &f;
            ASSERT_TRUE(table->Locate(QStringLiteral("KTRNR"), c.key));
            f.ShowTab(1);
        }
        auto* memo = shownForm->findChild<TsMemo*>(QStringLiteral("ME_BEMERKUNG"));
        ASSERT_NE(memo, nullptr);
        QApplication::setActiveWindow(shownForm);
        memo->setFocus();
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        typeRemark(memo, QStringLiteral("Prüfen bis März"));
        QTest::keyClick(memo, Qt::Key_Return);
        typeRemark(memo, QStringLiteral("zweite Zeile"));
        EXPECT_EQ(table->State(), dsEdit);
        QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(table->State(), dsBrowse);
        // The text blob is read back as windows-1252 text.
        const QString stored = client.value(QString::fromLatin1(c.select), {c.key}).toString();
        EXPECT_EQ(stored, QStringLiteral("Prüfen bis März\r\nzweite Zeile"));
        table->Refresh();
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Prüfen bis März\nzweite Zeile"));
        form.reset();
        ktr.reset();
    }
}
