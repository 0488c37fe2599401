// What a built form shows: the active page of a page control whose tabs are hidden, greyed disabled controls
// under a form with its own font colour, and a modal form in a window of its own.
#include "framework/core/BasisDefs.h"
#include "framework/forms/TsForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace vamo::forms;

namespace {

const char* const kLookDesign = "object TFLook: TFLook\n"
                            "  ClientWidth = 400\n  ClientHeight = 300\n  Caption = 'Aussehen'\n"
                            "  Font.Charset = DEFAULT_CHARSET\n  Font.Color = clWindowText\n  Font.Height = -11\n"
                            "  Font.Name = 'Tahoma'\n  Font.Style = []\n"
                            "  object PC_Seiten: TPageControl\n    Left = 0\n    Top = 0\n    Width = 400\n    Height = 250\n"
                            "    ActivePage = TS_Eins\n    TabOrder = 0\n"
                            "    object TS_Eins: TTabSheet\n      Caption = '1 Eins'\n      TabVisible = False\n"
                            "      object LA_Eins: TLabel\n        Left = 8\n        Top = 8\n        Width = 40\n"
                            "        Height = 13\n        Caption = 'Eins'\n      end\n    end\n"
                            "    object TS_Zwei: TTabSheet\n      Caption = '2 Zwei'\n      TabVisible = False\n"
                            "      object LA_Zwei: TLabel\n        Left = 8\n        Top = 8\n        Width = 40\n"
                            "        Height = 13\n        Caption = 'Zwei'\n      end\n    end\n  end\n"
                            "  object BT_Aus: TButton\n    Left = 8\n    Top = 260\n    Width = 75\n    Height = 25\n"
                            "    Caption = 'Aus'\n    Enabled = False\n    TabOrder = 1\n  end\n"
                            "  object BT_An: TButton\n    Left = 100\n    Top = 260\n    Width = 75\n    Height = 25\n"
                            "    Caption = 'An'\n    TabOrder = 2\n  end\n"
                            "end\n";

class TFLook : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    QByteArray builtInDesign() const override { return kLookDesign; }
};

struct FormLook : ::testing::Test {
    void SetUp() override { BasisDefs().SetValue(QStringLiteral("Zoom"), QString()); }
    template <class T = QWidget>
    static T* child(const QWidget* form, const char* name)
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
};

// The page control's active page is drawn from the first show, also when every tab is hidden (the form switches
// its pages itself); the other page stays hidden until it is chosen.
TEST_F(FormLook, TheActivePageShowsAlthoughItsTabIsHidden)
{
    std::unique_ptr<TFLook> form(TsForm::create<TFLook>(nullptr));
    form->show();
    QApplication::processEvents();
    auto* pages = child<QTabWidget>(form.get(), "PC_Seiten");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget(), child(form.get(), "TS_Eins"));
    EXPECT_TRUE(child(form.get(), "LA_Eins")->isVisible());
    EXPECT_FALSE(child(form.get(), "LA_Zwei")->isVisible());
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(child(form.get(), "LA_Zwei")->isVisible());
    EXPECT_FALSE(child(form.get(), "LA_Eins")->isVisible());
    pages->setCurrentIndex(0);
    EXPECT_TRUE(child(form.get(), "LA_Eins")->isVisible());
}

// The form's font colour is the colour of enabled text only: a disabled button keeps the greyed text.
TEST_F(FormLook, DisabledButtonsLookDisabled)
{
    std::unique_ptr<TFLook> form(TsForm::create<TFLook>(nullptr));
    form->show();
    auto* off = child<QAbstractButton>(form.get(), "BT_Aus");
    auto* on = child<QAbstractButton>(form.get(), "BT_An");
    ASSERT_TRUE(off && on);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_NE(off->palette().color(QPalette::Disabled, QPalette::ButtonText),
              off->palette().color(QPalette::Active, QPalette::ButtonText));
    EXPECT_EQ(off->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
}

// A modal form owned by a control of another form runs in a window of its own, not drawn inside its owner.
TEST_F(FormLook, AModalFormHasItsOwnWindow)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    TFLook* form = TsForm::create<TFLook>(&owner);
    bool ownWindow = false;
    QSize shownSize;
    QTimer::singleShot(0, form, [&] {
        ownWindow = form->isWindow() && form->isVisible() && QApplication::activeModalWidget() == form;
        shownSize = form->size();
        form->close();
    });
    form->ShowModal();
    EXPECT_TRUE(ownWindow);
    EXPECT_EQ(shownSize, QSize(400, 300));
    delete form;
}

} // namespace

#include "FormLookTest.moc"
