#include "shell/plugin/PluginLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// The plug-ins the build writes: the real ones and those built only for these tests.
class PluginLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build folder: VAMO_BUILD_DIR, else the parent of the test program's folder (<build>/shell).
        QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
        if (build.isEmpty())
            build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        plugins = build + QStringLiteral("/app/plugins");
        variants = build + QStringLiteral("/plugins/testvariants");
        ASSERT_TRUE(QFileInfo::exists(plugins + "/libzqEcho.so")) << plugins.toStdString();
    }
    QString plugins, variants;
};

TEST_F(PluginLibrariesTest, EchoRepliesWithTheParameters)
{
    PluginLibraries libs(plugins);
    const PluginOutcome out = libs.call(QStringLiteral("zqEcho.dll"), QByteArray("A=1\r\nM=\xFC\r\n"), nullptr);
    EXPECT_EQ(out.status, PluginStatus::Replied);
    EXPECT_EQ(out.reply, QByteArray("A=1\r\nM=\xFC\r\n"));
    // The same library again, named in another case: it stays loaded and answers the new call.
    EXPECT_EQ(libs.call(QStringLiteral("ZQECHO.DLL"), QByteArray("B=2"), nullptr).reply, QByteArray("B=2"));
}

TEST_F(PluginLibrariesTest, Failures)
{
    PluginLibraries libs(variants);
    EXPECT_EQ(libs.call(QStringLiteral("zqNoExport.dll"), "A=1", nullptr).status, PluginStatus::NoShowform);
    const PluginOutcome missing = libs.call(QStringLiteral("zqMissing.dll"), "A=1", nullptr);
    EXPECT_EQ(missing.status, PluginStatus::LoadError);
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_EQ(libs.call(QStringLiteral("../zqEcho.dll"), "A=1", nullptr).status, PluginStatus::BadName);
    // The plug-ins of the program folder are not reachable from another folder.
    EXPECT_EQ(libs.call(QStringLiteral("zqEcho.dll"), "A=1", nullptr).status, PluginStatus::LoadError);
}

TEST_F(PluginLibrariesTest, NotALibrary)
{
    PluginLibraries libs(QDir::tempPath());
    QFile junk(QDir::tempPath() + "/libzqJunkForVamoTest.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an ELF file");
    junk.close();
    const PluginOutcome out = libs.call(QStringLiteral("zqJunkForVamoTest.dll"), "A=1", nullptr);
    junk.remove();
    EXPECT_EQ(out.status, PluginStatus::LoadError);
    EXPECT_FALSE(out.error.isEmpty());
}

TEST_F(PluginLibrariesTest, NullReplyIsEmpty)
{
    PluginLibraries libs(variants);
    const PluginOutcome out = libs.call(QStringLiteral("zqNullReply.dll"), "A=1", nullptr);
    EXPECT_EQ(out.status, PluginStatus::Replied);
    EXPECT_TRUE(out.reply.isEmpty());
}

TEST_F(PluginLibrariesTest, LengthRules)
{
    PluginLibraries libs(variants);
    const QByteArray whole("_Length_=18\r\n\0tail", 18);
    EXPECT_EQ(libs.call(QStringLiteral("zqBinary.dll"), "", nullptr).reply, whole);
    EXPECT_EQ(libs.call(QStringLiteral("zqBinary.dll"), "Length=4\r\n", nullptr).reply, QByteArray("_Len"));
    // More than the plug-in returned: bounded by the size it reports...
    EXPECT_EQ(libs.call(QStringLiteral("zqBinary.dll"), "Length=5000\r\n", nullptr).reply,
              QByteArray("_Length_=5000\r\n\0tail", 20));
    // ...and without a reported size, by the first zero byte.
    EXPECT_EQ(libs.call(QStringLiteral("zqBinaryNoSize.dll"), "Length=5000\r\n", nullptr).reply,
              QByteArray("_Length_=5000\r\n"));
}

} // namespace
