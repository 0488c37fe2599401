/*
 * Reads, writes and lists component properties by dotted text paths on the built Kostenstellen
 * form. A path starts at a component the form owns, or at the form itself, and goes on through
 * nested properties. Collection items are picked by field name or by index.
 */
#include "framework/forms/PropertyPath.h"
#include "framework/forms/StreamReader.h"
#include "framework/tests/forms/FormTexts.h"
#include "framework/tests/forms/TestClasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

struct PathForm : ::testing::Test {
    std::unique_ptr<ComponentRegistry> registry = test::makeTestRegistry();
    QWidget form;
    void SetUp() override
    {
        // Builds the form text into `form` again for every test, so the changes one test makes
        // never reach another.
        ComponentBuilder(*registry).build(readStreamText(QString::fromUtf8(test::kKostenstellenForm)), &form,
                                          *registry->find(QStringLiteral("TFKostenstellen")));
    }
    template <class T>
    T* get(const char* name) { return qobject_cast<T*>(findComponent(&form, QLatin1String(name))); }
};

TEST_F(PathForm, ReadsPropertiesByPath)
{
    // Paths match without regard to case, column keys as well (KTNR, bezeichnung). Sets read back
    // as bracket lists, Lines.Text joins lines with CR LF, and Items.CommaText joins items with
    // commas.
    const struct {
        const char* path;
        QString expected;
    } cases[] = {
        {"Caption", QString::fromUtf8("Kostenstellen ändern")},
        {"BT_OK.Caption", "OK"},
        {"bt_ok.caption", "OK"},
        {"ED_KtNr.Anchors", "[akLeft, akTop, akRight]"},
        {"Font.Name", "MS Sans Serif"},
        {"GR_Liste.Columns[KTNR].Title.Caption", "Nr."},
        {"GR_Liste.Columns[1].Title.Caption", "Bezeichnung"},
        {"GR_Liste.Columns[bezeichnung].Width", "250"},
        {"ME_Notiz.Lines.Text", QString::fromUtf8("Erste Zeile\r\n\r\nDritte Zeile mit Ärger")},
        {"CB_Bereich.Items.CommaText", "Fertigung,Verwaltung,Vertrieb"},
        {"TS_Details.Caption", "Details"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(propertyPathText(&form, QLatin1String(c.path)), c.expected) << c.path;
    // Each of these yields no value: an unknown component or property, an unknown column name,
    // index 5 past the columns, a bare component name, an empty path, and an unknown sub-property.
    for (const char* missing : {"LA_Weg.Caption", "BT_OK.Unbekannt", "GR_Liste.Columns[XYZ].Width", "GR_Liste.Columns[5].Width",
                                "BT_OK", "", "ME_Notiz.Lines.Zeilen",
                                "PC_Seiten.TS_Details.Caption" /* the form owns the components, not their parents */})
        EXPECT_EQ(propertyPathText(&form, QLatin1String(missing)), std::nullopt) << missing;
}

TEST_F(PathForm, SetsPropertiesByPath)
{
    // On success the changed object is returned: the component, or the form itself for a bare
    // property.
    EXPECT_EQ(setPropertyPath(&form, QStringLiteral("BT_OK.Caption"), QStringLiteral("Fertig")), get<QObject>("BT_OK"));
    EXPECT_EQ(get<QPushButton>("BT_OK")->text(), "Fertig");

    EXPECT_EQ(setPropertyPath(&form, QStringLiteral("Caption"), QStringLiteral("Cost centres")), &form);
    EXPECT_EQ(form.windowTitle(), "Cost centres");

    // Written as backslash escapes; the memo receives a real newline and tab.
    setPropertyPath(&form, QStringLiteral("ME_Notiz.Lines.Text"), QStringLiteral("eins\\nzwei\\tdrei"));
    EXPECT_EQ(get<QPlainTextEdit>("ME_Notiz")->toPlainText(), "eins\nzwei\tdrei");

    // The quoted "b c" stays one item, so three items result.
    setPropertyPath(&form, QStringLiteral("CB_Bereich.Items.CommaText"), QStringLiteral("a,\"b c\",d"));
    EXPECT_EQ(get<QComboBox>("CB_Bereich")->count(), 3);
    EXPECT_EQ(get<QComboBox>("CB_Bereich")->itemText(1), "b c");

    setPropertyPath(&form, QStringLiteral("GR_Liste.Columns[KTNR].Title.Caption"), QStringLiteral("Number"));
    EXPECT_EQ(propertyPathText(&form, QStringLiteral("GR_Liste.Columns[0].Title.Caption")), "Number");

    // An unknown set element is dropped and the known ones are kept.
    setPropertyPath(&form, QStringLiteral("ED_KtNr.Anchors"), QStringLiteral("[akLeft, akUnsinn, akRight]"));
    EXPECT_EQ(propertyPathText(&form, QStringLiteral("ED_KtNr.Anchors")), "[akLeft, akRight]");

    setPropertyPath(&form, QStringLiteral("Color"), QStringLiteral("clWindow"));
    EXPECT_EQ(propertyPathText(&form, QStringLiteral("Color")), "clWindow");

    // A path that leads nowhere changes nothing.
    EXPECT_EQ(setPropertyPath(&form, QStringLiteral("LA_Weg.Caption"), QStringLiteral("x")), nullptr);
    // A path one step deeper than a plain string property also fails and leaves the caption as it
    // was.
    EXPECT_EQ(setPropertyPath(&form, QStringLiteral("BT_OK.Caption.Text"), QStringLiteral("x")), nullptr);
    EXPECT_EQ(get<QPushButton>("BT_OK")->text(), "Fertig");
}

TEST_F(PathForm, HandlerNamesAreCheckedAgainstTheForm)
{
    HandlerTable handlers;
    int calls = 0;
    handlers.addNotify(QStringLiteral("NeuerClick"), [&](QObject*) { ++calls; });
    // A handler name the table does not know is not taken; the existing BT_OKClick stays. A known
    // name is wired to the click, and an empty string clears it.
    setPropertyPath(&form, QStringLiteral("BT_OK.OnClick"), QStringLiteral("Unbekannt"), true, &handlers);
    EXPECT_EQ(propertyPathText(&form, QStringLiteral("BT_OK.OnClick")), "BT_OKClick");
    setPropertyPath(&form, QStringLiteral("BT_OK.OnClick"), QStringLiteral("NeuerClick"), true, &handlers);
    get<QPushButton>("BT_OK")->click();
    EXPECT_EQ(calls, 1);
    setPropertyPath(&form, QStringLiteral("BT_OK.OnClick"), QString(), true, &handlers);
    EXPECT_EQ(propertyPathText(&form, QStringLiteral("BT_OK.OnClick")), "");
}

TEST_F(PathForm, ListsTextPropertiesWithTheirPaths)
{
    QStringList paths;
    // Lists every text property under the given path prefix, including collection item fields
    // keyed by name and empty ones such as Hint.
    for (const PropertyPathEntry& e : textProperties(get<QObject>("GR_Liste"), QStringLiteral("GR_Liste")))
        paths << e.path + QLatin1Char('=') + e.value;
    EXPECT_TRUE(paths.contains("GR_Liste.Columns[KTNR].Title.Caption=Nr.")) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains("GR_Liste.Hint="));
    paths.clear();
    for (const PropertyPathEntry& e : textProperties(get<QObject>("ME_Notiz"), QStringLiteral("ME_Notiz")))
        paths << e.path;
    EXPECT_TRUE(paths.contains("ME_Notiz.Lines.Text"));
}

} // namespace
