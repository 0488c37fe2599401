/*
 * Tests TObjectinspector against a TFInspTest form built from kInspectorDesign and a FakeDesigner.
 * Each user message is captured by a seam, and each design-mode event is caught on a plain main
 * window. Edits are made through the property grid's editor widgets, and then the form is saved to
 * a temporary mask file and read back, so each test checks what reaches the stream rather than
 * what the widgets show. Further groups cover the component combo box and the data-object list,
 * creating dropped components, the context menu and the designer's events, closing and placement,
 * and how pictures are stored as binary data.
 */
#include "framework/controls/ControlClasses.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/designer/inspector/DesignClasses.h"
#include "framework/designer/inspector/GridProperty.h"
#include "framework/designer/inspector/ObjectInspector.h"
#include "framework/designer/inspector/PropertyGrid.h"
#include "framework/designer/inspector/StringPropEditor.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/SystemMenu.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TableClasses.h"
#include "tests/TestSupport.h"
#include "FakeDesigner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <QScreen>
#include <gtest/gtest.h>

using namespace vamo::designer;
using namespace vamo::forms;
using vamo::test::FakeDesigner;

namespace {

// In this design GR_1 refers to DS_1, DS_1 to TA_1 and DS_2 to nothing, so DS_2 is free to choose
// as a data source, and renaming DS_1 must follow the reference in GR_1. LA_2 sits at (20,30)
// inside PN_1, and the third column item is empty.
const char* const kInspectorDesign =
    "object FInspTest: TFInspTest\n"
    "  Left = 0\n  Top = 0\n  ClientWidth = 520\n  ClientHeight = 400\n  Caption = 'Test'\n"
    "  object LA_1: TLabel\n    Left = 8\n    Top = 8\n    Width = 40\n    Height = 13\n    Caption = 'Label'\n  end\n"
    "  object PN_1: TPanel\n    Left = 8\n    Top = 40\n    Width = 200\n    Height = 100\n    TabOrder = 0\n"
    "    object LA_2: TLabel\n      Left = 20\n      Top = 30\n      Width = 40\n      Height = 13\n      Caption = 'Innen'\n    end\n"
    "  end\n"
    "  object sEdit1: TsEdit\n    Left = 8\n    Top = 160\n    Width = 121\n    Height = 21\n    TabOrder = 1\n  end\n"
    "  object BT_1: TButton\n    Left = 8\n    Top = 200\n    Width = 75\n    Height = 25\n    Caption = 'OK'\n    TabOrder = 2\n  end\n"
    "  object ME_1: TsMemo\n    Left = 8\n    Top = 240\n    Width = 150\n    Height = 50\n    TabOrder = 3\n  end\n"
    "  object DP_1: TDateTimePicker\n    Left = 200\n    Top = 240\n    Width = 100\n    Height = 21\n"
    "    Date = 45000\n    TabOrder = 4\n  end\n"
    "  object IM_1: TImage\n    Left = 320\n    Top = 240\n    Width = 32\n    Height = 32\n  end\n"
    "  object GR_1: TsGrid\n    Left = 220\n    Top = 40\n    Width = 250\n    Height = 120\n    DataSource = DS_1\n"
    "    TabOrder = 5\n    Columns = <\n      item\n        FieldName = 'KSTNR'\n      end\n"
    "      item\n        FieldName = 'NAME'\n      end\n      item\n      end>\n  end\n"
    "  object TA_1: TsTable\n    Left = 400\n    Top = 8\n  end\n"
    "  object DS_1: TDataSource\n    DataSet = TA_1\n    Left = 432\n    Top = 8\n  end\n"
    "  object DS_2: TDataSource\n    Left = 464\n    Top = 8\n  end\n"
    "end\n";

class TFInspTest : public TsForm {
public:
    using TsForm::TsForm;

protected:
    // TsForm::create builds the form's components from this text, so every component named below
    // exists right after SetUp.
    QByteArray builtInDesign() const override { return kInspectorDesign; }
};

// The written mask, read back, and one property of one of its objects.
struct Mask {
    StreamObject root;
    const StreamObject* object(const QString& name) const { return find(root, name); }
    // Gives nullopt when either the object or the property is missing, which lets a test prove
    // that a refused edit wrote nothing.
    std::optional<StreamValue> value(const QString& name, const QString& property) const
    {
        const StreamObject* o = object(name);
        const StreamProperty* p = o ? o->find(property) : nullptr;
        return p ? std::optional<StreamValue>(p->value) : std::nullopt;
    }
    // Searches depth-first and without regard to case, checking the object itself before its
    // children, so the first match wins.
    static const StreamObject* find(const StreamObject& o, const QString& name)
    {
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
        for (const StreamObject& c : o.children)
            if (const StreamObject* hit = find(c, name))
                return hit;
        return nullptr;
    }
};

struct InspectorFixture : ::testing::Test {
    std::vector<MessageRequest> messages;
    std::unique_ptr<TFInspTest> form;
    std::unique_ptr<TObjectinspector> inspector;
    FakeDesigner designer;
    vamo::test::TempDir dir;
    QWidget mainWindow;
    QList<int> designModes;

