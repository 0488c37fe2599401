// The memo's F4 through the real main window and a real plug-in library: the memo's content goes to the text
// editor (a test editor that adds a paragraph), and the reply becomes the memo's content, written at the next post.
#include "framework/controls/TsMemo.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace vamo::shell;

TEST(EditorExchange, F4InAMemoEditsItsTextThroughTheEditorPlugIn)
{
    const QString plugins =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../plugins/editorvariant"));
    ASSERT_TRUE(QFileInfo::exists(plugins + QStringLiteral("/libzqEditor.so"))) << plugins.toStdString();
    QStringList messages;
    setMessageSeam([&messages](const MessageRequest& r) {
        messages << r.text;
        return int(mrOk);
    });
    vamo::test::TempDir dir;
    FormRegistry registry;
    MainWindowSetup setup;
    setup.forms = &registry;
    setup.dataRoot = dir.file(QStringLiteral("root"));
    setup.pluginFolder = plugins;
    setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    TFHaupt window(setup);

    TMemTable notes;
    notes.FieldDefs().Add("ID", ftInteger);
    notes.FieldDefs().Add("TEXT", ftMemo);
    notes.CreateTable();
    notes.Open();
    notes.AppendRecord({1, QByteArray("Erste Zeile")});
    TDataSource source;
    source.SetDataSet(&notes);
    TsMemo memo(&window);
    memo.SetDataSource(&source);
    memo.SetDataField("TEXT");

    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(&memo, &f4);
    setMessageSeam({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(memo.toPlainText().startsWith(QStringLiteral("Erste Zeile"))) << memo.toPlainText().toStdString();
    EXPECT_TRUE(memo.toPlainText().trimmed().endsWith(QStringLiteral("bearbeitet"))) << memo.toPlainText().toStdString();
    EXPECT_EQ(notes.State(), dsEdit);
    notes.Post();
    const QByteArray stored = notes.FieldByName("TEXT").AsBytes();
    // The memo held plain text: it stays plain text with the editor's words.
    EXPECT_FALSE(stored.startsWith("{\\rtf")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("bearbeitet")) << stored.toStdString();
}
