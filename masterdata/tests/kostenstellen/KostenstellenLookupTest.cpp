// The "..." lookups of the cost-centre form, opened from the main window's dispatcher with its lookup service and
// the shipped lookup lists: the list opens, the row the user moves to and takes lands in the record and its edit;
// the search-name lookup moves to the chosen cost centre without throwing away what was typed.
#include "KostenstellenFixture.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/forms/TabControl.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/GridButton.h"
#include "framework/table/TsTable.h"
#include "masterdata/MasterDataForms.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "tests/ModalDriver.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace vamo::masterdata;
using vamo::lookup::TFGridButton;
using vamo::masterdata::test::CostCentreForm;

namespace cost_centre_lookup {

QString shippedResources() { return qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources"); }

// What the user does in the list once it is shown and read; the list's row at that moment is remembered.
struct ListStep {
    std::function<void(TFGridButton&)> act;
    bool seen = false;
    QString rowValue; // the chosen row's value of `field`
    QString field;
};

// Runs `open`, which shows the lookup list modally, and the step on the list once it has read its rows.
void onList(ListStep& step, const std::function<void()>& open)
{
    step.seen = vamo::test::driveModal<TFGridButton>(open, [](TFGridButton& list) { return list.TA_1->Active(); },
                                                     step.act);
}

// Down once and Return in the grid: the row below the start row is taken.
void downAndReturn(ListStep& step, TFGridButton& list)
{
    list.GR_1->setFocus();
    QTest::keyClick(list.GR_1, Qt::Key_Down);
    step.rowValue = list.TA_1->FieldByName(step.field).AsString();
    QTest::keyClick(list.GR_1, Qt::Key_Return);
}

// Up once and a click on the bar's "Speichern".
void upAndSave(ListStep& step, TFGridButton& list)
{
    list.GR_1->setFocus();
    QTest::keyClick(list.GR_1, Qt::Key_Up);
    step.rowValue = list.TA_1->FieldByName(step.field).AsString();
    auto* save = qobject_cast<QAbstractButton*>(list.NavBar->Button(QStringLiteral("SAVE")));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
}

struct CostCentreLookup : CostCentreForm {
    vamo::test::TempDir dir;
    vamo::shell::FormRegistry registry;
    std::unique_ptr<vamo::shell::TFHaupt> window;
    QByteArray savedShare;

    void SetUp() override
    {
        CostCentreForm::SetUp();
        savedShare = qgetenv("VAMO_SHARE");
        qputenv("VAMO_SHARE", shippedResources().toLocal8Bit());
        BasisDefs().SetValue(QStringLiteral("MandPfad"), dir.file(QStringLiteral("client")) + QLatin1Char('/'));
        registerMasterDataForms();
        registry.add(QStringLiteral("TKKostenstellen"), vamo::forms::formClassFactory(QStringLiteral("TKKostenstellen")));
        vamo::shell::MainWindowSetup s;
        s.forms = &registry;
        s.database = &client.db();
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.pluginFolder = dir.file(QStringLiteral("plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<vamo::shell::TFHaupt>(s);
        window->resize(1200, 900);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
        qputenv("VAMO_SHARE", savedShare);
        CostCentreForm::TearDown();
    }

    // The form as the menu opens it, on cost centre `kstnr`, page Stamm chosen with the mouse.
    TKKostenstellen& openOn(int kstnr)
    {
        BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("TKKostenstellen"), 0);
        TKKostenstellen* f = nullptr;
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            if (auto* k = qobject_cast<TKKostenstellen*>(sub->widget()))
                f = k;
        EXPECT_NE(f, nullptr);
        for (int i = 0; i < 20 && !f->TA_Kst->Active(); ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), kstnr));
        QTabBar* tabs = f->TC_1->bar;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        EXPECT_EQ(f->PG_0->currentIndex(), 1);
        QCoreApplication::processEvents();
        return *f;
    }
    static TsEdit* edit(TKKostenstellen& f, const char* name)
    {
        auto* e = f.findChild<TsEdit*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    static void clickDots(TsEdit* e)
    {
        auto* dots = e->findChild<QToolButton*>(QStringLiteral("SB_") + e->objectName());
        ASSERT_NE(dots, nullptr) << e->objectName().toStdString();
        QTest::mouseClick(dots, Qt::LeftButton);
    }
};

} // namespace cost_centre_lookup

using namespace cost_centre_lookup;

TEST_F(CostCentreLookup, DotsAndF4OpenTheListAndTheChosenRowLandsInTheEdit)
{
    struct Case {
        const char* edit;
        const char* field;     // the record's field the lookup returns into
        const char* listField; // the list's field it takes
        bool f4;               // F4 in the edit instead of a click on "..."
        void (*choose)(ListStep&, TFGridButton&);
    };
    // Cost centre 1000: manager 2, no activity type, no superior cost centre, group 2.
    const Case cases[] = {
        {"ED_PERSONALNR", "PERSONALNR", "PERSONALNR", false, upAndSave},
        {"ED_LEISTNR", "LEISTNR", "LEISTNR", true, downAndReturn},
        {"ED_UEBERKST", "UEBERKST", "KSTNR", false, downAndReturn},
        {"ED_Gruppennr", "GRUPPENNR", "GRUPPENNR", true, upAndSave},
    };
    TKKostenstellen& f = openOn(1000);
    std::vector<std::pair<QString, QString>> taken; // field, value
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        TsEdit* e = edit(f, c.edit);
        ASSERT_NE(e, nullptr);
        const QString before = f.TA_Kst->FieldByName(QString::fromLatin1(c.field)).AsString();
        ListStep step;
        step.field = QString::fromLatin1(c.listField);
        step.act = [&step, &c](TFGridButton& list) { c.choose(step, list); };
        onList(step, [&] {
            if (c.f4) {
                e->setFocus();
                QTest::keyClick(e, Qt::Key_F4);
            } else
                clickDots(e);
        });
        ASSERT_TRUE(step.seen) << "no list was shown";
        ASSERT_FALSE(step.rowValue.isEmpty());
        EXPECT_NE(step.rowValue, before);
        EXPECT_EQ(f.TA_Kst->State(), dsEdit);
        EXPECT_EQ(f.TA_Kst->FieldByName(QString::fromLatin1(c.field)).AsString(), step.rowValue);
        EXPECT_EQ(e->Text().trimmed(), step.rowValue);
        taken.emplace_back(QString::fromLatin1(c.field), step.rowValue);
    }
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.pNavBar1->Button(QStringLiteral("SAVE"))), Qt::LeftButton);
    EXPECT_EQ(f.TA_Kst->State(), dsBrowse);
    for (const auto& [field, value] : taken)
        EXPECT_EQ(client.value(QStringLiteral("select %1 from KST where KSTNR = 1000").arg(field)).toString(), value)
            << field.toStdString();
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

