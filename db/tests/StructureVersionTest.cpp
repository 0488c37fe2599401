// The shipped structure and the program version move together: db/MetaDaten is recorded for the version in
// db/structure-versions.txt, a change of the folder without a new version fails here, and the recording command
// raises the version and records the structure so that every existing client takes it at its next logon.
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "db/tests/StructureRecord.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::dbtest;

namespace {

QString sourceRoot()
{
    const QString meta = vamo::metadaten::metaDatenFolder();
    return meta.isEmpty() ? QString() : QDir::cleanPath(meta + QStringLiteral("/../.."));
}

QString releaseFixture(const char* version)
{
    return sourceRoot() + QStringLiteral("/db/tests/release-%1/MetaDaten").arg(QLatin1String(version));
}

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

// A copy of the parts of the source tree the record concerns.
struct TreeCopy {
    vamo::test::TempDir dir;
    bool made = true;

    explicit TreeCopy(const QString& root)
    {
        made = copyFile(root + QStringLiteral("/CMakeLists.txt"), path(QStringLiteral("CMakeLists.txt"))) &&
               copyFile(root + QStringLiteral("/db/structure-versions.txt"), path(QStringLiteral("db/structure-versions.txt")));
        const QDir meta(root + QStringLiteral("/db/MetaDaten"));
        for (const QString& name : meta.entryList(QDir::Files))
            made = made && copyFile(meta.filePath(name), path(QStringLiteral("db/MetaDaten/") + name));
    }
    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }
    QString meta(const char* name) const { return path(QStringLiteral("db/MetaDaten/") + QLatin1String(name)); }
    QString version() const { return projectVersion(path(QStringLiteral("CMakeLists.txt"))); }
    void edit(const QString& file, const std::function<void(QByteArray&)>& change) const
    {
        QByteArray bytes = vamo::test::readAll(file);
        change(bytes);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void setVersion(const QString& version) const
    {
        edit(path(QStringLiteral("CMakeLists.txt")), [&](QByteArray& text) {
            const QString old = QStringLiteral("project(vamo VERSION %1 ").arg(this->version());
            text.replace(old.toUtf8(), QStringLiteral("project(vamo VERSION %1 ").arg(version).toUtf8());
        });
    }
    // scripts/record-structure.sh of the source tree run on this copy; answers its output.
    QString record() const
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {sourceRoot() + QStringLiteral("/scripts/record-structure.sh"), dir.path()});
        script.waitForFinished(60000);
        const QString out = QString::fromUtf8(script.readAll());
        EXPECT_EQ(script.exitCode(), 0) << out.toStdString();
        return out;
    }
};

// The next version as the recording command raises it: one more in the last place.
QString raised(const QString& version)
{
    const qsizetype dot = version.lastIndexOf(u'.');
    return version.left(dot + 1) + QString::number(version.mid(dot + 1).toInt() + 1);
}

class StructureVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = sourceRoot();
        if (root.isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
    }
    QString root;
};