    // Collects the wParam of each WM_DESIGNMODE event that reaches the main window, and returning
    // false lets the event go on unchanged.
    struct ModeRecorder : QObject {
        QList<int>* modes;
        explicit ModeRecorder(QList<int>* m) : modes(m) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == WM_DESIGNMODE)
                *modes << static_cast<DesignModeEvent*>(e)->wParam;
            return false;
        }
    } recorder{&designModes};

    void SetUp() override
    {
        vamo::controls::ensureControlClasses();
        vamo::grid::ensureGridClasses();
        vamo::table::ensureTableClasses();
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
        // The mask itself holds the texts (no language file takes the changed ones).
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
        // Each message is recorded instead of shown and answered with mrOk, so tests can count
        // messages and check their keys and texts.
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrOk);
        });
        mainWindow.installEventFilter(&recorder);
        // Pointing the main-window seam at this widget lets the recorder see the design-mode
        // events.
        systemMenuSeams().mainWindow = [this] { return &mainWindow; };
        form.reset(TsForm::create<TFInspTest>(nullptr));
        form->show();
        inspector = std::make_unique<TObjectinspector>();
        // The designer is set first, and its control and active flag are filled before
        // SetDesignForm and FillComponents, so the combo box lists the form's components from the
        // start.
        inspector->SetDesigner(&designer);
        designer.control = form.get();
        designer.on = true;
        inspector->SetDesignForm(form.get());
        inspector->FillComponents();
    }
    void TearDown() override
    {
        // The inspector goes before the form it inspects, and the seams are cleared after both.
        inspector.reset();
        form.reset();
        setMessageSeam({});
        systemMenuSeams().mainWindow = nullptr;
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    }

    QObject* component(const char* name) const { return findComponent(form.get(), QString::fromLatin1(name)); }
    QWidget* control(const char* name) const { return qobject_cast<QWidget*>(component(name)); }
    // Replaces the designer's selection and calls OnChangeSelection without a check, so it relies
    // on the inspector having set that handler in SetDesigner.
    void select(std::initializer_list<const char*> names)
    {
        designer.selected.clear();
        for (const char* n : names)
            designer.selected << control(n);
        designer.OnChangeSelection();
    }
    // Some editors are the widget itself and others wrap it (a combo's line edit, a line edit
    // beside a button), so a direct cast is tried before a child search. The result is nullptr
    // when the property has no editor.
    template <class W>
    W* editor(const char* property) const
    {
        QWidget* w = inspector->Inspector->editorFor(QString::fromLatin1(property));
        if (auto* direct = qobject_cast<W*>(w))
            return direct;
        return w ? w->findChild<W*>() : nullptr;
    }
    // Saves the form to a file in the temporary directory and parses it back; a failed save marks
    // the test failed, but parsing still runs.
    Mask saveMask()
    {
        const QString file = dir.file(QStringLiteral("Maske.txt"));
        EXPECT_TRUE(form->SaveMask(file));
        return {readStreamBytes(vamo::test::readAll(file))};
    }
    QStringList comboTexts() const
    {
        QStringList texts;
        for (int i = 0; i < inspector->ComboBox1->count(); ++i)
            texts << inspector->ComboBox1->itemText(i);
        return texts;
    }
};

// --- Editing: one case per property kind, each written through the model and found in the saved mask.

struct InspectorEdit : InspectorFixture {};

