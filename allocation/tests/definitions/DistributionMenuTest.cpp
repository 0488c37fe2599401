// The distribution and apportionment definitions as the operator reaches them: the lines "Verteilungen" and
// "Umlagen" of the shipped menu, and the account-assignment keys, which open the distribution modally on the key
// chosen and take the number back.
#include "DefinitionsClient.h"

#include "../AllocationMenu.h"
#include "allocation/definitions/TFVerteilung.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/KeyState.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/kontier/TKKontierschluessel.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace vamo::allocation::test {

namespace {

void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

class DistributionMenu : public AllocationMenu<DefinitionsClient> {
protected:
    template <class F>
    void fromMenu(const char* caption, const char* formClass, const std::function<void(F&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(QString::fromUtf8(caption), QString::fromLatin1(formClass), [&](forms::TsForm& f) {
            auto* form = qobject_cast<F*>(&f);
            ASSERT_NE(form, nullptr);
            driven = true;
            drive(*form);
        }));
        EXPECT_TRUE(driven) << shown.join(u'\n').toStdString();
    }
    static void retype(TsEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        settle();
    }
    QString bezeich(char kind, int number)
    {
        return client
            .value(QStringLiteral("select bezeich from k_verrech where kzverrech = ? and verrechnr = ?"),
                   {QString(QLatin1Char(kind)), number})
            .toString()
            .trimmed();
    }
};

TEST_F(DistributionMenu, TheMenuLinesOpenTheDefinitionsOfTheirKind)
{
    fromMenu<TFVerteilung>("Verteilungen", "TFVerteilung", [&](TFVerteilung& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Verteilung"));
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("bezeich")).AsString().trimmed(), QStringLiteral("Verteilung eins"));
        EXPECT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        EXPECT_FALSE(f.ED_Sendekoart->isVisible());
        retype(f.ED_Bezeich, QStringLiteral("Verteilung neu"));
        QTest::keyClick(f.ED_Bezeich, Qt::Key_S, Qt::ControlModifier);
        settle();
    });
    EXPECT_EQ(bezeich('V', 1), QStringLiteral("Verteilung neu"));

    fromMenu<TFUmlage>("Umlagen", "TFUmlage", [&](TFUmlage& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Umlage"));
        EXPECT_EQ(f.LA_Verrechnr->text(), QStringLiteral("Umlage Nr."));
        EXPECT_EQ(f.ED_Verrechnr->Dialog.Dialog, QStringLiteral("KUmlage"));
        EXPECT_TRUE(f.ED_Sendekoart->isVisible());
        EXPECT_EQ(f.ED_Zuord->Items().value(2), QStringLiteral("V - nur variable Kosten umlegen"));
        EXPECT_EQ(f.PC_Mengen->currentWidget(), f.TS_Bereiche);
        EXPECT_EQ(f.ED_refkst1->Text(), QStringLiteral("100-200"));
        // Closing with changes asks, and Yes saves.
        retype(f.ED_Bezeich, QStringLiteral("Umlage neu"));
        f.close();
        settle();
    });
    EXPECT_EQ(bezeich('U', 1), QStringLiteral("Umlage neu"));
}

// The "JA -/NEIN - ... berücksichtigt" lists of the range page show their whole lines, so the choice is seen.
TEST_F(DistributionMenu, TheRangeListsShowTheirWholeLines)
{
    fromMenu<TFUmlage>("Umlagen", "TFUmlage", [&](TFUmlage& f) {
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Bereiche);
        for (TsEdit* list : {f.ED_KZREFKST1, f.ED_KZREFKTR1}) {
            SCOPED_TRACE(list->objectName().toStdString());
            ASSERT_TRUE(list->isVisible());
            const QMargins margins = list->textMargins();
            const int frame = list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
            // The text area: inside the frame, the text margins (the list's button) and the edit's own 2 pixels.
            const int room = list->contentsRect().width() - margins.left() - margins.right() - 2 * frame - 4;
            ASSERT_EQ(list->Items().size(), 2);
            for (const QString& line : list->Items())
                EXPECT_LE(list->fontMetrics().horizontalAdvance(line), room) << line.toStdString();
            EXPECT_TRUE(list->text().startsWith(QStringLiteral("JA - "))) << list->text().toStdString();
        }
        // The lists stand below their selections, neither covering another control of the page.
        for (QWidget* w : f.TS_Bereiche->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            for (TsEdit* list : {f.ED_KZREFKST1, f.ED_KZREFKTR1})
                if (w != list && w->isVisible()) {
                    EXPECT_FALSE(w->geometry().intersects(list->geometry())) << w->objectName().toStdString();
                }
    });
}

