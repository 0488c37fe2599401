// The lookup from an edit's button to the record, through the main window's dispatcher: the shipped KST list on a
// client database, narrowed by a search word and chosen with Enter; and a bank lookup handed to the postcode
// plug-in (here the echo plug-in under that name).
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "shell/tests/lookup/LookupFixture.h"
#include "tests/ModalDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <functional>

using namespace vamo::test;
using namespace vamo::shell;
using vamo::lookup::TFGridButton;

namespace {

QString sourceFolder(const QString& relative)
{
    const QByteArray source = qgetenv("VAMO_SOURCE_DIR");
    if (!source.isEmpty())
        return QDir(QString::fromLocal8Bit(source)).filePath(relative);
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo(dir.filePath(relative)).isDir())
            return dir.filePath(relative);
    } while (dir.cdUp());
    return {};
}

// Runs `open`, which shows the lookup list modally, and `act` on the list once it has read its rows; false when no
// list was shown.
bool onList(const std::function<void()>& open, const std::function<void(TFGridButton&)>& act)
{
    return vamo::test::driveModal<TFGridButton>(open, [](TFGridButton& list) { return list.TA_1->Active(); }, act);
}

void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct LookupEndToEnd : LookupFixture {
    FormRegistry registry;
    std::unique_ptr<TFHaupt> window;
    QByteArray savedShare;
    std::vector<MessageRequest> messages;

    void SetUp() override
    {
        LookupFixture::SetUp();
        const QString shipped = sourceFolder(QStringLiteral("app/resources"));
        ASSERT_FALSE(shipped.isEmpty());
        savedShare = qgetenv("VAMO_SHARE");
        qputenv("VAMO_SHARE", shipped.toLocal8Bit());
        BasisDefs().SetValue(QStringLiteral("MandPfad"), dir.file(QStringLiteral("client")) + QLatin1Char('/'));
        QDir().mkpath(dir.file(QStringLiteral("plugins")));
        QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
        if (build.isEmpty())
            build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        QFile::copy(build + QStringLiteral("/app/plugins/libzqEcho.so"), dir.file(QStringLiteral("plugins/libzqBRQPLZ.so")));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrOk);
        });
        MainWindowSetup s;
        s.forms = &registry;
        s.database = &client.db();
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.pluginFolder = dir.file(QStringLiteral("plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<TFHaupt>(s);
    }
    void TearDown() override
    {
        window.reset();
        setMessageSeam({});
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
        qputenv("VAMO_SHARE", savedShare);
        LookupFixture::TearDown();
    }
};

// A record with KSTNR and NAME and an edit on its KSTNR whose lookup names the list KST.
struct KstEdit {
    TMemTable record;
    TDataSource src;
    QWidget form;
    TsEdit* edit = new TsEdit(&form);
    explicit KstEdit(const QVariant& kstnr)
    {
        record.FieldDefs().Add("KSTNR", ftFloat);
        record.FieldDefs().Add("NAME", ftString, 30);
        record.CreateTable();
        record.Open();
        record.AppendRecord({kstnr, "Auftrag"});
        src.SetDataSet(&record);
        edit->SetDataSource(&src);
        edit->SetDataField(QStringLiteral("KSTNR"));
        edit->Dialog.Dialog = QStringLiteral("kst");
        edit->Dialog.Start = QStringLiteral("KSTNR=KSTNR");
        edit->Dialog.Return = QStringLiteral("KSTNR=KSTNR\r\nNAME=BEZEICH1");
        edit->SetButtonStyle(ebsGridButton);
        form.show();
    }
};

TEST_F(LookupEndToEnd, EditButtonChoosesACostCentreIntoTheRecord)
{
    KstEdit k(QVariant{});
    TMemTable& record = k.record;
    TsEdit* edit = k.edit;

    int rows = -1;
    QString designerMeanwhile;
    EXPECT_TRUE(onList([&] { edit->ButtonClick(); }, [&](TFGridButton& list) {
        designerMeanwhile = BasisDefs().GetValue(QStringLiteral("Designer"));
        list.ED_Mask->setText(QStringLiteral("+1"));
        list.Search();
        // The list reads in pages: count by walking it, not by the rows loaded so far.
        rows = 0;
        for (list.TA_1->First(); !list.TA_1->Eof(); list.TA_1->Next())
            ++rows;
        list.TA_1->First();
        list.TA_1->Next(); // 1000 after 100
        press(list.GR_1, Qt::Key_Return);
    }));
    EXPECT_EQ(rows, 3); // 100, 1000, 1010
    // The dispatcher sets the designer right before it serves the lookup; the list blocks it only while it shows.
    EXPECT_EQ(designerMeanwhile, "0");
    EXPECT_NE(BasisDefs().GetValue(QStringLiteral("Designer")), "0");
    EXPECT_EQ(record.State(), dsEdit);
    EXPECT_EQ(record.FieldByName("KSTNR").AsInteger(), 1000);
    EXPECT_EQ(record.FieldByName("NAME").AsString(), "Verwaltung");
    EXPECT_TRUE(messages.empty());
}