TEST_F(InspectorEdit, EveryPropertyKindReachesTheMask)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString pictureFile = dir.file(QStringLiteral("bild.png"));
    ASSERT_TRUE(picture.save(pictureFile));
    // The Caption answer has blanks at both ends and a trailing empty line. The expected "Zeile
    // 1\r\nZeile 2" shows the lines trimmed, the empty one dropped and CRLF placed between them.
    inspector->Inspector->EditLines = [](const QString& title, const QStringList&) -> std::optional<QStringList> {
        if (title == QLatin1String("Caption"))
            return QStringList{QStringLiteral("  Zeile 1"), QStringLiteral("Zeile 2  "), QString()};
        return QStringList{QStringLiteral("a"), QStringLiteral("b")};
    };
    inspector->Inspector->ChooseFile = [&](const QString&) { return pictureFile; };

    struct Case {
        const char* component;
        const char* property;
        std::function<void(InspectorEdit&)> edit;
        StreamValue expected;
    };
    // Each case selects one component and runs its edit, then expects exactly one changed() call
    // and the given value in the saved mask.
    const std::vector<Case> cases = {
        {"sEdit1", "Color", [](InspectorEdit& t) {
             auto* combo = t.editor<QComboBox>("Color");
             combo->setEditText(QStringLiteral("clRed"));
             emit combo->lineEdit()->editingFinished();
         }, StreamValue::ident(QStringLiteral("clRed"))},
        {"LA_1", "Tag", [](InspectorEdit& t) {
             auto* edit = t.editor<QLineEdit>("Tag");
             edit->setText(QStringLiteral("7"));
             emit edit->editingFinished();
         }, StreamValue(7)},
        {"LA_1", "WordWrap", [](InspectorEdit& t) { t.editor<QComboBox>("WordWrap")->setCurrentText(QStringLiteral("True")); },
         StreamValue::boolean(true)},
        {"LA_1", "Alignment", [](InspectorEdit& t) { t.editor<QComboBox>("Alignment")->setCurrentText(QStringLiteral("taCenter")); },
         StreamValue::ident(QStringLiteral("taCenter"))},
        {"LA_1", "Anchors", [](InspectorEdit& t) {
             // A label's anchors start as akLeft and akTop, and triggering the akRight action adds
             // it, which gives the three-member set.
             t.editor<QToolButton>("Anchors")->menu()->findChild<QAction*>(QStringLiteral("akRight"))->trigger();
         }, StreamValue::set({QStringLiteral("akLeft"), QStringLiteral("akTop"), QStringLiteral("akRight")})},
        {"DP_1", "Date", [](InspectorEdit& t) {
             auto* edit = t.editor<QLineEdit>("Date");
             // The text uses a decimal comma and is read as 45001.5.
             edit->setText(QStringLiteral("45001,5"));
             emit edit->editingFinished();
         }, StreamValue(StreamFloat{45001.5, 0})},
        {"LA_1", "Hint", [](InspectorEdit& t) {
             auto* edit = t.editor<QLineEdit>("Hint");
             edit->setText(QStringLiteral("Ein Hinweis"));
             emit edit->editingFinished();
         }, StreamValue(QStringLiteral("Ein Hinweis"))},
        {"LA_1", "Caption", [](InspectorEdit& t) {
             // The button beside the caption opens EditLines with the title Caption.
             t.inspector->Inspector->editorFor(QStringLiteral("Caption"))->findChild<QToolButton*>()->click();
         }, StreamValue(QStringLiteral("Zeile 1\r\nZeile 2"))},
        {"ME_1", "Lines.Strings", [](InspectorEdit& t) { t.editor<QToolButton>("Lines.Strings")->click(); },
         StreamValue::stringList({QStringLiteral("a"), QStringLiteral("b")})},
        {"GR_1", "DataSource", [](InspectorEdit& t) { t.editor<QComboBox>("DataSource")->setCurrentText(QStringLiteral("DS_2")); },
         StreamValue::ident(QStringLiteral("DS_2"))},
        {"BT_1", "OnClick", [](InspectorEdit& t) {
             auto* edit = t.editor<QLineEdit>("OnClick");
             edit->setText(QStringLiteral("BT_1Click"));
             emit edit->editingFinished();
         }, StreamValue::ident(QStringLiteral("BT_1Click"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.property);
        select({c.component});
        ASSERT_NE(inspector->Inspector->editorFor(QString::fromLatin1(c.property)), nullptr);
        const int before = designer.changes;
        c.edit(*this);
        EXPECT_EQ(designer.changes, before + 1);
        const auto written = saveMask().value(QString::fromLatin1(c.component), QString::fromLatin1(c.property));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(formatStreamValue(*written), formatStreamValue(c.expected));
    }

    // Binary data: the picture is loaded from the file and shows in the image.
    select({"IM_1"});
    editor<QToolButton>("Picture.Data")->click();
    const auto data = saveMask().value(QStringLiteral("IM_1"), QStringLiteral("Picture.Data"));
    ASSERT_TRUE(data && data->is(StreamValue::Binary));
    // The stored bytes start with \x07 and TBitmap; InspectorBinary below checks the layout that
    // follows this prefix.
    EXPECT_TRUE(data->bytes().startsWith(QByteArray("\x07TBitmap", 8)));
    EXPECT_EQ(qobject_cast<QLabel*>(control("IM_1"))->pixmap().size(), QSize(4, 3));

    // The reference is bound at once, and the drop-down offered only data sources.
    EXPECT_EQ(qobject_cast<vamo::grid::TsGrid*>(control("GR_1"))->DataSource(), component("DS_2"));
    select({"GR_1"});
    QStringList offered;
    for (int i = 0; i < editor<QComboBox>("DataSource")->count(); ++i)
        offered << editor<QComboBox>("DataSource")->itemText(i);
    // The first entry is empty, followed only by the two TDataSource components; TA_1, a dataset,
    // is not offered.
    EXPECT_EQ(offered, (QStringList{QString(), QStringLiteral("DS_1"), QStringLiteral("DS_2")}));
}

TEST_F(InspectorEdit, TextsThatDoNotFitAreRefused)
{
    select({"BT_1"});
    const int before = designer.changes;
    // The cases are a name with a blank, a non-number for Tag, and a number with trailing letters
    // for Left.
    const std::pair<const char*, const char*> cases[] = {{"OnClick", "kein Name"}, {"Tag", "sieben"}, {"Left", "1x"}};
    for (const auto& [property, text] : cases) {
        SCOPED_TRACE(property);
        auto* edit = editor<QLineEdit>(property);
        const QString shown = edit->text();
        edit->setText(QString::fromLatin1(text));
        emit edit->editingFinished();
        // A refused text is replaced by what the editor showed before.
        EXPECT_EQ(edit->text(), shown);
    }
    EXPECT_EQ(designer.changes, before);
    EXPECT_FALSE(saveMask().value(QStringLiteral("BT_1"), QStringLiteral("OnClick")).has_value());
}

TEST_F(InspectorEdit, MultipleSelectionEditsAllInTheirCommonProperties)
{
    select({"LA_1", "BT_1"});
    // Only properties that both components have are shown, and Name is left out when more than one
    // component is selected.
    const QStringList shown = inspector->Inspector->propertyNames();
    EXPECT_FALSE(shown.contains(QStringLiteral("Name")));
    EXPECT_FALSE(shown.contains(QStringLiteral("WordWrap"))); // a label's only
    EXPECT_FALSE(shown.contains(QStringLiteral("TabOrder"))); // a windowed control's only
    EXPECT_TRUE(shown.contains(QStringLiteral("Tag")));
    // No single combo entry matches two components, so the combo shows none.
    EXPECT_EQ(inspector->ComboBox1->currentIndex(), -1);

    auto* edit = editor<QLineEdit>("Top");
    edit->setText(QStringLiteral("300"));
    emit edit->editingFinished();
    const Mask mask = saveMask();
    EXPECT_EQ(mask.value(QStringLiteral("LA_1"), QStringLiteral("Top"))->toInt(), 300);
    EXPECT_EQ(mask.value(QStringLiteral("BT_1"), QStringLiteral("Top"))->toInt(), 300);
}

TEST_F(InspectorEdit, RenamingFollowsReferencesAndRefusesTakenNames)
{
    // Inspect is called without going through the designer, which is how a non-control such as
    // DS_1 gets shown.
    inspector->Inspect({component("DS_1")});
    auto* name = editor<QLineEdit>("Name");
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("DS_Kosten"));
    emit name->editingFinished();
    EXPECT_EQ(component("DS_Kosten"), inspector->inspected().value(0));
    EXPECT_TRUE(comboTexts().contains(QStringLiteral("DS_Kosten: TDataSource")));
    // GR_1's reference is written under the new name in the mask.
    EXPECT_EQ(saveMask().value(QStringLiteral("GR_1"), QStringLiteral("DataSource"))->identName(), "DS_Kosten");

    // The cases are a taken name, one starting with a digit and one with a blank. Each is refused,
    // restores DS_Kosten and raises one message, three in all.
    for (const char* bad : {"DS_2", "1abc", "mit Blank"}) {
        name->setText(QString::fromLatin1(bad));
        emit name->editingFinished();
        EXPECT_EQ(name->text(), "DS_Kosten") << bad;
    }
    EXPECT_EQ(messages.size(), 3u);
}

