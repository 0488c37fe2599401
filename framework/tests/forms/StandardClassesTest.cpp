#include "framework/forms/FormBuilder.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"

#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

QString buildAndWrite(const ComponentRegistry& registry, const QString& text)
{
    QWidget form;
    std::vector<ReaderIssue> issues;
    ComponentBuilder builder(registry, [&](const ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    builder.build(readStreamText(text), &form, *registry.find(QStringLiteral("TForm")));
    EXPECT_TRUE(issues.empty()) << issues.front().message.toStdString();
    return writeStreamText(dumpComponents(&form));
}

} // namespace

// The classes the main window registers for masks, as far as they belong to the forms layer.
TEST(StandardClasses, MainWindowClassesAreRegistered)
{
    ComponentRegistry registry;
    registerStandardClasses(registry);
    for (const char* name : {"TLabel", "TPanel", "TButton", "TBitBtn", "TSpeedButton", "TEdit", "TSplitter", "TBevel", "TMemo",
                             "TCheckBox", "TRadioButton", "TListBox", "TComboBox", "TGroupBox", "TRadioGroup", "TImage",
                             "TPageControl", "TTabSheet", "TStatusBar", "TTabControl", "TMainMenu", "TPopupMenu", "TImageList",
                             "TTimer", "TProgressBar", "TSaveDialog", "TOpenDialog", "TColorDialog", "TFontDialog",
                             "TOpenPictureDialog", "TSavePictureDialog", "TReplaceDialog", "TFindDialog", "TApplicationEvents",
                             "TToolBar", "TTreeView", "TListView", "TMonthCalendar", "TDateTimePicker", "TPaintBox", "TMenuItem"}) {
        const ClassInfo* cls = registry.find(QLatin1String(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_TRUE(bool(cls->create)) << name;
    }
    EXPECT_EQ(registry.find(QStringLiteral("tbutton")), registry.find(QStringLiteral("TButton")));
    EXPECT_THROW(registry.add(ClassInfo{QStringLiteral("TX"), QStringLiteral("TNichtDa")}), EVamo);
}

// A fresh component reports its class defaults: nothing but its bounds is written, and what is written reads
// back to the same text.
TEST(StandardClasses, FreshComponentsWriteOnlyTheirBounds)
{
    ComponentRegistry registry;
    registerStandardClasses(registry);
    for (const QString& name : registry.classNames()) {
        const ClassInfo* cls = registry.find(name);
        if (!cls->create || name == QLatin1String("TForm") || name == QLatin1String("TMenuItem") || name == QLatin1String("TTabSheet"))
            continue;
        const QString text = QStringLiteral("object F: TForm\n  object X: %1\n  end\nend").arg(name);
        const QString written = buildAndWrite(registry, text);
        const StreamObject tree = readStreamText(written);
        ASSERT_EQ(tree.children.size(), 1u) << name.toStdString();
        for (const StreamProperty& p : tree.children[0].properties)
            EXPECT_TRUE(QStringList({"Left", "Top", "Width", "Height"}).contains(p.name))
                << name.toStdString() << ": " << p.name.toStdString() << " = " << formatStreamValue(p.value).toStdString();
        EXPECT_EQ(buildAndWrite(registry, written), written) << name.toStdString();
    }
}