TEST_F(LookupEndToEnd, CancelWritesNothingAndAMissingListIsReported)
{
    KstEdit k(4711);
    TMemTable& record = k.record;
    TsEdit* edit = k.edit;
    QString positioned;
    QString reply;
    EXPECT_TRUE(onList(
        [&] { reply = BasisDefs().ExecuteCommand(edit, edit, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1); },
        [&](TFGridButton& list) {
            positioned = list.TA_1->FieldByName("KSTNR").AsString();
            list.NavBar->ButtonClick(list.NavBar->Button("CANCEL"));
        }));
    EXPECT_EQ(positioned, "4711");
    EXPECT_EQ(reply, "");
    EXPECT_EQ(record.State(), dsBrowse);

    edit->Dialog.Dialog = QStringLiteral("GIBTESNICHT");
    EXPECT_EQ(BasisDefs().ExecuteCommand(edit, edit, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "HAUPT_452");
    EXPECT_TRUE(messages[0].text.contains("GIBTESNICHT.GBTN"));
    // A name with a folder is refused as not found.
    edit->Dialog.Dialog = QStringLiteral("../KST");
    EXPECT_EQ(BasisDefs().ExecuteCommand(edit, edit, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1), "");
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(LookupEndToEnd, BanksGoToThePostcodePlugin)
{
    const QString request = QStringLiteral("Start=\r\nReturn=BLZ=BLZ\r\nFilter=\r\nDialog=Banken");
    const QString reply = BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("zqGridBtn.dll"), 1, request);
    EXPECT_TRUE(reply.contains(QStringLiteral("Dialog=Banken"))) << reply.toStdString();
    EXPECT_TRUE(messages.empty());
}

// A navigation bar over the KST table (its filter optional) whose lookup locates the reply in that table.
struct KstBar {
    TsTable table;
    TDataSource src;
    QWidget form;
    vamo::grid::TsNavBar* bar = new vamo::grid::TsNavBar(&form);
    explicit KstBar(const QString& filter = {})
    {
        table.SetSQL(QStringLiteral("select KSTNR, BEZEICH1 from KST order by KSTNR"));
        table.CheckDatabase();
        table.SetFilter(filter);
        table.SetFiltered(!filter.isEmpty());
        table.Open();
        src.SetDataSet(&table);
        bar->SetDataSource(&src);
        bar->Dialog.Dialog = QStringLiteral("KST");
        bar->Dialog.Locate = true;
        bar->Dialog.Start = QStringLiteral("KSTNR=KSTNR");
        bar->Dialog.Return = QStringLiteral("KSTNR=KSTNR");
    }
    // Shows the list, takes its last row, and answers the KSTNR taken.
    int chooseLast()
    {
        int last = 0;
        QString result;
        EXPECT_TRUE(onList(
            [&] { vamo::grid::TsNavBar::ExecuteDialog(&form, bar, &src, bar->Dialog, QString(), QString(), result); },
            [&](TFGridButton& list) {
                list.TA_1->Last();
                last = list.TA_1->FieldByName("KSTNR").AsInteger();
                list.NavBar->ButtonClick(list.NavBar->Button("SAVE"));
            }));
        return last;
    }
};

TEST_F(LookupEndToEnd, NavigationBarLookupLocatesTheChosenRow)
{
    KstBar k;
    EXPECT_EQ(k.chooseLast(), 4711);
    EXPECT_EQ(k.table.FieldByName("KSTNR").AsInteger(), 4711);
    EXPECT_EQ(k.table.State(), dsBrowse);
}

TEST_F(LookupEndToEnd, NavigationBarLookupListIsFilteredLikeTheBarsDataSet)
{
    KstBar k(QStringLiteral("KSTNR < 2000"));
    EXPECT_EQ(k.chooseLast(), 1010); // 4711 lies outside the filter
    EXPECT_EQ(k.table.FieldByName("KSTNR").AsInteger(), 1010);
}

} // namespace