TEST_F(CostCentreLookup, SearchNameLookupKeepsTypedInputUnlessTheUserLetsItGo)
{
    // The search-name lookup moves to the chosen cost centre; what was typed into the record is lost only after
    // the cancel question's Yes.
    for (const int reply : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(reply);
        messages.clear();
        answer = reply;
        TKKostenstellen& f = openOn(3000);
        TsEdit* name = edit(f, "ED_BEZEICH2");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Halle 7"));
        ASSERT_EQ(f.TA_Kst->State(), dsEdit);

        ListStep step;
        step.field = QStringLiteral("KSTNR");
        step.act = [&step](TFGridButton& list) { downAndReturn(step, list); };
        onList(step, [&] { clickDots(edit(f, "ED_SUCHNAME")); });
        ASSERT_TRUE(step.seen) << "no list was shown";
        EXPECT_EQ(step.rowValue, "3100");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Wollen Sie die Eingabe verwerfen?");
        if (reply == mrNo) {
            EXPECT_EQ(f.TA_Kst->State(), dsEdit);
            EXPECT_EQ(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsInteger(), 3000);
            EXPECT_EQ(name->Text(), "Halle 7");
            f.TA_Kst->Cancel();
        } else {
            EXPECT_EQ(f.TA_Kst->State(), dsBrowse);
            EXPECT_EQ(f.TA_Kst->FieldByName(QStringLiteral("KSTNR")).AsInteger(), 3100);
            EXPECT_EQ(client.value(QStringLiteral("select BEZEICH2 from KST where KSTNR = 3000")).toString(), "Werk 1");
        }
    }
}