TEST(InspectorStringEditor, LinesAreJoinedWithLineBreaksAndTrimmed)
{
    // Each line is trimmed, and the empty last line is dropped before the lines are joined with
    // CRLF. splitLines accepts CRLF and LF alike, and an empty text gives no lines.
    EXPECT_EQ(TsStringPropEditor::joinLines({QStringLiteral(" a"), QStringLiteral("b "), QString()}), "a\r\nb");
    EXPECT_EQ(TsStringPropEditor::joinLines({}), "");
    EXPECT_EQ(TsStringPropEditor::splitLines(QStringLiteral("a\r\nb\nc")), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(TsStringPropEditor::splitLines(QString()).isEmpty());

    TsStringPropEditor dialog(nullptr, QStringLiteral("Caption"), {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(dialog.lines(), (QStringList{"x", "y"}));
}

// --- The component list, the data objects and the selection.

struct InspectorComponents : InspectorFixture {};

TEST_F(InspectorComponents, FillComponentsListsFormAndComponentsSorted)
{
    // The list is sorted without regard to case, which is why sEdit1 falls between PN_1 and TA_1;
    // the form itself is listed among its components.
    EXPECT_EQ(comboTexts(), (QStringList{"BT_1: TButton", "DP_1: TDateTimePicker", "DS_1: TDataSource", "DS_2: TDataSource",
                                         "FInspTest: TFInspTest", "GR_1: TsGrid", "IM_1: TImage", "LA_1: TLabel",
                                         "LA_2: TLabel", "ME_1: TsMemo", "PN_1: TPanel", "sEdit1: TsEdit",
                                         "TA_1: TsTable"}));
    EXPECT_EQ(inspector->ComboBox1->currentIndex(), 0);

    QStringList objects;
    for (int i = 0; i < inspector->LV_DB->count(); ++i)
        objects << QStringLiteral("%1/%2").arg(inspector->LV_DB->item(i)->text(),
                                               inspector->LV_DB->item(i)->data(Qt::UserRole).toString());
    // The data-object list shows TA_1 with user data 1 and both data sources with 0.
    EXPECT_EQ(objects, (QStringList{"TA_1/1", "DS_1/0", "DS_2/0"}));

    // Without a design form, both lists come out empty.
    inspector->SetDesignForm(nullptr);
    inspector->FillComponents();
    EXPECT_EQ(inspector->ComboBox1->count(), 0);
    EXPECT_EQ(inspector->LV_DB->count(), 0);
}

TEST_F(InspectorComponents, ClassesAreFoundByAncestry)
{
    // IsOfClass compares class names without regard to case and also matches ancestors. So TsTable
    // counts as a TDataSet, while a label is no TWinControl and a data source is no dataset.
    EXPECT_TRUE(IsOfClass(component("TA_1"), QStringLiteral("tdataset")));
    EXPECT_TRUE(IsOfClass(component("DS_1"), QStringLiteral("TDatasource")));
    EXPECT_TRUE(IsOfClass(component("sEdit1"), QStringLiteral("TWinControl")));
    EXPECT_FALSE(IsOfClass(component("LA_1"), QStringLiteral("TWinControl")));
    EXPECT_FALSE(IsOfClass(component("DS_1"), QStringLiteral("TDataSet")));
    EXPECT_EQ(inspector->InspectorGetComponentNames(QStringLiteral("TDataSet")), QStringList{"TA_1"});
    EXPECT_EQ(inspector->InspectorGetComponent(QStringLiteral("ds_2")), component("DS_2"));
}

TEST_F(InspectorComponents, ChoosingAnEntrySelectsControlsAndShowsOtherComponents)
{
    inspector->ComboBox1->setCurrentIndex(inspector->ComboBox1->findText(QStringLiteral("sEdit1: TsEdit")));
    EXPECT_EQ(designer.selected, QList<QWidget*>{control("sEdit1")});
    EXPECT_EQ(inspector->inspected(), QList<QObject*>{component("sEdit1")});
    EXPECT_EQ(inspector->ComboBox1->currentText(), "sEdit1: TsEdit");

    // DS_1 is no control, so choosing it empties the designer's selection but still inspects it.
    inspector->ComboBox1->setCurrentIndex(inspector->ComboBox1->findText(QStringLiteral("DS_1: TDataSource")));
    EXPECT_TRUE(designer.selected.isEmpty());
    EXPECT_EQ(inspector->inspected(), QList<QObject*>{component("DS_1")});
    EXPECT_EQ(inspector->ComboBox1->currentText(), "DS_1: TDataSource");

    inspector->LV_DB->setCurrentRow(0);
    EXPECT_EQ(inspector->inspected(), QList<QObject*>{component("TA_1")});

    // With two components selected the combo shows no entry, and an empty selection leaves the
    // grid without rows.
    select({"LA_1", "PN_1"});
    EXPECT_EQ(inspector->ComboBox1->currentIndex(), -1);
    select({});
    EXPECT_EQ(inspector->Inspector->rowCount(), 0);
}

TEST_F(InspectorComponents, ADeletedComponentLeavesTheInspectorEmpty)
{
    select({"BT_1"});
    ASSERT_GT(inspector->Inspector->rowCount(), 0);
    // Deleting the inspected control empties the inspector at once.
    delete control("BT_1");
    EXPECT_EQ(inspector->Inspector->rowCount(), 0);
    EXPECT_TRUE(inspector->inspected().isEmpty());

    // Of several shown, one going away empties the inspector; the others no longer touch what it shows next.
    select({"LA_1", "PN_1"});
    delete control("LA_1");
    EXPECT_TRUE(inspector->inspected().isEmpty());
    // After the new selection, deleting PN_1 from the earlier one leaves sEdit1 shown.
    select({"sEdit1"});
    delete control("PN_1");
    EXPECT_EQ(inspector->inspected(), QList<QObject*>{component("sEdit1")});
}

// --- Creating dropped components.

struct InspectorCreate : InspectorFixture {};

TEST_F(InspectorCreate, DroppedEditsGetTheNextFreeNames)
{
    QStringList asked;
    // The hook is asked with the registered class name TsEdit, even for the lower-case request.
    // sEdit1 already exists, so the next names are sEdit2 and sEdit3.
    inspector->uniqueName = [&](const QString& base) {
        asked << base;
        return formUniqueName(form.get(), base);
    };
    QObject* second = inspector->CreateComponentAt(QStringLiteral("TsEdit"), form.get(), 50, 60);
    QObject* third = inspector->CreateComponentAt(QStringLiteral("tsedit"), form.get(), 50, 90);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->objectName(), "sEdit2");
    EXPECT_EQ(third->objectName(), "sEdit3");
    EXPECT_EQ(asked, (QStringList{"TsEdit", "TsEdit"}));
    EXPECT_EQ(qobject_cast<QWidget*>(second)->parentWidget(), form.get());
    EXPECT_TRUE(comboTexts().contains(QStringLiteral("sEdit3: TsEdit")));
    // One changed() is counted per created component.
    EXPECT_EQ(designer.changes, 2);

    const Mask mask = saveMask();
    ASSERT_NE(mask.object(QStringLiteral("sEdit3")), nullptr);
    EXPECT_EQ(mask.object(QStringLiteral("sEdit3"))->className, "TsEdit");
    EXPECT_EQ(mask.value(QStringLiteral("sEdit3"), QStringLiteral("Left"))->toInt(), 50);
    EXPECT_EQ(mask.value(QStringLiteral("sEdit3"), QStringLiteral("Top"))->toInt(), 90);
    // The designer's own event asks the inspector for names the same way.
    EXPECT_EQ(designer.OnGetUniqueName(QStringLiteral("TsEdit")), "sEdit4");
}

TEST_F(InspectorCreate, ADropOnALabelGoesIntoItsContainer)
{
    // The target LA_2 is no container, so the button goes into its parent PN_1 at the label's
    // position plus the drop point: (20,30) + (5,4) = (25,34).
    QObject* created = inspector->CreateComponentAt(QStringLiteral("TButton"), control("LA_2"), 5, 4);
    ASSERT_NE(created, nullptr);
    auto* button = qobject_cast<QWidget*>(created);
    EXPECT_EQ(button->parentWidget(), control("PN_1"));
    EXPECT_EQ(button->pos(), QPoint(25, 34)); // the label's place in the panel plus the drop point
    EXPECT_EQ(componentState(created)->streamParent, component("PN_1"));
    const Mask mask = saveMask();
    ASSERT_NE(Mask::find(*mask.object(QStringLiteral("PN_1")), created->objectName()), nullptr);

    // Components that are no controls belong to the form wherever they are dropped.
    QObject* source = inspector->CreateComponentAt(QStringLiteral("TDatasource"), control("PN_1"), 10, 10);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->objectName(), "DataSource1");
    EXPECT_EQ(componentState(source)->streamParent, form.get());
    EXPECT_TRUE(inspector->InspectorGetComponentNames(QStringLiteral("TDataSource")).contains("DataSource1"));
}

TEST_F(InspectorCreate, UnregisteredClassesAndForeignTargetsAreReported)
{
    QWidget foreign;
    struct Case {
        const char* className;
        QWidget* target;
        const char* key;
        const char* text;
    };
    // TsTreeView is offered in the palette but is refused here as unregistered. A null target and
    // a widget outside the form are both refused as containers.
    const Case cases[] = {
        {"TsTreeView", form.get(), "SOBJINS_923", "TsTreeView nicht registriert!"},
        {"TGibtEsNicht", control("PN_1"), "SOBJINS_923", "TGibtEsNicht nicht registriert!"},
        {"TsEdit", nullptr, "SOBJINS_914", "Der Ziel-Container kann keine Elemente aufnehmen!"},
        {"TsEdit", &foreign, "SOBJINS_914", "Der Ziel-Container kann keine Elemente aufnehmen!"},
    };
    const int before = int(ownedComponents(form.get()).size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        messages.clear();
        EXPECT_EQ(inspector->CreateComponentAt(QString::fromLatin1(c.className), c.target, 1, 1), nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].key, c.key);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].caption, "Designer");
        EXPECT_EQ(messages[0].style.kind, MessageKind::Warning);
    }
    // No failed attempt leaves a component behind.
    EXPECT_EQ(int(ownedComponents(form.get()).size()), before);
}

