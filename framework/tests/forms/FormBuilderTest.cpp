/*
 * Builds forms from design text with the test registry and checks the Qt objects that result:
 * widgets, timers, menus, geometry and text decoding. It then writes them back and binds events
 * and references by name. BuiltForm performs the build in its constructor and keeps the raised
 * issues. Tests then call bindComponents and written() on the same root. comparable strips the
 * geometry that layout derives and sorts the properties, so a written-back tree can be compared
 * with the parsed original.
 */
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/tests/forms/FormTexts.h"
#include "framework/tests/forms/TestClasses.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

// Members are destroyed in reverse order, so form goes before registry and every widget is gone
// while the class registry still exists.
struct BuiltForm {
    std::unique_ptr<ComponentRegistry> registry = test::makeTestRegistry();
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    std::vector<ReaderIssue> issues;

    explicit BuiltForm(const QString& text, ReaderQuestion question = {})
    {
        // With no question given, every issue is answered true, so reading never stops. Issues are
        // still collected either way.
        ComponentBuilder builder(*registry, question ? question : [](const ReaderIssue&) { return true; });
        // The root is always built as TFKostenstellen, whatever class the text names. The find
        // result is dereferenced, so that class must be registered.
        builder.build(readStreamText(text), form.get(), *registry->find(QStringLiteral("TFKostenstellen")));
        issues = builder.issues();
    }
    template <class T>
    T* get(const char* name) const
    {
        // Gives null when no component has that name or when it is of another class. That is why
        // the tests check with ASSERT_NE before use.
        return qobject_cast<T*>(findComponent(form.get(), QLatin1String(name)));
    }
    // Dumps the current state of the widgets, so changes made after building show up in the text.
    QString written() const { return writeStreamText(dumpComponents(form.get())); }
};

// Registers a notify handler for each of the four event names used in kKostenstellenForm. When
// calls is given, each call appends "Handler(SenderName)" to it, which lets a test check which
// events fired and in what order.
HandlerTable kostenstellenHandlers(QStringList* calls = nullptr)
{
    HandlerTable h;
    for (const char* name : {"ED_KtNrChange", "BT_OKClick", "TI_RefreshTimer", "MI_NeuClick"})
        h.addNotify(QLatin1String(name), [calls, name](QObject* sender) {
            if (calls)
                *calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), sender->objectName());
        });
    return h;
}

// The tree with each object's properties in name order, without the geometry the layout derives (of aligned
// controls and of the pages a page control places).
StreamObject comparable(StreamObject o, bool placedByParent = false)
{
    const StreamProperty* align = o.find(QStringLiteral("Align"));
    // For example, PA_Oben (alTop) loses Left, Top, Width and Height, while its child LA_KtNr
    // keeps them. Only children of a TPageControl receive placedByParent = true.
    const bool derived = placedByParent || (align && align->value.identName() != QLatin1String("alNone"))
                      || o.className == QLatin1String("TStatusBar");
    std::erase_if(o.properties, [&](const StreamProperty& p) {
        return derived && QStringList({"Left", "Top", "Width", "Height"}).contains(p.name);
    });
    // The writer emits properties in declaration order, not in file order, so sorting by name
    // makes the two trees comparable.
    std::sort(o.properties.begin(), o.properties.end(),
              [](const StreamProperty& a, const StreamProperty& b) { return a.name < b.name; });
    for (StreamObject& c : o.children)
        c = comparable(c, o.className == QLatin1String("TPageControl"));
    return o;
}

} // namespace

