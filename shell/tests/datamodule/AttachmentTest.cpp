// Attachments of a master record through the real archive plug-in.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/plugin/PluginLibraries.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace vamo::datamodule;

namespace {

// The fixture loads the real archive plug-in from the build folder, or from one level above the
// test binary. It sets the client and archive paths inside a temporary folder and routes command
// requests to the plug-in. It answers every message question with yes and records the question's
// key.
class Attachments : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
        if (build.isEmpty())
            build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        libs = std::make_unique<vamo::shell::PluginLibraries>(build + QStringLiteral("/app/plugins"));
        ASSERT_TRUE(QFileInfo::exists(libs->folder() + QStringLiteral("/libzqArchiv.so")));
        // The archive folder lies inside the client folder. The year 2024 gives the Archiv/2024
        // subfolder checked later. A password is set so the test can check that it is never sent.
        defs.SetValue(QStringLiteral("MandPfad"), dir.path() + QStringLiteral("/"));
        defs.SetValue(QStringLiteral("ArchivPfad"), dir.path() + QStringLiteral("/Archiv/"));
        defs.SetValue(QStringLiteral("ArchivJahr"), QStringLiteral("2024"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("MAI"));
        defs.SetValue(QStringLiteral("BedPass"), QStringLiteral("geheim"));
        // The plug-in call as the dispatcher makes it: the start text plus the client's standard values.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            // Only the start text built by the data module is kept in sent, before the standard
            // values are appended, so the checks look at what the data module itself sends.
            sent = r.Start;
            const QString params = r.Start + QStringLiteral("Bedname=MAI\r\nMandPfad=") + dir.path() +
                                   QStringLiteral("/\r\n");
            // Parameters go to the plug-in encoded as windows-1252, and the reply is decoded the
            // same way, so umlauts such as 'ä' pass through both directions.
            const auto outcome = libs->call(r.Name, QStringEncoder("windows-1252").encode(params), nullptr);
            result = QStringDecoder("windows-1252").decode(outcome.reply);
        };
        // Answering yes lets delete confirmations go ahead. TearDown clears the seam so later
        // tests get the normal dialogs.
        setMessageSeam([this](const MessageRequest& m) {
            asked << m.key;
            return int(mrYes);
        });
        // The list table holds the attachment entries. The record is one master record with KSTNR
        // 100 and an empty ANLAGE memo, where the stored list is written.
        TDM_Vamo::DefineAttachmentFields(list.FieldDefs());
        list.Open();
        record.FieldDefs().Add(QStringLiteral("KSTNR"), ftInteger);
        record.FieldDefs().Add(QStringLiteral("ANLAGE"), ftMemo);
        record.Open();
        record.AppendRecord({100, QVariant()});
    }
    void TearDown() override { setMessageSeam({}); }

    vamo::test::TempDir dir;
    std::unique_ptr<vamo::shell::PluginLibraries> libs;
    TBasisDefs defs;
    // Members are built in declaration order, so defs already exists when dm is constructed with
    // it.
    TDM_Vamo dm{defs};
    TMemTable list, record;
    QString sent;
    QStringList asked;
};

