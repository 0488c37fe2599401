// Ctrl+Del in the client list: after a Yes the client file goes (folder and database stay) and the row leaves the
// list; a client whose file is already gone only loses its row.
#include "admin/logon/TAnmeldung.h"
#include "admin/tests/logon/AnmeldungHelpers.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/MessageDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

using namespace vamo::logon::test;

namespace {

class ClientDeletion : public LogonFixture {
protected:
    void answer(int result)
    {
        setMessageSeam([this, result](const MessageRequest& r) {
            shownKeys.append(r.key);
            shownCaptions.append(r.caption);
            return result;
        });
    }
    void ctrlDel(TAnmeldung& dialog)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
        QCoreApplication::sendEvent(dialog.GR_Mandant, &press);
    }
};

TEST_F(ClientDeletion, RemovesOnlyTheClientFileAfterYes)
{
    const QString a = writeClientFile(QStringLiteral("A"), QStringLiteral("a.fdb"));
    root.write(QStringLiteral("Mandanten/A/a.fdb"), "db");
    writeClientFile(QStringLiteral("B"), QStringLiteral("b.fdb"));
    TAnmeldung dialog(environment());
    ASSERT_EQ(gridRows(dialog), 2);
    selectRow(dialog, 0);

    answer(mrNo);
    ctrlDel(dialog);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_987")});
    EXPECT_EQ(gridRows(dialog), 2);
    EXPECT_TRUE(QFile::exists(a));

    answer(mrYes);
    ctrlDel(dialog);
    EXPECT_EQ(gridRows(dialog), 1);
    EXPECT_EQ(gridText(dialog, 0, 0), QStringLiteral("alt"));
    EXPECT_EQ(dialog.process().clients().value(0).MandPfad, QStringLiteral("B"));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(dataRoot + QStringLiteral("Mandanten/A/a.fdb")));
    dialog.LoadClientList();
    EXPECT_EQ(gridRows(dialog), 1); // a folder without client file is no client

    // B's file vanished meanwhile: Yes only removes the row.
    QFile::remove(dataRoot + QStringLiteral("Mandanten/B/Mandant.txt"));
    ctrlDel(dialog);
    EXPECT_EQ(gridRows(dialog), 0);
}

// The question carries the dialog's caption as it is now, also before any logon was tried.
TEST_F(ClientDeletion, TheQuestionCarriesTheCurrentCaption)
{
    writeClientFile(QStringLiteral("A"), QStringLiteral("a.fdb"));
    TAnmeldung dialog(environment());
    dialog.setWindowTitle(QStringLiteral("Mandantenwechsel"));
    answer(mrNo);
    ctrlDel(dialog);
    EXPECT_EQ(shownCaptions, QStringList{QStringLiteral("Mandantenwechsel")});
}

} // namespace
