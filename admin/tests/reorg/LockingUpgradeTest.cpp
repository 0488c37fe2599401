// A client database from before logon rows belonged to one program: LOCKING with its unique key on (DATEI,
// REFERENZ), no table LOCKING_NAME, rows in LOCKING. The reorganisation brings it to the shipped structure and keeps
// the rows; afterwards two programs of one operator on one computer each hold a logon row of their own.
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "admin/tests/reorg/ReorgFixture.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/table/Locking.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using vamo::test::ReorgRun;
using vamo::test::TempDatabase;
using vamo::test::TempDir;
using vamo::test::writeMeta;

namespace {

// The body of the procedure before: it reads LOCKING by (DATEI, REFERENZ), as every earlier body did.
const char* const oldLock20 = R"(CREATE PROCEDURE BRQ_LOCK20 (DATEI VARCHAR(40), REFERENZ VARCHAR(255), BEDIENER VARCHAR(50),
  RECHNER VARCHAR(50), DATUM DATE, AKTION VARCHAR(10))
RETURNS (ERRCODE INTEGER, ABEDIENER VARCHAR(50), ARECHNER VARCHAR(50), ADATUM DATE)
AS
BEGIN
  ERRCODE = 0;
  FOR SELECT BEDIENER, RECHNER, DATUM FROM LOCKING WHERE DATEI = :DATEI AND REFERENZ = :REFERENZ
    INTO :ABEDIENER, :ARECHNER, :ADATUM
  DO
    ERRCODE = 3;
  SUSPEND;
END
--
)";

QString shippedText(const QString& folder, const char* name)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return vamo::codec::fromWin1252(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

class LockingUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        shipped = vamo::metadaten::metaDatenFolder();
        if (shipped.isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
        BasisDefs().Database = &t.db();
    }
    void TearDown() override { BasisDefs().Database = nullptr; }
    int apply(const QString& folder)
    {
        ReorgRun run(t.path(), folder);
        EXPECT_TRUE(run.reorg->Check()) << run.all().toStdString();
        const int failed = run.reorg->RunTodo();
        EXPECT_EQ(failed, 0) << run.all().toStdString();
        return failed;
    }
    TempDatabase t;
    TempDir dir;
    QString shipped;
};

TEST_F(LockingUpgrade, AnEarlierLockingTableIsReorganisedWithItsRows)
{
    const QString domains = shippedText(shipped, "brq_domaenen.meta");
    QString system = shippedText(shipped, "brq_system.meta");
    ASSERT_FALSE(domains.isEmpty());
    ASSERT_TRUE(system.contains(QLatin1String("LOCKING_KEY=*,+,DATEI,REFERENZ,VERBINDUNG\n")));
    const qsizetype names = system.indexOf(QLatin1String("[LOCKING_NAME.FELDER]"));
    const qsizetype namesEnd = system.indexOf(QLatin1String("--\n"), system.indexOf(QLatin1String("[LOCKING_NAME.INDIZES]")));
    ASSERT_TRUE(names >= 0 && namesEnd > names);
    QString before = system;
    before.remove(names, namesEnd + 3 - names);
    before.replace(QLatin1String("LOCKING_KEY=*,+,DATEI,REFERENZ,VERBINDUNG\n"), QLatin1String("LOCKING_KEY=*,+,DATEI,REFERENZ\n"));

    const QString v1 = QDir(dir.path()).filePath(QStringLiteral("v1"));
    writeMeta(v1, QStringLiteral("brq_domaenen.meta"), domains);
    writeMeta(v1, QStringLiteral("brq_system.meta"), before);
    writeMeta(v1, QStringLiteral("BRQ_LOCK20.meta"), QString::fromLatin1(oldLock20));
    ASSERT_EQ(apply(v1), 0);
    // A logon row and a record lock of a program of that time (its attachment long gone).
    t.db().ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG, ANZAHL) "
                                           "values ('$BEDIENER$', 'NEU_VAMO', 'NEU_VAMO', 'ws9', 999999, 1)"));
    t.db().ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, VERBINDUNG, ANZAHL) "
                                           "values ('KST', '100', 'NEU_VAMO', 'ws9', 999999, 2)"));

    const QString v2 = QDir(dir.path()).filePath(QStringLiteral("v2"));
    writeMeta(v2, QStringLiteral("brq_domaenen.meta"), domains);
    writeMeta(v2, QStringLiteral("brq_system.meta"), system);
    writeMeta(v2, QStringLiteral("BRQ_LOCK20.meta"), shippedText(shipped, "BRQ_LOCK20.meta"));
    ASSERT_EQ(apply(v2), 0);
    {
        ReorgRun again(t.path(), v2);
        EXPECT_TRUE(again.reorg->Check()) << again.all().toStdString();
        EXPECT_TRUE(again.reorg->todo().isEmpty()) << again.all().toStdString();
    }
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select count(*) from LOCKING")).value(0).toInt(), 2);

    // Two programs of NEU on ws9: each its own logon row; the row of the gone program is free and goes.
    const vamo::table::LockIdentity neu{QStringLiteral("NEU_VAMO"), QStringLiteral("NEU"), QStringLiteral("ws9"),
                                        QDateTime(QDate(2026, 3, 2), QTime(8, 0))};
    TsDatabase first, second;
    first.Open(t.path(), vamo::test::embeddedParams());
    second.Open(t.path(), vamo::test::embeddedParams());
    for (TsDatabase* program : {&first, &second}) {
        EXPECT_EQ(callLockProcedure(*program, vamo::table::sessionDatei, QStringLiteral("NEU"), neu, true).errCode, 0);
        EXPECT_EQ(callLockProcedure(*program, QStringLiteral("KST"), QStringLiteral("100"), neu, true).errCode, 0);
    }
    vamo::table::clearStaleLocks(t.db());
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select count(*) from LOCKING where DATEI = '$BEDIENER$'")).value(0).toInt(), 2);
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select count(*) from LOCKING where DATEI = 'KST'")).value(0).toInt(), 2);
    EXPECT_EQ(vamo::table::loggedOnPrograms(t.db()).size(), 2u);
}

} // namespace