TEST(FormBuilder, BuildsTheComponentsWithTheirProperties)
{
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm));
    EXPECT_TRUE(f.issues.empty());
    EXPECT_EQ(f.form->objectName(), "FKostenstellen");
    // Caption '#228' in the design text is a character code that must decode to ä.
    EXPECT_EQ(f.form->windowTitle(), QString::fromUtf8("Kostenstellen ändern"));

    auto* edit = f.get<QLineEdit>("ED_KtNr");
    ASSERT_NE(edit, nullptr);
    // 'K'#39'100' joins a quoted part, a character code and another quoted part into K'100.
    EXPECT_EQ(edit->text(), "K'100");
    EXPECT_EQ(edit->maxLength(), 10);
    // Geometry is relative to the parent panel and comes straight from Left 80, Top 10, Width 121
    // and Height 21.
    EXPECT_EQ(edit->geometry(), QRect(80, 10, 121, 21));
    EXPECT_EQ(edit->parentWidget(), f.get<QWidget>("PA_Oben"));
    EXPECT_TRUE(f.get<QPushButton>("BT_OK")->isDefault());

    auto* combo = f.get<QComboBox>("CB_Bereich");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    // ItemIndex = 1 selects the second of Fertigung, Verwaltung and Vertrieb. Style csDropDownList
    // is what makes the box non-editable.
    EXPECT_EQ(combo->currentText(), "Verwaltung");

    // The three Lines.Strings entries, the middle one empty, are joined with newlines, and '#196'
    // gives Ä.
    EXPECT_EQ(f.get<QPlainTextEdit>("ME_Notiz")->toPlainText(), QString::fromUtf8("Erste Zeile\n\nDritte Zeile mit Ärger"));
    EXPECT_TRUE(f.get<QCheckBox>("CK_Aktiv")->isChecked());

    auto* pages = f.get<QTabWidget>("PC_Seiten");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), "Details");
    EXPECT_EQ(pages->widget(1), f.get<QWidget>("TS_Details"));
    // The radio group's three Items.Strings become three radio buttons, and ItemIndex = 0 checks
    // the first of them.
    QList<QRadioButton*> radios = f.get<QWidget>("RG_Art")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_TRUE(radios[0]->isChecked());

    auto* timer = f.get<QTimer>("TI_Refresh");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 5000);
    // Enabled = False in the design must leave the timer stopped.
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->isWidgetType());
    EXPECT_EQ(timer->parent(), f.form.get()); // non-visual components belong to the form

    auto* menu = f.get<QMenu>("PM_Liste");
    ASSERT_NE(menu, nullptr);
    // The caption '-' becomes a separator, and the nested MI_Drucken gives MI_Mehr a submenu of
    // its own.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    ASSERT_NE(menu->actions()[2]->menu(), nullptr);
    EXPECT_EQ(menu->actions()[2]->menu()->actions().value(0), f.get<QAction>("MI_Drucken"));

    auto* bar = f.get<QStatusBar>("SB_Status");
    ASSERT_NE(bar, nullptr);
    // PA_Oben is 41 high and the status bar starts at 367. The alClient page control therefore
    // fills 41 to 367, which is 326 high and 600 wide.
    EXPECT_EQ(bar->geometry(), QRect(0, 367, 600, 19));
    EXPECT_EQ(f.get<QWidget>("PC_Seiten")->geometry(), QRect(0, 41, 600, 326));
}

TEST(FormBuilder, WritingBackGivesTheSameTree)
{
    const StreamObject original = readStreamText(QString::fromUtf8(test::kKostenstellenForm));
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm));
    // The form is bound as an application would bind it before it is written back.
    bindComponents(f.form.get(), kostenstellenHandlers());
    const QString written = f.written();
    const StreamObject again = readStreamText(written);
    // Trees are compared through comparable because aligned geometry and property order may
    // differ. The written text is printed on failure.
    EXPECT_EQ(comparable(again), comparable(original)) << written.toStdString();

    // A second pass changes nothing at all.
    BuiltForm second(written);
    bindComponents(second.form.get(), kostenstellenHandlers());
    // The second pass compares text with text, so even formatting must be stable from the first
    // write onward.
    EXPECT_EQ(second.written(), written);
}

