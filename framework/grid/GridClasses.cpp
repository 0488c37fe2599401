/*
 * Registers the component classes a form design may contain for grids, navigation bars and panels,
 * so the form reader can create them, apply stored properties and bind event handlers. Each
 * ClassInfo pairs a creation function with property descriptions; a setter turns a stored value
 * into calls on the widget, and a getter turns the widget back into a stored value. Reference
 * properties are resolved to other components by the reader and handed to an applier. Event
 * properties get a binder that accepts a handler of the event's own function type or a plain
 * notify handler. The loaded hooks run once a component's properties have been read.
 */
#include "framework/grid/GridClasses.h"

#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/forms/Component.h"
#include "framework/forms/EventBinding.h"
#include "framework/forms/FormBuilder.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/grid/TsPanel.h"

#include <QHeaderView>
#include <QToolButton>

namespace vamo::grid {

using namespace vamo::forms;

namespace {

// Builds a QStringList from Latin-1 literals, used for the identifier lists of enum and set
// properties.
QStringList ids(std::initializer_list<const char*> names)
{
    QStringList l;
    for (const char* n : names)
        l << QLatin1String(n);
    return l;
}

// Alignment names shared by column, footer, column title and panel alignment properties.
const QStringList kAlignments = ids({"taLeftJustify", "taRightJustify", "taCenter"});

// An event whose handler has the event's own function type (or is a notify handler, called with the sender).
template <class W, class Fn>
PropertyInfo::EventBinder functionBinder(Fn W::*member, std::function<Fn(QObject*, TNotifyEvent)> fromNotify = {})
{
    // Returns false when the component is not a W or the handler has neither the event's own type
    // nor, with a converter given, the notify type. A notify handler is wrapped by the converter
    // so it is called with the component as sender, e.g. OnDblClick gives a NotifyEvent that
    // ignores its TsGrid& and calls n(component).
    return [member, fromNotify](QObject* component, const std::any& handler) {
        auto* w = qobject_cast<W*>(component);
        if (!w)
            return false;
        // std::any_cast on a pointer yields nullptr instead of throwing when the held type
        // differs, so this checks the exact type.
        if (const Fn* fn = std::any_cast<Fn>(&handler)) {
            w->*member = *fn;
            return true;
        }
        // Without a converter, a notify handler cannot be used and the binding is refused.
        if (const TNotifyEvent* n = std::any_cast<TNotifyEvent>(&handler); n && fromNotify) {
            w->*member = fromNotify(component, *n);
            return true;
        }
        return false;
    };
}

template <class W>
PropertyInfo::ReferenceApplier dataSourceApplier(void (W::*set)(TDataSource*))
{
    // The reference target goes through qobject_cast, so a target that is not a TDataSource, or no
    // target, reaches the setter as nullptr.
    return [set](QObject* o, QObject* target) {
        if (auto* w = qobject_cast<W*>(o))
            (w->*set)(qobject_cast<TDataSource*>(target));
    };
}

// Describes the properties of one grid column item. Their names match those that
// TColumnEh::fromItem reads and TColumnEh::toItem writes.
void addColumnItemProperties(ClassInfo& c)
{
    // Adds the five font sub-properties under a prefix, e.g. "Font" gives Font.Charset,
    // Font.Color, Font.Height, Font.Name and Font.Style.
    const auto font = [&c](const QString& prefix) {
        c.properties.push_back(intProperty(prefix + QStringLiteral(".Charset"), std::nullopt));
        c.properties.push_back(intProperty(prefix + QStringLiteral(".Color"), std::nullopt));
        c.properties.push_back(intProperty(prefix + QStringLiteral(".Height"), std::nullopt));
        c.properties.push_back(stringProperty(prefix + QStringLiteral(".Name"), std::nullopt));
        c.properties.push_back(setProperty(prefix + QStringLiteral(".Style"),
                                           ids({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}), {}));
    };
    // Assignment, so any properties already on the class are replaced; the calls that follow
    // append in the order the column item properties are listed.
    c.properties = {
        enumProperty(QStringLiteral("Alignment"), kAlignments, QStringLiteral("taLeftJustify")),
        boolProperty(QStringLiteral("AutoDropDown"), false),
        boolProperty(QStringLiteral("AutoFitColWidth"), false),
        enumProperty(QStringLiteral("ButtonStyle"), ids({"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown"}),
                     QStringLiteral("cbsAuto")),
        boolProperty(QStringLiteral("Checkboxes"), false),
        intProperty(QStringLiteral("Color"), std::nullopt),
        stringProperty(QStringLiteral("DisplayFormat")),
        intProperty(QStringLiteral("DropDownRows"), 7),
        boolProperty(QStringLiteral("DropDownSizing"), false),
        intProperty(QStringLiteral("DropDownWidth"), 0),
        stringProperty(QStringLiteral("EditMask")),
        stringProperty(QStringLiteral("FieldName"), std::nullopt),
    };
    font(QStringLiteral("Font"));
    c.properties.push_back(enumProperty(QStringLiteral("Footer.Alignment"), kAlignments, QStringLiteral("taLeftJustify")));
    c.properties.push_back(stringProperty(QStringLiteral("Footer.FieldName")));
    c.properties.push_back(stringProperty(QStringLiteral("Footer.Value")));
    c.properties.push_back(enumProperty(QStringLiteral("Footer.ValueType"),
                                        ids({"fvtNon", "fvtSum", "fvtCount", "fvtFieldValue", "fvtStaticText", "fvtAvg"}),
                                        QStringLiteral("fvtNon")));
    c.properties.push_back(stringListProperty(QStringLiteral("KeyList.Strings")));
    c.properties.push_back(stringListProperty(QStringLiteral("PickList.Strings")));
    c.properties.push_back(boolProperty(QStringLiteral("ReadOnly"), false));
    c.properties.push_back(enumProperty(QStringLiteral("Title.Alignment"), kAlignments, QStringLiteral("taLeftJustify")));
    c.properties.push_back(stringProperty(QStringLiteral("Title.Caption")));
    font(QStringLiteral("Title.Font"));
    c.properties.push_back(stringProperty(QStringLiteral("Title.Hint")));
    c.properties.push_back(intProperty(QStringLiteral("Title.SortIndex"), 0));
    c.properties.push_back(enumProperty(QStringLiteral("Title.SortMarker"), ids({"smNoneEh", "smDownEh", "smUpEh"}),
                                        QStringLiteral("smNoneEh")));
    c.properties.push_back(boolProperty(QStringLiteral("Title.TitleButton"), false));
    c.properties.push_back(boolProperty(QStringLiteral("Title.ToolTips"), false));
    c.properties.push_back(boolProperty(QStringLiteral("ToolTips"), false));
    c.properties.push_back(boolProperty(QStringLiteral("Visible"), true));
    c.properties.push_back(intProperty(QStringLiteral("Width"), std::nullopt));
    c.properties.push_back(boolProperty(QStringLiteral("WordWrap"), false));
}

// Gives stored text as one string: a list is joined with CRLF, a string is taken as is, and any
// other kind of value gives an empty string.
QString joinLines(const StreamValue& v)
{
    if (v.is(StreamValue::List))
        return v.toStringList().join(QStringLiteral("\r\n"));
    if (v.is(StreamValue::String))
        return v.toString();
    return {};
}

// TColumnEh is added before TsGrid because the grid's Columns collection refers to that class
// description.
void registerGrid(ComponentRegistry& r)
{
    ClassInfo column;
    column.name = QStringLiteral("TColumnEh");
    addColumnItemProperties(column);
    const ClassInfo* columnClass = &r.add(std::move(column));

    ClassInfo grid;
    grid.name = QStringLiteral("TsGrid");
    grid.baseName = QStringLiteral("TWinControl");
    grid.visual = true;
    // A new grid gets a 320 x 120 size, which the stored bounds can then change.
    grid.create = [](QObject* parent) -> QObject* {
        auto* g = new TsGrid(qobject_cast<QWidget*>(parent));
        g->resize(320, 120);
        return g;
    };
    grid.properties = {
        collectionProperty(QStringLiteral("Columns"), columnClass)
            .setter([](QObject* o, const StreamValue& v) {
                // A value that is not a collection is ignored and leaves the current columns as
                // they are.
                auto* g = qobject_cast<TsGrid*>(o);
                if (!g || !v.is(StreamValue::Collection))
                    return;
                // Each item is converted by TColumnEh::fromItem, which throws on a bad value, so
                // one invalid column stops the whole Columns property.
                std::vector<TColumnEh> cols;
                for (const StreamItem& item : v.collection())
                    cols.push_back(TColumnEh::fromItem(item));
                g->SetColumns(std::move(cols));
            })
            .getter([](const QObject* o) -> StreamValue {
                // Reads the columns back through toItem; for a component that is not a TsGrid the
                // result is an empty collection.
                StreamCollection items;
                if (auto* g = qobject_cast<const TsGrid*>(o))
                    for (const TColumnEh& c : g->Columns())
                        items.push_back(c.toItem());
                return StreamValue(std::move(items));
            }),
        referenceProperty(QStringLiteral("DataSource")).onReference(dataSourceApplier(&TsGrid::SetDataSource)),
        intProperty(QStringLiteral("FooterRowCount"), 0),
        stringProperty(QStringLiteral("LoadDefs")).setter([](QObject* o, const StreamValue& v) {
            // A non-string value clears LoadDefs.
            if (auto* g = qobject_cast<TsGrid*>(o))
                g->LoadDefs = v.is(StreamValue::String) ? v.toString() : QString();
        }),
        setProperty(QStringLiteral("Options"),
                    ids({"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
                         "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete",
                         "dgCancelOnExit", "dgMultiSelect"}),
                    ids({"dgEditing", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs",
                         "dgConfirmDelete", "dgCancelOnExit"}))
            .setter([](QObject* o, const StreamValue& v) {
                // Maps some Options flags onto Qt view settings, matching names
                // case-insensitively; the other flags are accepted but have no effect here.
                auto* g = qobject_cast<TsGrid*>(o);
                if (!g || !v.is(StreamValue::Set))
                    return;
                const QStringList& s = v.setElements();
                g->horizontalHeader()->setVisible(s.contains(QStringLiteral("dgTitles"), Qt::CaseInsensitive));
                g->verticalHeader()->setVisible(s.contains(QStringLiteral("dgIndicator"), Qt::CaseInsensitive));
                // Qt has one grid-line switch, so either dgColLines or dgRowLines turns it on;
                // e.g. only dgRowLines still shows both kinds of lines.
                g->setShowGrid(s.contains(QStringLiteral("dgColLines"), Qt::CaseInsensitive)
                               || s.contains(QStringLiteral("dgRowLines"), Qt::CaseInsensitive));
                g->setSelectionBehavior(s.contains(QStringLiteral("dgRowSelect"), Qt::CaseInsensitive)
                                            ? QAbstractItemView::SelectRows
                                            : QAbstractItemView::SelectItems);
                // Editing is only ever switched off here, never on, so this setter and the
                // ReadOnly setter can run in any order without undoing each other.
                if (!s.contains(QStringLiteral("dgEditing"), Qt::CaseInsensitive))
                    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
            }),
        boolProperty(QStringLiteral("ReadOnly"), false).setter([](QObject* o, const StreamValue& v) {
            // A value that toBool cannot read counts as false; false leaves the edit triggers as
            // they are.
            if (auto* g = qobject_cast<TsGrid*>(o))
                if (v.toBool().value_or(false))
                    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }),
        eventProperty(QStringLiteral("OnAfterLoadDef"),
                      functionBinder<TsGrid, TsGrid::NotifyEvent>(&TsGrid::OnAfterLoadDef, [](QObject* c, TNotifyEvent n) {
                          // A notify handler for OnAfterLoadDef receives the grid component as its
                          // sender.
                          return TsGrid::NotifyEvent([c, n](TsGrid&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnEditButtonClick"),
                      functionBinder<TsGrid, TsGrid::ColumnEvent>(&TsGrid::OnEditButtonClick, [](QObject* c, TNotifyEvent n) {
                          // The clicked column is dropped; a notify handler only learns which grid
                          // was clicked.
                          return TsGrid::ColumnEvent([c, n](TsGrid&, const TColumnEh&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnEditstyleEvent"), functionBinder<TsGrid, TsGrid::EditStyleEvent>(&TsGrid::OnEditstyleEvent)),
        eventProperty(QStringLiteral("OnsDrawCell"), functionBinder<TsGrid, TsGrid::DrawCellEvent>(&TsGrid::OnsDrawCell)),
        eventProperty(QStringLiteral("OnsEditModify"), functionBinder<TsGrid, TsGrid::ColumnVetoEvent>(&TsGrid::OnsEditModify)),
        eventProperty(QStringLiteral("OnsEditShow"), functionBinder<TsGrid, TsGrid::ColumnVetoEvent>(&TsGrid::OnsEditShow)),
        eventProperty(QStringLiteral("OnsFilterValue"),
                      functionBinder<TsGrid, TsGrid::NotifyEvent>(&TsGrid::OnsFilterValue, [](QObject* c, TNotifyEvent n) {
                          return TsGrid::NotifyEvent([c, n](TsGrid&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnsSelectCell"), functionBinder<TsGrid, TsGrid::SelectCellEvent>(&TsGrid::OnsSelectCell)),
        // Double clicks into the rows arrive at the grid's viewport, which passes them on through OnDblClick.
        eventProperty(QStringLiteral("OnDblClick"),
                      functionBinder<TsGrid, TsGrid::NotifyEvent>(&TsGrid::OnDblClick, [](QObject* c, TNotifyEvent n) {
                          return TsGrid::NotifyEvent([c, n](TsGrid&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnKeyDown"), functionBinder<TsGrid, TsGrid::KeyDownEvent>(&TsGrid::OnKeyDown)),
        eventProperty(QStringLiteral("OnTitleBtnClick"),
                      functionBinder<TsGrid, TsGrid::TitleBtnClickEvent>(&TsGrid::OnTitleBtnClick)),
        // Stored with the designs of lookup lists; the grid's own behaviour covers what they set.
        setProperty(QStringLiteral("OptionsEh"),
                    ids({"dghFixed3D", "dghFrozen3D", "dghFooter3D", "dghData3D", "dghResizeWholeRightPart",
                         "dghHighlightFocus", "dghClearSelection", "dghFitRowHeightToText", "dghAutoSortMarking",
                         "dghMultiSortMarking", "dghEnterAsTab", "dghTraceColSizing", "dghIncSearch",
                         "dghPreferIncSearch", "dghRowHighlight", "dghDblClickOptimizeColWidth", "dghDialogFind",
                         "dghRecordMoving", "dghShowRecNo", "dghColumnResize", "dghColumnMove", "dghAutoFitRowHeight",
                         "dghHotTrack", "dghExtendVertLines"}),
                    ids({"dghFixed3D", "dghFrozen3D", "dghFooter3D", "dghData3D", "dghHighlightFocus",
                         "dghClearSelection"})),
        setProperty(QStringLiteral("AllowedOperations"),
                    ids({"alopInsertEh", "alopUpdateEh", "alopDeleteEh", "alopAppendEh"}),
                    ids({"alopInsertEh", "alopUpdateEh", "alopDeleteEh", "alopAppendEh"})),
        boolProperty(QStringLiteral("AutoFitColWidths"), false),
        boolProperty(QStringLiteral("Flat"), false),
        boolProperty(QStringLiteral("STFilter.Visible"), false),
    };
    // TabStop defaults to true for grids.
    grid.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    // The layout named by LoadDefs replaces the design's columns once the form is read.
    grid.loaded = [](QObject* o) {
        // Runs after all stored properties are applied, so LoadDef sees the final LoadDefs value
        // and its layout wins over the designed columns.
        if (auto* g = qobject_cast<TsGrid*>(o))
            g->LoadDef(g->LoadDefs);
    };
    r.add(std::move(grid));
}

void registerNavBar(ComponentRegistry& r)
{
    // An existing TsToolButton class is kept; this plain QToolButton form is registered only when
    // none is known.
    if (!r.find(QStringLiteral("TsToolButton"))) {
        ClassInfo tb;
        tb.name = QStringLiteral("TsToolButton");
        tb.baseName = QStringLiteral("TWinControl");
        tb.visual = true;
        tb.create = [](QObject* parent) -> QObject* { return new QToolButton(qobject_cast<QWidget*>(parent)); };
        // ImageIndex has no setter, so a stored value is accepted but does not change the button.
        tb.properties = {intProperty(QStringLiteral("ImageIndex"), -1)};
        r.add(std::move(tb));
    }

    // Makes a Dialog.<name> property; lines selects a string-list property instead of a string
    // one. The setter goes through joinLines, so either stored kind is taken, e.g. Dialog.Start =
    // ('A=1', 'B=2') becomes "A=1\r\nB=2".
    const auto dialogString = [](const char* name, bool lines) {
        const QString full = QStringLiteral("Dialog.") + QLatin1String(name);
        PropertyInfo p = lines ? stringListProperty(full) : stringProperty(full);
        return p.setter([field = QString::fromLatin1(name)](QObject* o, const StreamValue& v) {
            auto* bar = qobject_cast<TsNavBar*>(o);
            if (!bar)
                return;
            const QString text = joinLines(v);
            TsDialogDef& d = bar->Dialog;
            // The field is picked by the captured name; a name not listed here changes nothing.
            if (field == QLatin1String("Start"))
                d.Start = text;
            else if (field == QLatin1String("Dialog"))
                d.Dialog = text;
            else if (field == QLatin1String("Default"))
                d.Default = text;
            else if (field == QLatin1String("Return"))
                d.Return = text;
            else if (field == QLatin1String("Filter"))
                d.Filter = text;
            else if (field == QLatin1String("Zusatz"))
                d.Zusatz = text;
        });
    };
    // A bool property defaulting to true that writes straight into a TsNavBar member; a value
    // toBool cannot read also sets true.
    const auto boolMember = [](const char* name, bool TsNavBar::*member) {
        return boolProperty(QLatin1String(name), true).setter([member](QObject* o, const StreamValue& v) {
            if (auto* bar = qobject_cast<TsNavBar*>(o))
                bar->*member = v.toBool().value_or(true);
        });
    };
    // A string property passed to a TsNavBar setter; a non-string value is passed as an empty
    // string.
    const auto textMember = [](const char* name, void (TsNavBar::*set)(const QString&)) {
        return stringProperty(QLatin1String(name)).setter([set](QObject* o, const StreamValue& v) {
            if (auto* bar = qobject_cast<TsNavBar*>(o))
                (bar->*set)(v.is(StreamValue::String) ? v.toString() : QString());
        });
    };

    ClassInfo bar;
    bar.name = QStringLiteral("TsNavBar");
    bar.baseName = QStringLiteral("TWinControl");
    bar.visual = true;
    bar.create = [](QObject* parent) -> QObject* { return new TsNavBar(qobject_cast<QWidget*>(parent)); };
    // static_cast relies on the widget being one that this class's create made.
    bar.clientRect = [](const QWidget* w) { return static_cast<const TsNavBar*>(w)->designedClientRect(); };
    bar.properties = {
        boolMember("Autoopen", &TsNavBar::Autoopen),
        boolMember("CanScale", &TsNavBar::CanScale),
        referenceProperty(QStringLiteral("DataSource")).onReference(dataSourceApplier(&TsNavBar::SetDataSource)),
        stringProperty(QStringLiteral("Detailfields")),
        boolProperty(QStringLiteral("Dialog.Locate"), true).setter([](QObject* o, const StreamValue& v) {
            if (auto* b = qobject_cast<TsNavBar*>(o))
                b->Dialog.Locate = v.toBool().value_or(true);
        }),
        dialogString("Start", true),
        dialogString("Dialog", false),
        dialogString("Default", true),
        dialogString("Return", true),
        dialogString("Filter", false),
        dialogString("Zusatz", false),
        boolMember("DialogfromForm", &TsNavBar::DialogfromForm),
        boolMember("EnableDelete", &TsNavBar::EnableDelete),
        boolMember("EnableInsert", &TsNavBar::EnableInsert),
        textMember("Filtermenu", &TsNavBar::SetFiltermenu),
        boolMember("LoadfromForm", &TsNavBar::LoadfromForm),
        stringProperty(QStringLiteral("MasterFields")),
        referenceProperty(QStringLiteral("MasterSource")).onReference(dataSourceApplier(&TsNavBar::SetMasterSource)),
        setProperty(QStringLiteral("Options"), TsNavBarOptions::fromBits(~0u).names(), {})
            .setter([](QObject* o, const StreamValue& v) {
                if (auto* b = qobject_cast<TsNavBar*>(o); b && v.is(StreamValue::Set))
                    b->SetOptions(TsNavBarOptions::fromNames(v.setElements()));
            }),
        textMember("Printermenu", &TsNavBar::SetPrintermenu),
        textMember("Userdef", &TsNavBar::SetUserdef),
        eventProperty(QStringLiteral("OnAfterOpen"),
                      functionBinder<TsNavBar, TsNavBar::NotifyEvent>(&TsNavBar::OnAfterOpen, [](QObject* c, TNotifyEvent n) {
                          return TsNavBar::NotifyEvent([c, n](TsNavBar&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnBeforeOpen"),
                      functionBinder<TsNavBar, TsNavBar::NotifyEvent>(&TsNavBar::OnBeforeOpen, [](QObject* c, TNotifyEvent n) {
                          return TsNavBar::NotifyEvent([c, n](TsNavBar&) { n(c); });
                      })),
        eventProperty(QStringLiteral("OnButtonClick"),
                      functionBinder<TsNavBar, TsNavBar::ButtonClickEvent>(&TsNavBar::OnButtonClick)),
        eventProperty(QStringLiteral("OnReportClick"),
                      functionBinder<TsNavBar, TsNavBar::ReportClickEvent>(&TsNavBar::OnReportClick, [](QObject*, TNotifyEvent n) {
                          // The report notify handler gets the clicked item as its sender, not the
                          // bar.
                          return TsNavBar::ReportClickEvent([n](QObject* item) { n(item); });
                      })),
    };
    // Navigation bars default to Align = alTop.
    bar.defaults = {{QStringLiteral("Align"), StreamValue::ident(QStringLiteral("alTop"))}};
    bar.loaded = [](QObject* o) {
        if (auto* b = qobject_cast<TsNavBar*>(o)) {
            // An empty result counts as top or bottom alignment, like an explicit alTop or
            // alBottom.
            const QString align = storedIdent(o, QStringLiteral("Align"));
            b->alignedTopOrBottom = align.isEmpty() || align == QLatin1String("alTop") || align == QLatin1String("alBottom");
            // Loaded() runs after alignedTopOrBottom is set, so it sees the final alignment.
            b->Loaded();
        }
    };
    r.add(std::move(bar));
}

void registerPanel(ComponentRegistry& r)
{
    const QStringList bevels = ids({"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    ClassInfo panel;
    panel.name = QStringLiteral("TsPanel");
    panel.baseName = QStringLiteral("TWinControl");
    panel.visual = true;
    // A new panel gets a 185 x 41 size until stored bounds change it.
    panel.create = [](QObject* parent) -> QObject* {
        auto* p = new TsPanel(qobject_cast<QWidget*>(parent));
        p->resize(185, 41);
        return p;
    };
    panel.properties = {
        enumProperty(QStringLiteral("Alignment"), kAlignments, QStringLiteral("taCenter")),
        enumProperty(QStringLiteral("BevelInner"), bevels, QStringLiteral("bvNone")),
        enumProperty(QStringLiteral("BevelOuter"), bevels, QStringLiteral("bvRaised")).setter([](QObject* o, const StreamValue& v) {
            // Only BevelOuter drives the Qt frame; a non-identifier value is ignored.
            if (auto* p = qobject_cast<TsPanel*>(o); p && v.is(StreamValue::Ident)) {
                // bvNone removes the frame and every other bevel draws a panel frame; the shadow
                // is sunken only for bvLowered, so bvSpace and bvRaised both look raised.
                p->setFrameShape(v.identName() == QLatin1String("bvNone") ? QFrame::NoFrame : QFrame::Panel);
                p->setFrameShadow(v.identName() == QLatin1String("bvLowered") ? QFrame::Sunken : QFrame::Raised);
            }
        }),
        intProperty(QStringLiteral("BevelWidth"), 1),
        intProperty(QStringLiteral("BorderWidth"), 0),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsNone")),
        stringProperty(QStringLiteral("Caption")),
        stringProperty(QStringLiteral("DataField")).setter([](QObject* o, const StreamValue& v) {
            // A non-string DataField is passed on as an empty string.
            if (auto* p = qobject_cast<TsPanel*>(o))
                p->SetDataField(v.is(StreamValue::String) ? v.toString() : QString());
        }),
        referenceProperty(QStringLiteral("DataSource")).onReference(dataSourceApplier(&TsPanel::SetDataSource)),
        boolProperty(QStringLiteral("FullRepaint"), true),
        boolProperty(QStringLiteral("ProportionallyResize"), false).setter([](QObject* o, const StreamValue& v) {
            if (auto* p = qobject_cast<TsPanel*>(o))
                p->ProportionallyResize = v.toBool().value_or(false);
        }),
        eventProperty(QStringLiteral("OnCreateForm"), functionBinder<TsPanel, TsPanel::CreateFormEvent>(&TsPanel::OnCreateForm)),
        eventProperty(QStringLiteral("OnDatachanged"),
                      functionBinder<TsPanel, TsPanel::DataChangedEvent>(&TsPanel::OnDatachanged, [](QObject*, TNotifyEvent n) {
                          // The data-changed notify handler is called with the dataset as its
                          // sender.
                          return TsPanel::DataChangedEvent([n](TDataSet* ds) { n(ds); });
                      })),
    };
    r.add(std::move(panel));
}

} // namespace

// Registers the grid, navigation bar and panel classes, then the data-grid class, with the given
// registry in that order.
void registerGridClasses(ComponentRegistry& registry)
{
    registerGrid(registry);
    registerNavBar(registry);
    registerPanel(registry);
    registerDatagridClass(registry);
}

void ensureGridClasses()
{
    // A function-local static is initialised once even when first calls race; if registration
    // throws, the next call tries again.
    static const bool done = [] {
        registerGridClasses(forms::componentClasses());
        return true;
    }();
    (void)done;
}

} // namespace vamo::grid
