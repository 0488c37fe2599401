// Reading a source of an import definition: a failed read leaves nothing of an earlier source behind.
#include "InterfaceRecord.h"
#include "exchange/import/ImportKinds.h"
#include "exchange/import/Mapping.h"
#include "exchange/import/TDM_ImpExp.h"
#include "framework/data/MemTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vamo::exchange::import;

namespace {

// Writes the content under the given name in the temporary directory and returns the full path.
// Whether open and write succeed is not checked.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(ImportSources, FailedReadAfterAGoodOneLeavesTargetAndMappingEmpty)
{
    QTemporaryDir dir;
    // A single TDM_ImpExp is shared by all cases, so its TA_Zuord mapping carries over from one
    // read to the next unless a read clears it.
    TDM_ImpExp dm(nullptr);
    dm.LogMode = true;
    const QString good = writeFile(dir, "gut.xml",
                                   "<BRQDATEN><DATEN><Table TableName=\"A\"><ROW KST=\"100\" BETRAG=\"1,5\"/>"
                                   "<ROW KST=\"200\" BETRAG=\"2\"/></Table></DATEN></BRQDATEN>");
    // The XML is cut off mid-element and cannot be parsed.
    const QString broken = writeFile(dir, "kaputt.xml", "<BRQDATEN><DATEN><Table><ROW KST=\"300\"");
    const QString csv = writeFile(dir, "gut.csv", "KST;BETRAG\r\n100;1\r\n");
    struct Case {
        QString good;
        QString bad;
        const char* kind;
    };
    // Each case pairs a readable source with an unreadable one of the given kind: a truncated XML,
    // a missing CSV, and a BRQVAMO.STD file whose second posting record has "xx0324" placed at
    // position 18.
    const Case cases[] = {
        {good, broken, "XML"},
        {csv, broken, "XML"},
        {good, dir.filePath(QStringLiteral("fehlt.csv")), "CSV"},
        {csv,
         writeFile(dir, "BRQVAMO.STD",
                   vamo::exchange::test::InterfaceRecord::posting().bytes()
                       + vamo::exchange::test::InterfaceRecord::posting().at(18, QStringLiteral("xx0324")).bytes()),
         "BRQVAMO.STD"},
    };
    for (const Case& c : cases) {
        // A new target per case, so only the failed read can empty it.
        TMemTable target;
        ASSERT_TRUE(dm.ReadSource(QString::fromLatin1(c.kind), c.good, QString(), target, 0, 0)) << c.good.toStdString();
        ASSERT_GT(target.RecordCount(), 0);
        ASSERT_FALSE(mappingRows(dm.TA_Zuord).empty());
        EXPECT_FALSE(dm.ReadSource(QString::fromLatin1(c.kind), c.bad, QString(), target, 0, 0)) << c.bad.toStdString();
        // A failed read may close the target or leave it open with no rows. Either way its field
        // definitions and the mapping from the good read must be gone.
        EXPECT_TRUE(!target.Active() || target.RecordCount() == 0) << c.bad.toStdString();
        EXPECT_EQ(target.FieldDefs().Count(), 0) << c.bad.toStdString();
        EXPECT_TRUE(mappingRows(dm.TA_Zuord).empty()) << c.bad.toStdString();
    }
}

} // namespace