TEST(FormBuilder, WritesOnlyChangedPropertiesInDeclarationOrder)
{
    // The properties are out of order, and Visible, Cancel and Tag carry default values.
    BuiltForm f(QStringLiteral("object F: TForm\n"
                               "  object BT: TButton\n    TabOrder = 3\n    Caption = 'x'\n    Width = 80\n    Left = 1\n"
                               "    Top = 2\n    Height = 25\n    Visible = True\n    Cancel = False\n    Tag = 0\n  end\nend"));
    auto* button = f.get<QPushButton>("BT");
    ASSERT_NE(button, nullptr);
    button->setText(QStringLiteral("Abbrechen"));
    EXPECT_TRUE(setComponentProperty(button, QStringLiteral("Cancel"), StreamValue::boolean(true)));
    // Visible = True and Tag = 0 are dropped as defaults. Cancel, dropped while False, is written
    // once it becomes True. The new caption from setText appears. Left, Top, Width, Height,
    // TabOrder, Caption and Cancel follow declaration order, and every line ends in CRLF.
    EXPECT_EQ(f.written(), QStringLiteral("object F: TForm\r\n"
                                          "  object BT: TButton\r\n"
                                          "    Left = 1\r\n    Top = 2\r\n    Width = 80\r\n    Height = 25\r\n"
                                          "    TabOrder = 3\r\n    Caption = 'Abbrechen'\r\n    Cancel = True\r\n"
                                          "  end\r\nend\r\n"));
}

TEST(FormBuilder, UnknownItemsAreReportedAndKept)
{
    const QString text = QStringLiteral("object F: TForm\n"
                                        "  object BT: TButton\n    Left = 1\n    Top = 2\n    Width = 75\n    Height = 25\n"
                                        "    Flackern = 3\n    TabOrder = 0\n    Caption = 'OK'\n    Glanz = 'hoch'\n"
                                        "    Default = 7\n  end\n"
                                        "  object XY: TSonderding\n    Farbe = clRed\n  end\n"
                                        "end");
    std::vector<ReaderIssue> asked;
    BuiltForm f(text, [&](const ReaderIssue& i) {
        asked.push_back(i);
        return true;
    });
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, ReaderIssue::UnknownProperty);
    EXPECT_EQ(asked[0].property, "Flackern");
    EXPECT_EQ(asked[0].line, 7);
    EXPECT_EQ(asked[2].kind, ReaderIssue::BadValue);
    EXPECT_EQ(asked[2].property, "Default");
    EXPECT_EQ(asked[3].kind, ReaderIssue::UnknownClass);
    EXPECT_EQ(asked[3].line, 13);
    EXPECT_EQ(f.get<QPushButton>("BT")->text(), "OK");

    // Every unknown or rejected item is written back unchanged and in its original place,
    // including the object of the unknown class with its properties.
    EXPECT_EQ(f.written(), QStringLiteral("object F: TForm\r\n"
                                          "  object BT: TButton\r\n"
                                          "    Left = 1\r\n    Top = 2\r\n    Width = 75\r\n    Height = 25\r\n"
                                          "    Flackern = 3\r\n    TabOrder = 0\r\n    Caption = 'OK'\r\n"
                                          "    Glanz = 'hoch'\r\n    Default = 7\r\n"
                                          "  end\r\n"
                                          "  object XY: TSonderding\r\n    Farbe = clRed\r\n  end\r\n"
                                          "end\r\n"));
}

TEST(FormBuilder, StopAnswerEndsReadingWithTheLine)
{
    try {
        BuiltForm f(QStringLiteral("object F: TForm\n  object L: TLabel\n    Left = 1\n    Unbekannt = 1\n  end\nend"),
                    [](const ReaderIssue&) { return false; });
        ADD_FAILURE() << "reading went on";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.line(), 4);
        EXPECT_TRUE(e.message().contains(QLatin1String("Unbekannt")));
    }
}

TEST(FormBuilder, DuplicateNamesAreReportedAndKept)
{
    std::vector<ReaderIssue> asked;
    // Both objects named A are built. The lookup by name finds the label first, and the edit is
    // still written out.
    BuiltForm f(QStringLiteral("object F: TForm\n  object A: TLabel\n  end\n  object A: TEdit\n  end\nend"),
                [&](const ReaderIssue& i) {
                    asked.push_back(i);
                    return true;
                });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ReaderIssue::DuplicateName);
    EXPECT_NE(f.get<QLabel>("A"), nullptr);
    EXPECT_TRUE(f.written().contains(QLatin1String("object A: TEdit")));
}

