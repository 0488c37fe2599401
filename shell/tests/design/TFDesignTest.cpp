#include "admin/logon/NameValueFile.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "shell/design/TFDesign.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using vamo::design::TFDesign;

namespace {

struct DesignFileDialog : ::testing::Test {
    vamo::test::TempDir dir;
    std::unique_ptr<TFDesign> form;
    std::vector<MessageRequest> messages;
    int answer = mrYes;
    QString exePath, progName;

    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        exePath = defs.GetValue(QStringLiteral("ExePath"));
        progName = defs.GetValue(QStringLiteral("ProgName"));
        defs.SetValue(QStringLiteral("ExePath"), dir.path());
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.List(QStringLiteral("Design")) = QStringList{QStringLiteral("DesktopColor=clYellow"),
                                                          QStringLiteral("DESKTOPLOGO=Logo.bmp"),
                                                          QStringLiteral("AnmeldeLogo=Anmelden.bmp"),
                                                          QStringLiteral("Mandantenanzeige=Ja")};
        QDir().mkpath(dir.file(QStringLiteral("Design")));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
        vamo::design::registerDesignForm();
        form.reset(vamo::forms::TsForm::create<TFDesign>(nullptr));
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        setMessageSeam({});
        vamo::forms::setFileDialogSeam({});
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ExePath"), exePath);
        defs.SetValue(QStringLiteral("ProgName"), progName);
        defs.List(QStringLiteral("Design")).clear();
    }
    QString designFile() const { return dir.file(QStringLiteral("Design/VAMO_Design.txt")); }
    QString field(const char* name) const { return form->TA_1->FieldByName(QString::fromLatin1(name)).AsString(); }
};

} // namespace

// Showing loads the row without writing the file; the check box reads "J".
TEST_F(DesignFileDialog, ShowLoadsTheRowWithoutSaving)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Desing-Einstellungen"));
    EXPECT_EQ(field("DesktopColor"), QStringLiteral("clYellow"));
    EXPECT_EQ(field("DESKTOPLOGO"), QStringLiteral("Logo.bmp"));
    EXPECT_EQ(field("Mandantenanzeige"), QStringLiteral("J"));
    EXPECT_TRUE(form->sCheck1->isChecked());
    EXPECT_FALSE(QFile::exists(designFile()));
    EXPECT_EQ(form->TA_1->State(), dsBrowse);
}

// A chosen colour is saved by its identifier; the save sets only the dialog's keys, so a line another window wrote
// in the meantime stays.
TEST_F(DesignFileDialog, ColourSavedWithoutLosingOtherLines)
{
    vamo::logon::WriteLinesFileIfChanged(designFile(), {QStringLiteral("ZOOM_PC9=150"), QStringLiteral("DesktopColor=clBlue")});
    form->chooseColor = [](const QColor& start) -> std::optional<QColor> {
        EXPECT_EQ(start, QColor(Qt::yellow));
        return QColor(Qt::red);
    };
    form->ED_DesktopColorButtonClick();
    EXPECT_EQ(form->TA_1->State(), dsEdit);
    EXPECT_EQ(field("DesktopColor"), QStringLiteral("clRed"));
    form->TA_1->Post();
    const QStringList lines = vamo::logon::ReadLinesFile(designFile()).value_or(QStringList());
    EXPECT_EQ(lines, QStringList({QStringLiteral("ZOOM_PC9=150"), QStringLiteral("DesktopColor=clRed"),
                                  QStringLiteral("DESKTOPLOGO=Logo.bmp"), QStringLiteral("AnmeldeLogo=Anmelden.bmp"),
                                  QStringLiteral("Mandantenanzeige=J")}));
    EXPECT_EQ(vamo::logon::LineValue(BasisDefs().List(QStringLiteral("Design")), QStringLiteral("DesktopColor")),
              QStringLiteral("clRed"));
}

// A logo inside the Design folder is stored by name, one from elsewhere by its full path.
TEST_F(DesignFileDialog, PictureNameOrFullPath)
{
    QString answerFile = dir.file(QStringLiteral("Design/Neu.bmp"));
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest& r) {
        EXPECT_EQ(r.initialDir, dir.file(QStringLiteral("Design")));
        return answerFile;
    });
    form->sEdit2ButtonClick(form->sEdit2);
    EXPECT_EQ(field("DESKTOPLOGO"), QStringLiteral("Neu.bmp"));
    answerFile = dir.file(QStringLiteral("Bilder/Anmelden.bmp"));
    form->sEdit2ButtonClick(form->sEdit3);
    EXPECT_EQ(field("AnmeldeLogo"), dir.file(QStringLiteral("Bilder/Anmelden.bmp")));
}

// Closing while the row is edited asks: Cancel keeps the dialog open, No discards and closes.
TEST_F(DesignFileDialog, CloseQuestion)
{
    form->chooseColor = [](const QColor&) -> std::optional<QColor> { return QColor(Qt::red); };
    form->ED_DesktopColorButtonClick();
    answer = mrCancel;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, QStringLiteral("STABLE_2356"));
    answer = mrNo;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(QFile::exists(designFile()));
}