TEST_F(InspectorCreate, ThePaletteDragsClassNames)
{
    QStringList categories;
    for (int i = 0; i < inspector->TV_Neu->topLevelItemCount(); ++i) {
        QTreeWidgetItem* c = inspector->TV_Neu->topLevelItem(i);
        QStringList classes;
        for (int k = 0; k < c->childCount(); ++k)
            classes << c->child(k)->text(0);
        categories << c->text(0) + ": " + classes.join(QLatin1Char(','));
    }
    EXPECT_EQ(categories, (QStringList{"Allgemein: TLabel,TPanel,TsEdit,TsCheck,TsText,TsMemo,TButton,TBitBtn",
                                       "Datenbank: TsTable,TDatasource", "Sonstige: TsGrid,TsTreeView"}));

    // Child 2 of Allgemein is TsEdit.
    QTreeWidgetItem* edit = inspector->TV_Neu->topLevelItem(0)->child(2);
    inspector->TV_Neu->setCurrentItem(inspector->TV_Neu->topLevelItem(0));
    bool accept = true;
    // While a category is current, a drag-over from the palette is refused.
    designer.OnDragOver(inspector->TV_Neu, form.get(), 0, 0, accept);
    EXPECT_FALSE(accept); // a category is nothing to create

    // Building the drag's mime data for TsEdit puts the class under the designer's own format.
    // After that, a drag-over from the palette is accepted, while a drag from the form itself is
    // not.
    std::unique_ptr<QMimeData> data(inspector->TV_Neu->model()->mimeData({inspector->TV_Neu->indexFromItem(edit)}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("application/x-vamo-designer-class")), "TsEdit");
    designer.OnDragOver(inspector->TV_Neu, form.get(), 0, 0, accept);
    EXPECT_TRUE(accept);
    designer.OnDragOver(form.get(), form.get(), 0, 0, accept);
    EXPECT_FALSE(accept);
    // The drop on PN_1 creates the next free edit, sEdit2, inside the panel.
    designer.OnDragDrop(inspector->TV_Neu, control("PN_1"), 30, 40);
    ASSERT_NE(component("sEdit2"), nullptr);
    EXPECT_EQ(control("sEdit2")->parentWidget(), control("PN_1"));
}