TEST(FormBuilder, BindsReferencesAndHandlersByName)
{
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm));
    QStringList calls;
    const BindResult result = bindComponents(f.form.get(), kostenstellenHandlers(&calls));
    EXPECT_TRUE(result.ok()) << result.text().toStdString();
    // FocusControl = ED_KtNr is resolved into the label's buddy, and ActivePage is resolved into
    // the current tab.
    EXPECT_EQ(f.get<QLabel>("LA_KtNr")->buddy(), f.get<QLineEdit>("ED_KtNr"));
    EXPECT_EQ(f.get<QTabWidget>("PC_Seiten")->currentWidget(), f.get<QWidget>("TS_Liste"));

    f.get<QPushButton>("BT_OK")->click();
    // Setting the text fires OnChange. The timer is disabled, so its timeout signal is invoked
    // directly. The expected list follows the order of these triggers.
    f.get<QLineEdit>("ED_KtNr")->setText(QStringLiteral("200"));
    f.get<QAction>("MI_Neu")->trigger();
    QMetaObject::invokeMethod(f.get<QTimer>("TI_Refresh"), "timeout");
    EXPECT_EQ(calls, QStringList({"BT_OKClick(BT_OK)", "ED_KtNrChange(ED_KtNr)", "MI_NeuClick(MI_Neu)",
                                  "TI_RefreshTimer(TI_Refresh)"}));

    // Binding again replaces the connections instead of adding to them.
    calls.clear();
    // After binding a second time, one click gives exactly one call, so the old connection is
    // gone.
    bindComponents(f.form.get(), kostenstellenHandlers(&calls));
    f.get<QPushButton>("BT_OK")->click();
    EXPECT_EQ(calls, QStringList({"BT_OKClick(BT_OK)"}));
}

TEST(FormBuilder, MissingHandlersAndReferencesAreReported)
{
    // ActivePage is pointed at a sheet that does not exist, so its reference cannot be resolved.
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm)
                    .replace(QLatin1String("ActivePage = TS_Liste"), QLatin1String("ActivePage = TS_Weg")));
    HandlerTable handlers = kostenstellenHandlers();
    // TI_RefreshTimer is missing here, and BT_OKClick is registered with a value that is not a
    // notify handler. Entries are reported as "Component.Event = Handler".
    HandlerTable partial;
    partial.addNotify(QStringLiteral("ED_KtNrChange"), [](QObject*) {});
    partial.add(QStringLiteral("BT_OKClick"), std::any(42)); // not a notify handler
    partial.addNotify(QStringLiteral("MI_NeuClick"), [](QObject*) {});
    const BindResult result = bindComponents(f.form.get(), partial);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.missingHandlers, QStringList({"TI_Refresh.OnTimer = TI_RefreshTimer"}));
    EXPECT_EQ(result.badHandlers, QStringList({"BT_OK.OnClick = BT_OKClick"}));
    EXPECT_EQ(result.missingReferences, QStringList({"PC_Seiten.ActivePage = TS_Weg"}));

    // A reference to another module is resolved through the caller.
    QObject external;
    BuiltForm g(QStringLiteral("object F: TForm\n  object G: TsGrid\n    DataSource = DM_Vamo.DS_Konten\n  end\nend"));
    // Names not found in the form are passed to this resolver. Returning an object for the dotted
    // name counts as resolved, so the grid binds without any handlers.
    const BindResult r2 = bindComponents(g.form.get(), {}, [&](const QString& name) {
        return name == QLatin1String("DM_Vamo.DS_Konten") ? &external : nullptr;
    });
    EXPECT_TRUE(r2.ok()) << r2.text().toStdString();
}

