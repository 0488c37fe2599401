/*
 * Checks the standard component classes: that they are registered with a factory, that a fresh
 * instance writes nothing but its bounds and reads back to the same text, and that extreme
 * property values build and write without a crash. `buildAndWrite` runs text through the builder
 * and writer and expects no reader issues.
 */
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vamo::forms;

namespace {

// Builds the text into a throwaway widget and returns what `dumpComponents` writes for it. Every
// reader issue is collected and the callback returns true, and any collected issue fails the test.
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
    // Class lookup ignores case.
    EXPECT_EQ(registry.find(QStringLiteral("tbutton")), registry.find(QStringLiteral("TButton")));
    // A ClassInfo naming a class the registry does not know in its second field throws EVamo.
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
        // Classes without a factory, and TForm, TMenuItem and TTabSheet, are left out of this
        // check.
        if (!cls->create || name == QLatin1String("TForm") || name == QLatin1String("TMenuItem") || name == QLatin1String("TTabSheet"))
            continue;
        const QString text = QStringLiteral("object F: TForm\n  object X: %1\n  end\nend").arg(name);
        const QString written = buildAndWrite(registry, text);
        const StreamObject tree = readStreamText(written);
        // The written form must hold exactly one child, and only Left, Top, Width and Height may
        // be written for it.
        ASSERT_EQ(tree.children.size(), 1u) << name.toStdString();
        for (const StreamProperty& p : tree.children[0].properties)
            EXPECT_TRUE(QStringList({"Left", "Top", "Width", "Height"}).contains(p.name))
                << name.toStdString() << ": " << p.name.toStdString() << " = " << formatStreamValue(p.value).toStdString();
        // Building the written text again must write the very same text, so defaults survive a
        // round trip.
        EXPECT_EQ(buildAndWrite(registry, written), written) << name.toStdString();
    }
}

// Extreme values for every property of every class are taken without a crash (widget sizes, counts and
// intervals are clamped where Qt would misbehave).
TEST(StandardClasses, ExtremeValuesDoNotCrash)
{
    ComponentRegistry registry;
    registerStandardClasses(registry);
    StreamList manyLines;
    for (int i = 0; i < 300; ++i)
        manyLines.emplace_back(QStringLiteral("Zeile %1").arg(i));
    StreamItem item;
    // Each of the 50 collection items used below carries a negative Width and a 5000-character
    // Text.
    item.properties = {{QStringLiteral("Width"), StreamValue(qint64(-5)), 0}, {QStringLiteral("Text"), StreamValue(QString(5000, QLatin1Char('x'))), 0}};
    for (const QString& name : registry.classNames()) {
        const ClassInfo* cls = registry.find(name);
        if (!cls->create || name == QLatin1String("TForm"))
            continue;
        // Each property gets values for its kind: integer limits, -1 and 0, huge floats, an empty
        // string and 20000 copies of one non-ASCII character, 300 lines or none, 50 items, and
        // binary data of 300 or 1 byte. Other kinds are skipped.
        for (const PropertyInfo& p : cls->all) {
            std::vector<StreamValue> values;
            switch (p.kind) {
            case PropertyKind::Integer:
                values = {StreamValue(std::numeric_limits<qint64>::max()), StreamValue(std::numeric_limits<qint64>::min()),
                          StreamValue(qint64(-1)), StreamValue(qint64(0))};
                break;
            case PropertyKind::Float: values = {StreamValue(StreamFloat{1e300, 0}), StreamValue(StreamFloat{-1e300, 0})}; break;
            case PropertyKind::String: values = {StreamValue(QString()), StreamValue(QString(20000, QChar(0x20AC)))}; break;
            case PropertyKind::StringList: values = {StreamValue(manyLines), StreamValue(StreamList{})}; break;
            case PropertyKind::Collection: values = {StreamValue(StreamCollection(50, item))}; break;
            case PropertyKind::Binary: values = {StreamValue(StreamBinary{QByteArray(300, '\xff')}), StreamValue(StreamBinary{QByteArray(1, '\x50')})}; break;
            default: continue;
            }
            for (const StreamValue& v : values) {
                StreamObject form;
                form.name = QStringLiteral("F");
                form.className = QStringLiteral("TForm");
                StreamObject child;
                child.name = QStringLiteral("X");
                child.className = name;
                child.properties.push_back({p.name, v, 0});
                form.children.push_back(child);
                QWidget root;
                // The issue handler returns true for every issue, so odd values are reported and
                // the build goes on instead of stopping.
                ComponentBuilder(registry, [](const ReaderIssue&) { return true; }).build(form, &root, *registry.find(QStringLiteral("TForm")));
                const StreamObject back = readStreamText(writeStreamText(dumpComponents(&root)));
                // Whatever was clamped, the write and read back must still give the one child.
                ASSERT_EQ(back.children.size(), 1u) << name.toStdString() << "." << p.name.toStdString();
            }
        }
    }
}