// The account-assignment keys open the distribution of the chosen key modally; what is changed there and saved on
// closing is stored, and the form answers with the key's number.
TEST_F(DistributionMenu, TheAccountAssignmentKeysEditTheirDistribution)
{
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil) values "
                               "('V', 2, 'Verteilung zwei', 'P')"));
    QString answered;
    bool seen = false;
    fromMenu<masterdata::TKKontierschluessel>("Kontierschlüssel", "TKKontierschluessel",
                                              [&](masterdata::TKKontierschluessel& keys) {
        ASSERT_TRUE(keys.TA_Verteil->Locate(QStringLiteral("OWNER"), QStringLiteral("V2")));
        driveModal<TFVerteilung>(
            [&] {
                keys.GR_Verteilung->setFocus();
                QTest::keyClick(keys.GR_Verteilung, Qt::Key_Return);
                return QString();
            },
            [](TFVerteilung& f) { return f.LoadedDistribution().has_value(); },
            [&](TFVerteilung& f) {
                EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("verrechnr")).AsInteger(), 2);
                retype(f.ED_Bezeich, QStringLiteral("Schluessel zwei"));
                f.close();
                answered = f.ReturnValue;
            },
            &seen);
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(answered, QStringLiteral("2"));
    EXPECT_EQ(bezeich('V', 2), QStringLiteral("Schluessel zwei"));
}

// Umlage with a name typed: Esc after Esc (each held down as its question comes up) until the form asks whether to
// store, "Abbrechen", then the bar's Exit and "Nein". Every Esc asks one question at most (the key edit's while Esc
// is held as the focus comes back to it, then the form's), nothing asks as the focus comes back after a question,
// the Exit asks the form's question once, and "Nein" throws the change away. The questions come as the program shows
// them, modal windows over the form: a key let go of while one is up never reaches the blocked form, and the form
// gets the focus back when it is answered, as on the screen.
TEST_F(DistributionMenu, EscHeldIntoTheCloseQuestionAndExitAskOneQuestionEach)
{
    KeyState::instance(); // the keys are tracked from the start, as in a program that asked before
    QPointer<QWindow> formWindow;
    QPointer<QWidget> formTop;
    bool escHeld = false;
    QStringList asked;
    int answer = mrCancel;
    setMessageSeam([&](const MessageRequest& r) {
        asked << r.key;
        std::unique_ptr<QDialog> question(createMessageDialog(r, QApplication::activeWindow()));
        QTimer::singleShot(0, question.get(), [&, d = question.get()] {
            if (escHeld && formWindow) {
                QTest::keyRelease(formWindow, Qt::Key_Escape);
                escHeld = false;
            }
            d->done(answer);
        });
        const int result = question->exec();
        // The platform gives the form the focus back.
        if (formTop)
            QApplication::setActiveWindow(formTop);
        return result;
    });
    bool closed = false, formAsked = false;
    QList<QStringList> onEsc;
    QStringList onExit;
    fromMenu<TFUmlage>("Umlagen", "TFUmlage", [&](TFUmlage& f) {
        formTop = f.window();
        formWindow = formTop->windowHandle();
        ASSERT_NE(formWindow, nullptr);
        retype(f.ED_Bezeich, QStringLiteral("Umlage neu"));
        QTest::keyClick(f.ED_Bezeich, Qt::Key_Tab);
        settle();
        ASSERT_EQ(f.TA_Verrech->State(), dsEdit);
        for (int i = 0; i < 4 && f.isVisible() && !formAsked; ++i) {
            asked.clear();
            escHeld = true;
            QTest::keyPress(formWindow, Qt::Key_Escape);
            settle();
            if (escHeld) {
                QTest::keyRelease(formWindow, Qt::Key_Escape);
                escHeld = false;
            }
            settle();
            onEsc << asked;
            formAsked = asked.contains(QStringLiteral("STABLE_2356"));
        }
        ASSERT_TRUE(f.isVisible());
        asked.clear();
        answer = mrNo;
        QTest::mouseClick(f.pNavBar1->Button(QStringLiteral("EXIT")), Qt::LeftButton);
        settle();
        onExit = asked;
        closed = !f.isVisible();
    });
    EXPECT_TRUE(formAsked);
    for (const QStringList& questions : onEsc)
        EXPECT_LE(questions.size(), 1) << questions.join(u',').toStdString();
    EXPECT_EQ(onExit, QStringList{QStringLiteral("STABLE_2356")}) << onExit.join(u',').toStdString();
    EXPECT_TRUE(closed);
    EXPECT_EQ(bezeich('U', 1), QStringLiteral("Umlage eins"));
}

} // namespace

} // namespace vamo::allocation::test