// --- The context menu, the designer's events and closing.

struct InspectorPopup : InspectorFixture {};

TEST_F(InspectorPopup, ItemsCarryTheirTagsCaptionsAndSeparators)
{
    QStringList items;
    // Lists each action as its tag number and text, or as - for a separator.
    for (QAction* a : inspector->DesignerPopup->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text()));
    EXPECT_EQ(items, (QStringList{"1 Am Raster ausrichten", "2 Rastergrösse einstellen", "-", "3 Nach vorne setzen",
                                  "4 Nach hinten setzen", "-", "5 Ausrichten", "6 Größe", "7 Tabulatorreihenfolge", "-",
                                  "8 Kopieren", "9 Ausschneiden", "10 Einfügen", "11 Löschen"}));
    EXPECT_EQ(designer.menu, inspector->DesignerPopup);
}

TEST_F(InspectorPopup, EnablingFollowsTheDesigner)
{
    // Runs the popup's update and builds a five-letter string: first the Raster action's checked
    // state, then the enabled state of copy, cut, paste and delete.
    const auto state = [this] {
        inspector->DesignerPopupPopup();
        QString s;
        for (const char* n : {"Raster", "Kopieren", "Ausschneiden", "Einfuegen", "Loeschen"}) {
            QAction* a = inspector->DesignerPopup->findChild<QAction*>(QString::fromLatin1(n));
            s += n == std::string("Raster") ? (a->isChecked() ? '1' : '0') : (a->isEnabled() ? '1' : '0');
        }
        return s;
    };
    EXPECT_EQ(state(), "00000");
    designer.snap = true;
    designer.copyOk = true;
    // snap gives the leading 1 and copyOk the second; delete stays off until BT_1 is selected in
    // the last case.
    EXPECT_EQ(state(), "11000");
    designer.copyOk = false;
    designer.cutOk = designer.pasteOk = true;
    designer.selected << control("BT_1");
    EXPECT_EQ(state(), "10111");
}

