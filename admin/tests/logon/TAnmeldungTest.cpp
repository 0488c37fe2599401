/*
 * Drives the logon dialog TAnmeldung through LogonFixture. Each test writes client folders,
 * operator files, design entries or language files, and sometimes a client database, before
 * constructing the dialog from environment(). It then works the dialog's widgets directly or with
 * synthetic events and clicks, and checks the captured message keys and captions, the dialog
 * result, the session's connection and the BasisDefs values. As asserted here, a refused logon
 * leaves result 0, a successful one gives 1, and cancelling the reorganisation page gives 2.
 */
#include "admin/logon/TAnmeldung.h"
#include "admin/tests/logon/AnmeldungHelpers.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/MemTable.h"
#include "framework/forms/LanguageFile.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace vamo::logon::test;

class TAnmeldungDialog : public LogonFixture {};

// Builds two clients, only one with a real database, and logs on through the widgets: first with a
// wrong password, then with the right one in the same dialog.
TEST_F(TAnmeldungDialog, LogsOnThroughTheWindow)
{
    ClientDb clientDb;
    clientDb.version = QStringLiteral("3.2.1");
    clientDb.operators = {{QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    // The "Andere" client names a database that is never created, yet it still gives the grid its
    // second row.
    writeClientFile(QStringLiteral("Andere"), QStringLiteral("fehlt.fdb"));

    TAnmeldung dialog(environment());
    ASSERT_EQ(gridRows(dialog), 2);
    EXPECT_EQ(dialog.ED_Bediener->currentText(), QStringLiteral("ADMIN"));

    // The operator edit takes no character that a file name cannot hold, and at most five.
    dialog.ED_Bediener->lineEdit()->clear();
    // The whole inserted text is refused as one edit, so even its valid letters do not remain and
    // the edit stays empty.
    dialog.ED_Bediener->lineEdit()->insert(QStringLiteral("a/b:c"));
    EXPECT_EQ(dialog.ED_Bediener->currentText(), QString());

    selectRow(dialog, 1); // "Firma" (sorted after "Andere")
    dialog.ED_Bediener->setCurrentText(QStringLiteral("MAI"));
    dialog.ED_Codewort->setText(QStringLiteral("falsch"));
    dialog.BT_Anmelden->click();
    // A wrong password shows exactly one message and keeps the dialog open with result 0 and no
    // connection.
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_686")});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(session.Connected());

    dialog.ED_Codewort->setText(QStringLiteral("Mai-pw"));
    dialog.BT_Anmelden->click();
    // The second attempt in the same dialog succeeds and stores the operator's code as "Bedname".
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Bedname")), QStringLiteral("MAI"));
}

// The dialog opens with the operator's name proposed and the focus in "Codewort": the password typed first goes
// there, and the logon succeeds at the first try.
TEST_F(TAnmeldungDialog, ThePasswordTypedFirstLogsOn)
{
    ClientDb clientDb;
    clientDb.version = QStringLiteral("3.2.1");
    clientDb.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Admin-pw")}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));

    TAnmeldung dialog(environment());
    selectRow(dialog, 0);
    // Focus is only assigned once the dialog is shown and pending events are processed, so the
    // focus check must come after both.
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.focusWidget(), dialog.ED_Codewort);
    // The keys go to whatever widget holds focus, so the logon only succeeds if that widget is
    // really the password edit.
    QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Admin-pw"));
    QTest::mouseClick(dialog.BT_Anmelden, Qt::LeftButton);
    // The streamed message puts any unexpected message keys into the failure output.
    EXPECT_TRUE(shownKeys.isEmpty()) << shownKeys.join(u',').toStdString();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(session.Connected());
}

TEST_F(TAnmeldungDialog, TheClientGridSortsOnATitleClickAndADoubleClickOnARowLogsOn)
{
    ClientDb clientDb;
    clientDb.version = QStringLiteral("3.2.1");
    clientDb.operators = {{QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
    createDatabase(QStringLiteral("B"), QStringLiteral("BRQ.FDB"), clientDb);
    // Only folder B has a database. A has a relative database name and C an absolute one.
    root.write(QStringLiteral("Mandanten/A/Mandant.txt"), "Mandname=zeta\r\nDatabaseName=a.fdb\r\n");
    root.write(QStringLiteral("Mandanten/B/Mandant.txt"), "Mandname=Alpha\r\nDatabaseName=BRQ.FDB\r\n");
    root.write(QStringLiteral("Mandanten/C/Mandant.txt"), "Mandname=beta\r\nDatabaseName=D:\\Daten\\c.fdb\r\n");

    TAnmeldung dialog(environment());
    dialog.show();
    QAbstractItemModel* model = dialog.GR_Mandant->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Mandant"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Datenbank"));
    EXPECT_EQ(dialog.GR_Mandant->columnWidth(0), 200);
    EXPECT_EQ(dialog.GR_Mandant->columnWidth(1), 400);
    const auto names = [&] {
        QStringList out;
        for (int row = 0; row < gridRows(dialog); ++row)
            out << gridText(dialog, row, 0);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"zeta", "Alpha", "beta"})); // folder order
    // A relative database name is shown with its client folder in front: "a.fdb" in folder A shows
    // as "A\a.fdb".
    EXPECT_EQ(gridText(dialog, 0, 1), QStringLiteral("A\\a.fdb"));

    clickTitle(dialog, 0);
    // The sort ignores case, so "Alpha" and "beta" come before "zeta".
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "zeta"})); // ascending, ignoring case
    EXPECT_TRUE(dialog.GR_Mandant->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(dialog.GR_Mandant->horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(dialog.GR_Mandant->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(dialog, 1);
    // The shown database texts for A, B and C sort in the same order as the folders, so the names
    // return to folder order.
    EXPECT_EQ(names(), (QStringList{"zeta", "Alpha", "beta"})); // by the shown database
    EXPECT_EQ(dialog.GR_Mandant->horizontalHeader()->sortIndicatorSection(), 1);
    clickTitle(dialog, 0);
    clickTitle(dialog, 0); // a second click keeps the ascending order
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "zeta"}));
    EXPECT_EQ(dialog.GR_Mandant->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // The row clicked is the client logged on to.
    selectRow(dialog, 2);
    dialog.ED_Bediener->setCurrentText(QStringLiteral("MAI"));
    dialog.ED_Codewort->setText(QStringLiteral("Mai-pw"));
    doubleClickRow(dialog, 0);
    EXPECT_EQ(shownKeys, QStringList{});
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.process().folder, QStringLiteral("B"));
    EXPECT_TRUE(session.Connected());
}