TEST_F(Attachments, ArchivedTextIsListedStoredAndReloaded)
{
    dm.LoadAttachments(list, record, QStringLiteral("KST"));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(asked.isEmpty()); // an empty ANLAGE is no error

    // Archiving a text appends one entry with running number 1, the configured year, extension txt
    // and the user name. The plug-in writes the file as Archiv/2024/1.txt.
    dm.ArchiveText(nullptr, list, QStringLiteral("KST|100"), QStringLiteral("Protokoll"), QStringLiteral("Abschluss"),
                   {QStringLiteral("Zeile 1"), QStringLiteral("Zeile ä")});
    EXPECT_FALSE(sent.contains(QStringLiteral("geheim"))); // the plug-in gets the archive list only
    EXPECT_TRUE(sent.contains(QStringLiteral("Betreff=Protokoll")));
    ASSERT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("Lfdnr")).AsInteger(), 1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("Jahr")).AsInteger(), 2024);
    EXPECT_EQ(list.FieldByName(QStringLiteral("FileExt")).AsString(), QStringLiteral("txt"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("FileSize")).AsInteger(), 18);
    EXPECT_EQ(list.FieldByName(QStringLiteral("CreateBed")).AsString(), QStringLiteral("MAI"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Archiv/2024/1.txt")));
    EXPECT_TRUE(defs.List(QStringLiteral("Archiv")).isEmpty());

    // StoreAttachments writes the list into ANLAGE. Loading that into a fresh table gives back the
    // same entry.
    dm.StoreAttachments(list, record);
    EXPECT_FALSE(record.FieldByName(QStringLiteral("ANLAGE")).AsString().isEmpty());
    TMemTable reloaded;
    TDM_Vamo::DefineAttachmentFields(reloaded.FieldDefs());
    dm.LoadAttachments(reloaded, record, QStringLiteral("KST"));
    EXPECT_EQ(reloaded.RecordCount(), 1);
    EXPECT_EQ(reloaded.FieldByName(QStringLiteral("Betreff")).AsString(), QStringLiteral("Protokoll"));

    // Showing it unchanged touches nothing.
    const QString before = record.FieldByName(QStringLiteral("ANLAGE")).AsString();
    dm.ShowAttachment(reloaded, nullptr, &record);
    EXPECT_EQ(record.FieldByName(QStringLiteral("ANLAGE")).AsString(), before);

    // Deleting asks the confirmation KTOOL_1141 once, which the seam answers with yes, and removes
    // the entry. On an empty list no question is asked.
    dm.DeleteAttachment(reloaded, record);
    EXPECT_EQ(asked, QStringList{QStringLiteral("KTOOL_1141")});
    EXPECT_TRUE(reloaded.IsEmpty());
    asked.clear();
    dm.DeleteAttachment(reloaded, record); // nothing to delete: no question
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Attachments, RecordWithoutAnlageAndArchiveOutsideTheClientFolder)
{
    TMemTable other;
    other.FieldDefs().Add(QStringLiteral("KSTNR"), ftInteger);
    other.Open();
    other.AppendRecord({1});
    // A record without an ANLAGE field gives the message KTOOL_1149 instead of failing.
    dm.LoadAttachments(list, other, QStringLiteral("KST"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("KTOOL_1149")});

    // With the archive path moved outside the client folder, the plug-in refuses the text.
    defs.SetValue(QStringLiteral("ArchivPfad"), QDir::tempPath() + QStringLiteral("/anderswo/"));
    dm.ArchiveText(nullptr, list, QStringLiteral("X|1"), QStringLiteral("s"), QStringLiteral("k"), {QStringLiteral("x")});
    EXPECT_TRUE(list.IsEmpty()); // refused by the plug-in: nothing appended
}

// The subject of a document was changed in the archive since the list was stored (the list says "Alt", the
// archive "Protokoll"). Showing it from a form takes the archive's subject into the list and the record only where
// the form's level allows a change; below that the archive is asked to show it read only and nothing is stored.
TEST_F(Attachments, AChangedSubjectIsStoredOnlyFromAFormThatMayChange)
{
    dm.ArchiveText(nullptr, list, QStringLiteral("KST|100"), QStringLiteral("Protokoll"), QStringLiteral("Abschluss"),
                   {QStringLiteral("Zeile 1")});
    ASSERT_EQ(list.RecordCount(), 1);
    struct Case {
        int level;
        bool stored;
    };
    // Levels 0 to 2 allow a change and level 3 does not.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Each round first puts "Alt" back into the list and the record, so every level starts
        // from the same stored state.
        list.Edit();
        list.FieldByName(QStringLiteral("Betreff")).SetAsString(QStringLiteral("Alt"));
        list.Post();
        dm.StoreAttachments(list, record);
        const QString before = record.FieldByName(QStringLiteral("ANLAGE")).AsString();
        vamo::forms::TsForm form;
        form.Recht = quint8(c.level);
        // A child widget is passed instead of the form itself, and the result still follows
        // form.Recht, so the level is found through the widget's form.
        QWidget onForm(&form);
        dm.ShowAttachment(list, &onForm, &record);
        // The read-only flag NurLesen=1 is sent exactly in the cases where nothing is stored.
        EXPECT_EQ(sent.contains(QStringLiteral("NurLesen=1")), !c.stored);
        EXPECT_EQ(list.FieldByName(QStringLiteral("Betreff")).AsString(),
                  c.stored ? QStringLiteral("Protokoll") : QStringLiteral("Alt"));
        const QString after = record.FieldByName(QStringLiteral("ANLAGE")).AsString();
        if (c.stored)
            EXPECT_TRUE(after.contains(QStringLiteral("Protokoll")) && !after.contains(QStringLiteral("Alt")));
        else
            EXPECT_EQ(after, before);
    }
}

} // namespace