TEST_F(InspectorPopup, ClicksActByTag)
{
    QStringList dialogs;
    // The argument prints 1 when the handler receives the fixture's own designer.
    inspector->OnAlignment = [&](Designer& d) { dialogs << QStringLiteral("Ausrichtung %1").arg(&d == &designer); };
    inspector->OnGridSize = [&](Designer&) { dialogs << QStringLiteral("Gitter"); };
    inspector->OnTabOrder = [&](Designer&) { dialogs << QStringLiteral("Tabfolge"); };

    inspector->PopUpClick(1);
    EXPECT_TRUE(designer.snap);
    inspector->PopUpClick(1);
    EXPECT_FALSE(designer.snap);

    // Tag 5 with an empty selection calls nothing, so the dialogs list begins with tag 2's Gitter.
    inspector->PopUpClick(5); // nothing selected: no alignment
    designer.selected << control("BT_1");
    for (int tag : {2, 5, 6, 7})
        inspector->PopUpClick(tag);
    EXPECT_EQ(dialogs, (QStringList{"Gitter", "Ausrichtung 1", "Gitter", "Tabfolge"}));

    // These tags go straight to the designer's actions, which are recorded in order.
    for (int tag : {3, 4, 8, 9, 10, 11})
        inspector->PopUpClick(tag);
    EXPECT_EQ(designer.calls, (QStringList{"front", "back", "copy", "cut", "paste", "delete"}));

    // The menu's own items reach the same place.
    inspector->DesignerPopup->findChild<QAction*>(QStringLiteral("Kopieren"))->trigger();
    EXPECT_EQ(designer.calls.last(), "copy");
}

TEST_F(InspectorPopup, EventsOfTheDesigner)
{
    // The hint is the control's name and its class joined by a colon.
    EXPECT_EQ(designer.OnControlHint(control("sEdit1")), "sEdit1:TsEdit");

    inspector->hide();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    // F10 does nothing; only F11 shows the hidden inspector.
    designer.OnKeyDown(&other);
    EXPECT_FALSE(inspector->isVisible());
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    designer.OnKeyDown(&f11);
    EXPECT_TRUE(inspector->isVisible());

    // While designing, closing the form only ends designing; the next close closes it.
    bool close = true;
    // The first close during design is cancelled: designing ends, the control is dropped and the
    // inspector hides. With designing off, the second close goes through.
    designer.OnDesignFormClose(form.get(), close);
    EXPECT_FALSE(close);
    EXPECT_FALSE(designer.on);
    EXPECT_EQ(designer.control, nullptr);
    EXPECT_FALSE(inspector->isVisible());
    close = true;
    designer.OnDesignFormClose(form.get(), close);
    EXPECT_TRUE(close);
    // The design-mode event shows up only after processEvents, as a single event with wParam 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(designModes, QList<int>{1});

    // A freed inspector is no longer called.
    inspector.reset();
    // Freeing the inspector clears the handlers it set and the designer's menu.
    EXPECT_FALSE(designer.OnChangeSelection);
    EXPECT_FALSE(designer.OnDragDrop);
    EXPECT_EQ(designer.menu, nullptr);
}

TEST_F(InspectorPopup, ClosingTheWindowEndsDesigningAndKeepsIt)
{
    inspector->show();
    // QPointer shows whether the window was deleted, and closing only hides it.
    QPointer<TObjectinspector> alive(inspector.get());
    inspector->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive);
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_FALSE(designer.on);
    EXPECT_EQ(designer.control, nullptr);
    EXPECT_EQ(designModes, QList<int>{1});
    EXPECT_TRUE(inspector->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(inspector->windowTitle(), "Objectinspector");
}