// CI's check: the shipped structure is the one recorded last, for this program's version.
TEST_F(StructureVersion, TheShippedStructureIsRecordedForTheProgramsVersion)
{
    EXPECT_EQ(projectVersion(root + QStringLiteral("/CMakeLists.txt")), QStringLiteral(VAMO_VERSION));
    const QString problem = structureRecordProblem(root, QStringLiteral(VAMO_VERSION));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// The clients of release 1.0.2 that the logon tests upgrade are made from what that release shipped.
TEST_F(StructureVersion, TheReleaseFixtureIsTheStructureRecordedForItsVersion)
{
    QString recorded;
    for (const RecordedStructure& r : readStructureRecord(root + QStringLiteral("/db/structure-versions.txt"))) {
        if (r.version == QLatin1String("1.0.2"))
            recorded = r.fingerprint;
    }
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_EQ(structureFingerprint(releaseFixture("1.0.2")), recorded);
    EXPECT_NE(structureFingerprint(root + QStringLiteral("/db/MetaDaten")), recorded);
}

// A change of the folder fails the check until the recording command has run; the command raises the version unless
// it was raised already, and a second run changes nothing. Line ends alone and a new version alone change nothing.
TEST_F(StructureVersion, AChangeOfTheStructureNeedsANewVersionThatTheCommandRecords)
{
    struct Case {
        const char* name;
        std::function<void(const TreeCopy&)> change;
        bool fails;            // the check fails after the change
        const char* newVersion; // the version the command leaves: "+" one more in the last place, "" unchanged
    };
    const Case cases[] = {
        {"a new exception",
         [](const TreeCopy& t) {
             t.edit(t.meta("vamo_trigger.meta"), [](QByteArray& b) { b.append("CREATE EXCEPTION BRQ_NEU 'neu';\r\n--\r\n"); });
         },
         true, "+"},
        {"a new table file",
         [](const TreeCopy& t) {
             QFile f(t.meta("vamo_neu.meta"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[K_NEU.FELDER]\r\nNR=BRQ_LONG\r\n--\r\n");
         },
         true, "+"},
        {"a removed file", [](const TreeCopy& t) { ASSERT_TRUE(QFile::remove(t.meta("vamo_views.meta"))); }, true, "+"},
        {"changed default data",
         [](const TreeCopy& t) { t.edit(t.meta("vorgabe_vamo.xml"), [](QByteArray& b) { b.append("\r\n"); }); }, true,
         "+"},
        {"a new version raised by hand with the change",
         [](const TreeCopy& t) {
             t.edit(t.meta("brq_system.meta"), [](QByteArray& b) { b.append("--\r\n"); });
             t.setVersion(QStringLiteral("7.0"));
         },
         true, "7.0"},
        {"line ends only",
         [](const TreeCopy& t) { t.edit(t.meta("brq_system.meta"), [](QByteArray& b) { b.replace("\r\n", "\n"); }); },
         false, ""},
        {"a new version alone", [](const TreeCopy& t) { t.setVersion(QStringLiteral("7.0")); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TreeCopy tree(root);
        ASSERT_TRUE(tree.made);
        const QString before = tree.version();
        ASSERT_TRUE(structureRecordProblem(tree.dir.path(), before).isEmpty());
        c.change(tree);
        const QString version = tree.version();
        const QString problem = structureRecordProblem(tree.dir.path(), version);
        EXPECT_EQ(!problem.isEmpty(), c.fails) << problem.toStdString();
        if (c.fails) {
            EXPECT_TRUE(problem.contains(QLatin1String("bash scripts/record-structure.sh"))) << problem.toStdString();
        }

        tree.record();
        QString expected = QString::fromLatin1(c.newVersion);
        if (expected == QLatin1String("+"))
            expected = raised(before);
        else if (expected.isEmpty())
            expected = version;
        EXPECT_EQ(tree.version(), expected);
        const QString after = structureRecordProblem(tree.dir.path(), tree.version());
        EXPECT_TRUE(after.isEmpty()) << after.toStdString();
        const auto record = readStructureRecord(tree.path(QStringLiteral("db/structure-versions.txt")));
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.back().version, c.fails ? expected : before);
        const size_t lines = record.size();
        EXPECT_TRUE(tree.record().contains(QLatin1String("nothing to do")));
        EXPECT_EQ(readStructureRecord(tree.path(QStringLiteral("db/structure-versions.txt"))).size(), lines);
        EXPECT_EQ(tree.version(), expected);
    }
}

// A program older than the structure recorded last, and a record whose versions do not rise, fail the check.
TEST_F(StructureVersion, AnOlderProgramOrAFallingRecordFails)
{
    const TreeCopy tree(root);
    ASSERT_TRUE(tree.made);
    EXPECT_FALSE(structureRecordProblem(tree.dir.path(), QStringLiteral("1.0.1")).isEmpty());
    tree.edit(tree.path(QStringLiteral("db/structure-versions.txt")),
              [](QByteArray& b) { b.append("0.9 0000\n"); });
    EXPECT_FALSE(structureRecordProblem(tree.dir.path(), tree.version()).isEmpty());
}

} // namespace