TEST(FormBuilder, ComponentBinderNamesWhatIsMissing)
{
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm));
    QPushButton* ok = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* wrong = nullptr;
    QLabel* gone = nullptr;
    ComponentBinder binder(f.form.get());
    // "ed_ktnr" still finds ED_KtNr, so names match without regard to case. Each bind returns the
    // binder, which lets the calls chain.
    binder.bind(ok, QStringLiteral("BT_OK")).bind(edit, QStringLiteral("ed_ktnr"));
    EXPECT_NO_THROW(binder.check());
    EXPECT_EQ(ok, f.get<QPushButton>("BT_OK"));
    EXPECT_NE(edit, nullptr);
    binder.bind(wrong, QStringLiteral("ED_KtNr")).bind(gone, QStringLiteral("LA_Weg"));
    // A component found under a name but of the wrong class is listed with "(falsche Klasse)", and
    // a name not found is listed bare. check throws EVamo once anything is listed.
    EXPECT_EQ(binder.missing(), QStringList({"ED_KtNr (falsche Klasse)", "LA_Weg"}));
    EXPECT_THROW(binder.check(), EVamo);
}

TEST(FormBuilder, InheritedObjectsUpdateExistingComponents)
{
    BuiltForm f(QString::fromUtf8(test::kKostenstellenForm));
    ComponentBuilder builder(*f.registry);
    // An inherited entry updates the existing BT_OK in place rather than creating a new button.
    // The count of one push button proves this.
    builder.build(readStreamText(QStringLiteral("inherited FKostenstellen: TFKostenstellen\n"
                                                "  inherited PA_Oben: TPanel\n"
                                                "    inherited BT_OK: TButton\n      Caption = 'Fertig'\n    end\n"
                                                "  end\nend")),
                  f.form.get(), *f.registry->find(QStringLiteral("TFKostenstellen")));
    EXPECT_EQ(f.get<QPushButton>("BT_OK")->text(), "Fertig");
    EXPECT_EQ(f.form->findChildren<QPushButton*>().size(), 1);
}

TEST(FormBuilderKinds, InlineInheritedAndOrderAreKept)
{
    auto registry = test::makeTestRegistry();
    QWidget form;
    // The inline and inherited kinds and the [n] order values must survive into the dumped tree.
    ComponentBuilder(*registry).build(readStreamText(QStringLiteral("object F: TForm\n  inline FR: TPanel [1]\n  end\n"
                                                                    "  inherited P: TPanel [0]\n  end\nend")),
                                      &form, *registry->find(QStringLiteral("TForm")));
    const StreamObject back = dumpComponents(&form);
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[0].kind, StreamObject::Inline);
    EXPECT_EQ(back.children[0].order, 1);
    EXPECT_EQ(back.children[1].kind, StreamObject::Inherited);
    EXPECT_EQ(back.children[1].order, 0);
}

TEST(FormBuilderKinds, EmbeddedRootsKeepTheirComponents)
{
    auto registry = test::makeTestRegistry();
    QWidget outer;
    ComponentBuilder(*registry).build(readStreamText(QStringLiteral("object F: TForm\n  object P: TPanel\n  end\nend")), &outer,
                                      *registry->find(QStringLiteral("TForm")));
    // inner becomes a separate root built inside P and is deleted together with outer. Lookups,
    // ownership and dumps of outer stop at that root, so only P counts as outer's component.
    auto* inner = new QWidget(qobject_cast<QWidget*>(findComponent(&outer, QStringLiteral("P"))));
    ComponentBuilder(*registry).build(readStreamText(QStringLiteral("object G: TForm\n  object BT_OK: TButton\n  end\nend")), inner,
                                      *registry->find(QStringLiteral("TForm")));
    EXPECT_EQ(findComponent(&outer, QStringLiteral("BT_OK")), nullptr);
    EXPECT_NE(findComponent(inner, QStringLiteral("BT_OK")), nullptr);
    EXPECT_EQ(ownedComponents(&outer).size(), 1);
    EXPECT_FALSE(writeStreamText(dumpComponents(&outer)).contains(QLatin1String("BT_OK")));
}