TEST_F(InspectorPopup, ItSitsBesideTheDesignedFormAndItsOwnButtonEndsDesigning)
{
    // A form at the screen's left edge gets the inspector on its right; one at the right edge on its left.
    const QRect area = form->screen()->availableGeometry();
    // For each edge, the design form is detached, moved and set again so the inspector places
    // itself anew. It must not overlap the form, and its top-left corner must lie on the screen.
    for (const bool atLeft : {true, false}) {
        SCOPED_TRACE(atLeft);
        inspector->SetDesignForm(nullptr);
        form->resize(300, 200);
        form->move(atLeft ? area.left() : area.right() - form->frameGeometry().width() + 1, area.top());
        inspector->SetDesignForm(form.get());
        inspector->show();
        const QRect own = inspector->frameGeometry();
        EXPECT_FALSE(own.intersects(form->frameGeometry()));
        EXPECT_TRUE(area.contains(own.topLeft()));
        EXPECT_EQ(own.left() > form->frameGeometry().left(), atLeft);
    }
    auto* close = inspector->findChild<QPushButton*>(QStringLiteral("BT_Schliessen"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    const QPointF at = QRectF(close->rect()).center();
    // A real press and release pair is sent rather than click(), so the button's own mouse
    // handling runs.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, close->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(close, &click);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_FALSE(designer.on);
    EXPECT_EQ(designModes, QList<int>{1});
}

TEST_F(InspectorPopup, AModalFormKeepsTheInspectorUsable)
{
    // A modal window blocks every window but its own children: while the designed form runs modally the
    // inspector is one of them, and it leaves the form before the form goes away.
    std::unique_ptr<TFInspTest> modalForm(TsForm::create<TFInspTest>(nullptr));
    bool checked = false;
    // The timer fires inside ShowModal's loop, and there the inspector is shown for the modal
    // form.
    QTimer::singleShot(0, modalForm.get(), [&] {
        inspector->SetDesignForm(modalForm.get());
        inspector->show();
        QWidget* modal = QApplication::activeModalWidget();
        EXPECT_EQ(modal, modalForm.get());
        // While the form is modal, the inspector is its child yet still a window of its own, so
        // the modality does not block it.
        EXPECT_EQ(inspector->parentWidget(), modalForm.get());
        EXPECT_TRUE(inspector->isWindow());
        EXPECT_TRUE(inspector->isVisible());
        // Input reaches it: choosing an entry works while the form runs.
        inspector->FillComponents();
        inspector->ComboBox1->setCurrentIndex(inspector->ComboBox1->findText(QStringLiteral("LA_1: TLabel")));
        EXPECT_EQ(inspector->inspected().value(0), findComponent(modalForm.get(), QStringLiteral("LA_1")));
        checked = true;
        modalForm->close();
    });
    modalForm->ShowModal();
    EXPECT_TRUE(checked);
    // When the modal run ends the inspector is detached, so freeing the form leaves it alive.
    EXPECT_EQ(inspector->parentWidget(), nullptr);
    modalForm.reset();
    EXPECT_TRUE(inspector->isWindow()); // still alive after the form was freed
}

} // namespace

namespace {

TEST(InspectorBinary, PicturesAreStoredAsTheReaderExpectsThem)
{
    vamo::test::TempDir dir;
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = dir.file(QStringLiteral("b.png"));
    ASSERT_TRUE(image.save(png));
    const QString text = dir.write(QStringLiteral("t.txt"), "kein Bild");
    const QByteArray pngBytes = vamo::test::readAll(png);

    // Reads a little-endian 32-bit size at offset and checks that it equals the number of bytes
    // after it, that those bytes start with BM and that they load as an image. It returns the
    // image size, or an empty QSize.
    const auto bitmapAt = [](const QByteArray& data, int offset) {
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + offset);
        QImage back;
        return size == quint32(data.size() - offset - 4) && data.mid(offset + 4, 2) == "BM"
                    && back.loadFromData(data.mid(offset + 4))
                ? back.size()
                : QSize();
    };
    const auto picture = binaryFromFile(QStringLiteral("Picture.Data"), png);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->startsWith(QByteArray("\x07TBitmap", 8)));
    // Picture data is the 8-byte prefix, then a 4-byte size, then a BMP, so the size is read at
    // offset 8; Glyph data starts with the size at offset 0.
    EXPECT_EQ(bitmapAt(*picture, 8), QSize(5, 2));
    const auto glyph = binaryFromFile(QStringLiteral("Glyph.Data"), png);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(bitmapAt(*glyph, 0), QSize(5, 2));
    EXPECT_EQ(binaryFromFile(QStringLiteral("Icon.Data"), png), pngBytes); // other data is taken as it is
    // A file that is no image and a missing file both give no data.
    EXPECT_FALSE(binaryFromFile(QStringLiteral("Picture.Data"), text));
    EXPECT_FALSE(binaryFromFile(QStringLiteral("Picture.Data"), dir.file(QStringLiteral("fehlt.png"))));
}

} // namespace