TEST_F(TAnmeldungDialog, ANewerProgramShowsTheReorganisationPageAndCancelDisconnects)
{
    ClientDb clientDb;
    // The database reports 3.2.0 rather than the 3.2.1 that the other tests log on with, and a
    // successful password then moves the dialog to page 1 of NB_Seiten instead of connecting.
    clientDb.version = QStringLiteral("3.2.0");
    clientDb.operators = {{QStringLiteral("ADMIN"), QStringLiteral("x")}};
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), clientDb);
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    TAnmeldung dialog(environment());
    dialog.ED_Codewort->setText(QStringLiteral("x"));
    dialog.BT_Anmelden->click();
    EXPECT_EQ(dialog.NB_Seiten->currentIndex(), 1);
    EXPECT_TRUE(dialog.BT_Fertig->isEnabled()); // the reorganisation is attached by default
    EXPECT_TRUE(dialog.ED_Datenbank_->isHidden()); // asked only on a first call
    EXPECT_TRUE(dialog.LB_Datenbank_->isHidden());
    dialog.BT_Abbruch->click();
    // Cancelling the reorganisation page closes with result 2 and drops the connection that the
    // password check opened.
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(session.Connected());
}

TEST_F(TAnmeldungDialog, TheLogoPanelOrTheClientGridAsTheDesignListSays)
{
    QDir().mkpath(dataRoot + QStringLiteral("Design"));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is saved under the default logo name in the data root's Design folder. The 4×3
    // size check proves that this file is the one the dialog loaded.
    ASSERT_TRUE(picture.save(dataRoot + QStringLiteral("Design/VAMO_AnmeldeLogo.bmp"), "BMP"));
    // This is a reference into the design list, so the later assignments change what
    // ShowClientList and the focus-out handling read.
    QStringList& design = BasisDefs().List(QStringLiteral("Design"));
    design = QStringList{QStringLiteral("Mandantenanzeige=1")};

    TAnmeldung dialog(environment());
    EXPECT_EQ(dialog.IM_Logo->pixmap().size(), QSize(4, 3));
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.GR_Mandant); // a client change
    dialog.ShowClientList(true);
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.PN_Logo); // the first logon
    dialog.FormInit(); // leaves the operator edit without a sender
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.PN_Logo);
    // A focus loss caused by a popup, such as the operator pick list opening, leaves the panel as
    // it is. A tab away from the edit switches to the grid.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(dialog.ED_Bediener->lineEdit(), &toPopup);
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.PN_Logo); // opening the pick list leaves nothing
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.ED_Bediener->lineEdit(), &left);
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.GR_Mandant);

    // The client list is turned off, and the logo is pointed at a file that does not exist.
    design = QStringList{QStringLiteral("Mandantenanzeige=0"), QStringLiteral("AnmeldeLogo=C:\\Bilder\\fehlt.bmp")};
    dialog.ShowClientList(false);
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.PN_Logo);
    QApplication::sendEvent(dialog.ED_Bediener->lineEdit(), &left);
    EXPECT_EQ(dialog.PN_Mandant->currentWidget(), dialog.PN_Logo);
    // This dialog is constructed while the design names the missing picture, so it has no pixmap.
    TAnmeldung withoutPicture(environment());
    EXPECT_TRUE(withoutPicture.IM_Logo->pixmap().isNull());
    // Without a picture the first logon opens on the client list, as the design asks, not on an empty logo page.
    design.clear();
    withoutPicture.ShowClientList(true);
    EXPECT_EQ(withoutPicture.PN_Mandant->currentWidget(), withoutPicture.GR_Mandant);
}

