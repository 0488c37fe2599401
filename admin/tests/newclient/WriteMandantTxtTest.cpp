// Writing a new client's file: a failure is a message and a false result, never an exception out of the wizard.
#include "admin/logon/ClientFile.h"
#include "admin/newclient/NewClientProcess.h"
#include "admin/tests/logon/LogonFixture.h"
#include "tests/TestApplication.h"

#include <QDir>
#include <QFileInfo>

using namespace vamo::logon;
using vamo::logon::test::LogonFixture;

namespace {

class WriteMandantTxt : public LogonFixture {};

TEST_F(WriteMandantTxt, FailuresAreMessagesAndWritesCompleteTheFolder)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    root.write(QStringLiteral("Mandanten/Datei"), "a file where the client folder belongs");
    QDir().mkpath(dataRoot + QStringLiteral("Mandanten/Neu"));
    const QString file = dataRoot + QStringLiteral("Mandanten/Neu/Mandant.txt");
    struct Case {
        const char* name;
        QString clientFile;
        QString user;
        bool written;
    };
    const Case cases[] = {
        {"Unwritable", dataRoot + QStringLiteral("Mandanten/Datei/Mandant.txt"), QStringLiteral("SYSDBA"), false},
        {"UserNotStorable", file, QStringLiteral("SYS^DBA"), false},
        {"Written", file, QStringLiteral("SYSDBA"), true},
    };
    for (const Case& c : cases) {
        shownTexts.clear();
        shownCaptions.clear();
        bool ok = false;
        EXPECT_NO_THROW(ok = vamo::newclient::WriteMandantTxt(c.clientFile, QStringLiteral("BRQ.GDB"), {}, c.user,
                                                               QStringLiteral("pw"), QStringLiteral("1_Neu"), true,
                                                               QStringLiteral("Neuanlage")))
            << c.name;
        EXPECT_EQ(ok, c.written) << c.name;
        EXPECT_EQ(shownTexts.size(), c.written ? 0 : 1) << c.name;
        EXPECT_EQ(shownCaptions.value(0, QStringLiteral("Neuanlage")), QStringLiteral("Neuanlage")) << c.name;
        EXPECT_EQ(QFileInfo::exists(file), c.written) << c.name;
    }
    const auto m = MandantFile::Load(file);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->databaseUser(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(m->value(mandant_key::Mandname), QStringLiteral("1_Neu"));
    for (const char* sub : {"Reports", "Masken", "Grids"})
        EXPECT_TRUE(QFileInfo(dataRoot + QStringLiteral("Mandanten/Neu/") + QString::fromLatin1(sub)).isDir()) << sub;
    EXPECT_EQ(expectedFailures.texts().size(), 2);
}

} // namespace
