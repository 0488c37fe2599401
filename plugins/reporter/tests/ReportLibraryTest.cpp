// Both report libraries load and answer through showform.
#include "plugins/PluginApi.h"

#include <QLibrary>
#include <gtest/gtest.h>

// Loads the plug-in under each name it is built as, resolves showform, and calls it with a null
// parent and CRLF-separated parameters naming a report in a folder that does not exist; a null
// reply would fail before the prefix check.
TEST(Library, BothNamesAnswerAMissingReportWithModalResultFalse)
{
    for (const char* name : {"libzqReporter4.so", "libzqReporter.so"}) {
        QLibrary lib(QStringLiteral(VAMO_PLUGIN_DIR "/") + QString::fromUtf8(name));
        ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
        auto showform = reinterpret_cast<ShowFormFunction>(lib.resolve("showform"));
        ASSERT_NE(showform, nullptr);
        const char* reply = showform(nullptr, "Reportname=KGibtEsNicht.fr4\r\nReportpfad=/nonexistent\r\nShowError=False\r\n");
        ASSERT_NE(reply, nullptr);
        EXPECT_TRUE(QByteArray(reply).startsWith("ModalResult=False\r\nFehler=")) << reply;
    }
}