TEST_F(TAnmeldungDialog, ShowBedienerNeinOffersNoOperators)
{
    // An operator file in the Bediener folder is what fills the operator list with "MAI".
    root.write(QStringLiteral("Bediener/VAMO_MAI.txt"), "MandPfad=Firma\r\n");
    {
        TAnmeldung dialog(environment());
        EXPECT_EQ(dialog.ED_Bediener->count(), 1);
        EXPECT_EQ(dialog.ED_Bediener->itemText(0), QStringLiteral("MAI"));
    }
    BasisDefs().List(QStringLiteral("Design")) = QStringList{QStringLiteral("ShowBediener=NEIN")};
    TAnmeldung dialog(environment());
    // With ShowBediener=NEIN the list stays empty, but "ADMIN" is still proposed as the text.
    EXPECT_EQ(dialog.ED_Bediener->count(), 0);
    EXPECT_EQ(dialog.ED_Bediener->currentText(), QStringLiteral("ADMIN"));
}

TEST_F(TAnmeldungDialog, TheLanguageFileTranslatesTheDialogAtCreation)
{
    using vamo::forms::languageLine;
    // ExePath decides where the Sprachen folder is looked up, and "Sprache" picks the ".ENG" file
    // suffix.
    BasisDefs().SetValue(QStringLiteral("ExePath"), dataRoot);
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
    QDir().mkpath(dataRoot + QStringLiteral("Sprachen"));
    vamo::forms::writeLanguageFile(
        dataRoot + QStringLiteral("Sprachen/TAnmeldung.ENG.txt"),
        {languageLine(QStringLiteral("Caption"), QStringLiteral("Anmeldung"), QStringLiteral("Logon")),
         languageLine(QStringLiteral("BT_Anmelden.Caption"), QStringLiteral("An&meldung"), QStringLiteral("&Log on")),
         languageLine(QStringLiteral("LB_Codewort.Caption"), QStringLiteral("Codewort"), QStringLiteral("Password")),
         languageLine(QStringLiteral("GR_Mandant.Columns[MandName].Title.Caption"), QStringLiteral("Mandant"),
                      QStringLiteral("Client"))});
    // The only client names a missing database, so pressing logon fails with a message whose
    // caption can be checked.
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("fehlt.fdb"));

    TAnmeldung dialog(environment());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logon"));
    EXPECT_EQ(dialog.BT_Anmelden->text(), QStringLiteral("&Log on"));
    EXPECT_EQ(dialog.LB_Codewort->text(), QStringLiteral("Password"));
    EXPECT_EQ(dialog.GR_Mandant->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Client"));
    // The database column has no line in the language file, so it keeps its German title, and the
    // translation leaves the column width unchanged.
    EXPECT_EQ(dialog.GR_Mandant->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Datenbank"));
    EXPECT_EQ(dialog.GR_Mandant->columnWidth(0), 200);

    // The messages carry the translated caption.
    dialog.BT_Anmelden->click();
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_251")});
    EXPECT_EQ(shownCaptions, QStringList{QStringLiteral("Logon")});
}

TEST_F(TAnmeldungDialog, LeavingTheOperatorEditSelectsTheOperatorsLastClientInTheGrid)
{
    writeClientFile(QStringLiteral("A"), QStringLiteral("a.fdb"));
    writeClientFile(QStringLiteral("B"), QStringLiteral("b.fdb"));
    writeClientFile(QStringLiteral("C"), QStringLiteral("c.fdb"));
    // The operator's last client is written in lower case as "b", yet it matches folder "B" in row
    // 1.
    root.write(QStringLiteral("Bediener/VAMO_MAI.txt"), "MandPfad=b\r\nSprache=DE\r\n");
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("DE"));
    TAnmeldung dialog(environment());
    EXPECT_EQ(dialog.process().current(), 0);
    dialog.ED_Bediener->setCurrentText(QStringLiteral("MAI"));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.ED_Bediener->lineEdit(), &left);
    EXPECT_EQ(dialog.process().current(), 1);
    EXPECT_EQ(dialog.GR_Mandant->currentIndex().row(), 1);
    // The grid's data set cursor follows the selection, so its MandPfad field reads the folder of
    // row 1.
    EXPECT_EQ(dialog.TA_Mandant->FieldByName(QStringLiteral("MandPfad")).AsString(), QStringLiteral("B"));
}
