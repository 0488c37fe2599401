// The further classes the main window registers for masks: common dialogs, application events, paint box,
// date picker, month calendar, tree and list views, tab control and tool bar.
#include "framework/forms/DataClasses.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StandardSupport.h"
#include "framework/forms/TabControl.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QTabBar>
#include <QTreeWidget>

namespace vamo::forms::std_classes {
namespace {

// Factory for the classes that have no widget: a bare QObject with the given parent, so Qt's
// parent ownership deletes it together with that parent.
QObject* plainComponent(QObject* parent) { return new QObject(parent); }

using TabControlWidget = TTabControlWidget;

} // namespace

void registerExtras(ComponentRegistry& r)
{
    // Option identifiers shared by all four file dialog classes below; each of them gets
    // ofHideReadOnly and ofEnableSizing as its default set.
    const QStringList openOptions = ids({"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
                                         "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
                                         "ofFileMustExist", "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn",
                                         "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames", "ofOldStyleDialog",
                                         "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
                                         "ofDontAddToRecent", "ofForceShowHidden"});
    // The four classes get identical property lists. A fresh ClassInfo is built on each pass
    // because it is moved into the registry at the end of the loop.
    for (const char* name : {"TOpenDialog", "TSaveDialog", "TOpenPictureDialog", "TSavePictureDialog"}) {
        ClassInfo dialog;
        // The QLatin1String view over the literal becomes a QString when it is assigned to name.
        dialog.name = QLatin1String(name);
        dialog.create = plainComponent;
        dialog.properties = {
            stringProperty(QStringLiteral("DefaultExt")),
            stringProperty(QStringLiteral("FileName")),
            stringProperty(QStringLiteral("Filter")),
            intProperty(QStringLiteral("FilterIndex"), 1),
            stringProperty(QStringLiteral("InitialDir")),
            setProperty(QStringLiteral("Options"), openOptions, ids({"ofHideReadOnly", "ofEnableSizing"})),
            stringProperty(QStringLiteral("Title")),
            eventProperty(QStringLiteral("OnClose")),
            eventProperty(QStringLiteral("OnShow")),
        };
        // Each non-visual class in this function goes through addDesignPosition before it is
        // added; none of the visual classes further down call it.
        addDesignPosition(dialog);
        // After the move, the local dialog must not be read again; the next pass declares a new
        // one.
        r.add(std::move(dialog));
    }

    ClassInfo color;
    color.name = QStringLiteral("TColorDialog");
    color.create = plainComponent;
    // Color defaults to 0 and accepts the named color constants; Options has an empty default set,
    // so no flag is on by default.
    color.properties = {
        intProperty(QStringLiteral("Color"), 0, kColorConstants),
        setProperty(QStringLiteral("Options"), ids({"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"}), {}),
    };
    addDesignPosition(color);
    r.add(std::move(color));

    ClassInfo font;
    font.name = QStringLiteral("TFontDialog");
    font.create = plainComponent;
    // The font settings use dotted names. Each of these entries is given std::nullopt where the
    // later entries in this list give a default value.
    font.properties = {
        intProperty(QStringLiteral("Font.Charset"), std::nullopt, kCharsetConstants).keptAsRead(),
        intProperty(QStringLiteral("Font.Color"), std::nullopt, kColorConstants).keptAsRead(),
        intProperty(QStringLiteral("Font.Height"), std::nullopt).keptAsRead(),
        stringProperty(QStringLiteral("Font.Name"), std::nullopt).keptAsRead(),
        setProperty(QStringLiteral("Font.Style"), ids({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}), {}).keptAsRead(),
        intProperty(QStringLiteral("MaxFontSize"), 0),
        intProperty(QStringLiteral("MinFontSize"), 0),
        setProperty(QStringLiteral("Options"), ids({"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist",
                                                    "fdNoFaceSel", "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel",
                                                    "fdNoVectorFonts", "fdShowHelp", "fdWysiwyg", "fdLimitSize", "fdScalableOnly",
                                                    "fdApplyButton"}),
                    ids({"fdEffects"})),
    };
    // Registered like the other dialogs, with a design position and no widget.
    addDesignPosition(font);
    r.add(std::move(font));

    // Find options are shared by the find and replace dialogs; both default to just frDown.
    const QStringList findOptions = ids({"frDown", "frFindNext", "frHideMatchCase", "frHideWholeWord", "frHideUpDown",
                                         "frMatchCase", "frDisableMatchCase", "frDisableUpDown", "frDisableWholeWord",
                                         "frReplace", "frReplaceAll", "frWholeWord", "frShowHelp"});
    // Two classes with the same properties, built with the same loop pattern as the file dialogs.
    for (const char* name : {"TFindDialog", "TReplaceDialog"}) {
        ClassInfo find;
        find.name = QLatin1String(name);
        find.create = plainComponent;
        find.properties = {
            stringProperty(QStringLiteral("FindText")),
            setProperty(QStringLiteral("Options"), findOptions, ids({"frDown"})),
            stringProperty(QStringLiteral("ReplaceText")),
            eventProperty(QStringLiteral("OnFind")),
            eventProperty(QStringLiteral("OnReplace")),
        };
        addDesignPosition(find);
        r.add(std::move(find));
    }

    ClassInfo appEvents;
    appEvents.name = QStringLiteral("TApplicationEvents");
    appEvents.create = plainComponent;
    // TApplicationEvents carries nothing but event properties, one per name in this list, appended
    // in the listed order.
    for (const char* e : {"OnActionExecute", "OnActionUpdate", "OnActivate", "OnDeactivate", "OnException", "OnHelp", "OnHint",
                          "OnIdle", "OnMessage", "OnMinimize", "OnRestore", "OnShortCut", "OnShowHint"})
        appEvents.properties.push_back(eventProperty(QLatin1String(e)));
    addDesignPosition(appEvents);
    r.add(std::move(appEvents));

    // TPaintBox is the only visual class here whose base is TControl rather than TWinControl; it
    // is a plain QWidget made through widgetFactory, and only OnPaint is added as its own
    // property.
    ClassInfo paint;
    paint.name = QStringLiteral("TPaintBox");
    paint.baseName = QStringLiteral("TControl");
    paint.visual = true;
    paint.create = widgetFactory<QWidget>(105, 105);
    paint.properties = {eventProperty(QStringLiteral("OnPaint"))};
    // Overrides the inherited ParentColor default to true for this class only.
    paint.defaults = {{QStringLiteral("ParentColor"), StreamValue::boolean(true)}};
    r.add(std::move(paint));

    ClassInfo picker;
    picker.name = QStringLiteral("TDateTimePicker");
    picker.baseName = QStringLiteral("TWinControl");
    picker.visual = true;
    // A hand-written factory, because the edit needs a calendar popup and a date format before
    // use. qobject_cast yields null when the parent is not a widget, and the edit is then created
    // without a parent.
    picker.create = [](QObject* parent) -> QObject* {
        auto* edit = new QDateTimeEdit(qobject_cast<QWidget*>(parent));
        edit->setCalendarPopup(true);
        // Same format that the Kind setter picks for dtkDate, so a form that never sets Kind looks
        // the same as one with Kind = dtkDate.
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->resize(186, 21);
        return edit;
    };
    picker.properties = {
        enumProperty(QStringLiteral("CalAlignment"), ids({"dtaLeft", "dtaRight"}), QStringLiteral("dtaLeft")),
        floatProperty(QStringLiteral("Date"), std::nullopt).keptAsRead(),
        floatProperty(QStringLiteral("Time"), std::nullopt).keptAsRead(),
        boolProperty(QStringLiteral("Checked"), true),
        enumProperty(QStringLiteral("DateFormat"), ids({"dfShort", "dfLong"}), QStringLiteral("dfShort")),
        enumProperty(QStringLiteral("DateMode"), ids({"dmComboBox", "dmUpDown"}), QStringLiteral("dmComboBox")),
        enumProperty(QStringLiteral("Kind"), ids({"dtkDate", "dtkTime"}), QStringLiteral("dtkDate"))
            .setter([](QObject* o, const StreamValue& v) {
                // Kind only switches the display format: dtkTime gives HH:mm:ss, and any other
                // identifier, dtkDate included, gives dd.MM.yyyy. The static_cast relies on the
                // object coming from the factory above.
                static_cast<QDateTimeEdit*>(o)->setDisplayFormat(v.identName() == QLatin1String("dtkTime") ? QStringLiteral("HH:mm:ss")
                                                                                                            : QStringLiteral("dd.MM.yyyy"));
            }),
        boolProperty(QStringLiteral("ShowCheckbox"), false),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QDateTimeEdit>("OnChange", &QDateTimeEdit::dateTimeChanged)),
    };
    // The picker defaults to the window color and to taking part in tab focus.
    picker.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(picker));

    ClassInfo calendar;
    calendar.name = QStringLiteral("TMonthCalendar");
    calendar.baseName = QStringLiteral("TWinControl");
    calendar.visual = true;
    // The calendar has no custom setup, so the generic widget factory is enough.
    calendar.create = widgetFactory<QCalendarWidget>(191, 154);
    calendar.properties = {
        floatProperty(QStringLiteral("Date"), std::nullopt).keptAsRead(),
        boolProperty(QStringLiteral("WeekNumbers"), false).setter([](QObject* o, const StreamValue& v) {
            // WeekNumbers true shows ISO week numbers in the vertical header; false removes that
            // header entirely.
            static_cast<QCalendarWidget*>(o)->setVerticalHeaderFormat(truthy(v) ? QCalendarWidget::ISOWeekNumbers
                                                                                : QCalendarWidget::NoVerticalHeader);
        }),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QCalendarWidget>("OnClick", &QCalendarWidget::clicked)),
    };
    calendar.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(calendar));

    // The tree view is a QTreeWidget with its header hidden, so it shows a single unlabeled
    // column.
    ClassInfo tree;
    tree.name = QStringLiteral("TTreeView");
    tree.baseName = QStringLiteral("TWinControl");
    tree.visual = true;
    tree.create = [](QObject* parent) -> QObject* {
        auto* t = new QTreeWidget(qobject_cast<QWidget*>(parent));
        t->setHeaderHidden(true);
        t->resize(121, 97);
        return t;
    };
    tree.properties = {
        boolProperty(QStringLiteral("HideSelection"), true),
        intProperty(QStringLiteral("Indent"), 19).setter([](QObject* o, const StreamValue& v) {
            // The stream integer is clamped to 0..200 before narrowing to int: 500 becomes 200 and
            // -5 becomes 0, so no 64-bit value can overflow the int.
            static_cast<QTreeWidget*>(o)->setIndentation(int(std::clamp<qint64>(v.toInt(), 0, 200)));
        }),
        boolProperty(QStringLiteral("ReadOnly"), false),
        boolProperty(QStringLiteral("ShowButtons"), true),
        boolProperty(QStringLiteral("ShowLines"), true),
        boolProperty(QStringLiteral("ShowRoot"), true).setter([](QObject* o, const StreamValue& v) {
            // ShowRoot maps directly onto the root decoration of top-level items.
            static_cast<QTreeWidget*>(o)->setRootIsDecorated(truthy(v));
        }),
        binaryProperty(QStringLiteral("Items.Data")),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QTreeWidget>("OnChange", &QTreeWidget::currentItemChanged)),
    };
    // Same defaults as the date picker: window color and tab stop.
    tree.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(tree));

    // TListColumn has no factory and no base: it only describes the items of the list view's
    // Columns collection.
    ClassInfo listColumn;
    listColumn.name = QStringLiteral("TListColumn");
    listColumn.properties = {
        enumProperty(QStringLiteral("Alignment"), ids({"taLeftJustify", "taRightJustify", "taCenter"}), QStringLiteral("taLeftJustify")),
        boolProperty(QStringLiteral("AutoSize"), false),
        stringProperty(QStringLiteral("Caption")),
        intProperty(QStringLiteral("Width"), 50),
    };
    // r.add returns a reference to the stored entry. Its address is kept as the item class of
    // Columns, so it relies on the registry keeping that entry at the same address.
    const ClassInfo* listColumnClass = &r.add(std::move(listColumn));

    // Rebuilds the header from stored state rather than from the value a setter receives. Columns,
    // ShowColumnHeaders and ViewStyle can therefore be read in any order, and each call sees the
    // latest stored values of all three.
    const auto applyColumns = [](QWidget* w) {
        auto* view = static_cast<QTreeWidget*>(w);
        // A missing Columns value, or one that is not a collection, yields no captions and no
        // widths.
        auto columns = componentState(w)->value(QStringLiteral("Columns"));
        QStringList captions;
        QList<int> widths;
        if (columns && columns->is(StreamValue::Collection))
            for (const StreamItem& item : columns->collection()) {
                QString caption;
                int width = 50;
                for (const StreamProperty& p : item.properties) {
                    if (p.name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::String))
                        caption = p.value.toString();
                    else if (p.name.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Integer))
                        width = int(std::clamp<qint64>(p.value.toInt(), 0, 10000));
                }
                captions << caption;
                widths << width;
            }
        // At least one column is kept even with zero items, and the empty label list then leaves
        // that column untitled.
        view->setColumnCount(std::max<int>(1, int(captions.size())));
        view->setHeaderLabels(captions);
        // Widths are applied after the labels so they land on the columns just created.
        for (int i = 0; i < widths.size(); ++i)
            view->setColumnWidth(i, widths[i]);
        // The header shows only when ViewStyle is vsReport and ShowColumnHeaders (stored default
        // true) is true. With the default vsIcon it stays hidden whatever ShowColumnHeaders says.
        view->setHeaderHidden(storedIdent(w, QStringLiteral("ViewStyle")) != QLatin1String("vsReport")
                              || !storedBool(w, QStringLiteral("ShowColumnHeaders"), true));
    };
    ClassInfo listView;
    listView.name = QStringLiteral("TListView");
    listView.baseName = QStringLiteral("TWinControl");
    listView.visual = true;
    // A QTreeWidget without root decoration serves as a flat list. Its header starts hidden,
    // matching the default ViewStyle.
    listView.create = [](QObject* parent) -> QObject* {
        auto* t = new QTreeWidget(qobject_cast<QWidget*>(parent));
        t->setRootIsDecorated(false);
        t->setHeaderHidden(true);
        t->resize(250, 150);
        return t;
    };
    // The three header-related setters all wrap the same applyColumns through reapply.
    listView.properties = {
        collectionProperty(QStringLiteral("Columns"), listColumnClass).setter(reapply(applyColumns)),
        boolProperty(QStringLiteral("GridLines"), false),
        boolProperty(QStringLiteral("HideSelection"), true),
        boolProperty(QStringLiteral("MultiSelect"), false).setter([](QObject* o, const StreamValue& v) {
            // MultiSelect switches between extended and single selection.
            static_cast<QTreeWidget*>(o)->setSelectionMode(truthy(v) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        }),
        boolProperty(QStringLiteral("ReadOnly"), false),
        boolProperty(QStringLiteral("RowSelect"), false),
        boolProperty(QStringLiteral("ShowColumnHeaders"), true).setter(reapply(applyColumns)),
        enumProperty(QStringLiteral("ViewStyle"), ids({"vsIcon", "vsSmallIcon", "vsList", "vsReport"}), QStringLiteral("vsIcon"))
            .setter(reapply(applyColumns)),
        binaryProperty(QStringLiteral("Items.Data")),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QTreeWidget>("OnChange", &QTreeWidget::currentItemChanged)),
    };
    // Same defaults as the other item views.
    listView.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(listView));

    // The tab control widget exposes its QTabBar as the member bar, which every lambda below works
    // through.
    ClassInfo tabs;
    tabs.name = QStringLiteral("TTabControl");
    tabs.baseName = QStringLiteral("TWinControl");
    tabs.visual = true;
    tabs.create = widgetFactory<TabControlWidget>(289, 193);
    // The client area sits below the tab bar with a 4-pixel margin on the left, right and bottom,
    // and a 2-pixel gap under the bar's size hint. For a 289 by 193 rect with a 24-pixel bar hint
    // this gives x 4, y 26, width 281 and height 163.
    tabs.clientRect = [](const QWidget* w) {
        const int top = static_cast<const TabControlWidget*>(w)->bar->sizeHint().height();
        return w->rect().adjusted(4, top + 2, -4, -4);
    };
    // Rebuilds the tabs from the stored Tabs.Strings and TabIndex. Both setters ignore their
    // argument and call this, so whichever of the two is read last leaves both applied.
    const auto applyTabs = [](QObject* o) {
        auto* t = static_cast<TabControlWidget*>(o);
        // Blocks the bar's signals, currentChanged included, while tabs are removed and added, so
        // a rebuild never fires a bound OnChange handler.
        const QSignalBlocker block(t->bar);
        while (t->bar->count() > 0)
            t->bar->removeTab(0);
        // A missing Tabs.Strings counts as an empty list, leaving no tabs.
        for (const QString& s : componentState(o)->value(QStringLiteral("Tabs.Strings")).value_or(StreamValue(StreamList{})).toStringList())
            t->bar->addTab(s);
        // An out-of-range TabIndex selects no tab: with 3 tabs, an index of 5 or -2 gives -1,
        // while 1 stays 1.
        const qint64 index = storedInt(o, QStringLiteral("TabIndex"), -1);
        t->bar->setCurrentIndex(index >= 0 && index < t->bar->count() ? int(index) : -1);
    };
    tabs.properties = {
        boolProperty(QStringLiteral("MultiLine"), false),
        intProperty(QStringLiteral("TabIndex"), -1)
            .getter([](const QObject* o) { return StreamValue(qint64(static_cast<const TabControlWidget*>(o)->bar->currentIndex())); })
            .setter([applyTabs](QObject* o, const StreamValue&) { applyTabs(o); }),
        stringListProperty(QStringLiteral("Tabs.Strings")).setter([applyTabs](QObject* o, const StreamValue&) { applyTabs(o); }),
        eventProperty(QStringLiteral("OnChange"), [](QObject* component, const std::any& handler) {
            // The handler must hold a TNotifyEvent and the component must be this tab control;
            // otherwise it returns false without connecting.
            const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
            auto* t = dynamic_cast<TabControlWidget*>(component);
            if (!fn || !t)
                return false;
            // Connects through the bar's currentChanged, with eventContext as the context object.
            // The lambda passes the component, not the bar, to the handler.
            QObject::connect(t->bar, &QTabBar::currentChanged, eventContext(component, QStringLiteral("OnChange")),
                             [f = *fn, component] { f(component); });
            return true;
        }),
        eventProperty(QStringLiteral("OnChanging")),
        boolProperty(QStringLiteral("OwnerDraw"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const TabControlWidget*>(o)->OwnerDraw()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<TabControlWidget*>(o)->SetOwnerDraw(truthy(v)); }),
        eventProperty(QStringLiteral("OnDrawTab"), [](QObject* component, const std::any& handler) {
            // Owner drawing is not a signal, so the handler is stored in the widget itself through
            // SetOnDrawTab. Type checks are the same as for OnChange.
            const TDrawTabEvent* fn = std::any_cast<TDrawTabEvent>(&handler);
            auto* t = dynamic_cast<TabControlWidget*>(component);
            if (!fn || !t)
                return false;
            t->SetOnDrawTab(*fn);
            return true;
        }),
    };
    // Only TabStop is overridden for the tab control.
    tabs.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(tabs));

    ClassInfo toolBar;
    toolBar.name = QStringLiteral("TToolBar");
    toolBar.baseName = QStringLiteral("TWinControl");
    toolBar.visual = true;
    // The tool bar is a plain QFrame made through widgetFactory.
    toolBar.create = widgetFactory<QFrame>(150, 29);
    toolBar.properties = {
        intProperty(QStringLiteral("ButtonHeight"), 22),
        intProperty(QStringLiteral("ButtonWidth"), 23),
        setProperty(QStringLiteral("EdgeBorders"), ids({"ebLeft", "ebTop", "ebRight", "ebBottom"}), ids({"ebTop"})),
        boolProperty(QStringLiteral("Flat"), false),
        referenceProperty(QStringLiteral("Images")),
        boolProperty(QStringLiteral("ShowCaptions"), false),
    };
    // A tool bar defaults to alTop alignment.
    toolBar.defaults = {{QStringLiteral("Align"), StreamValue::ident(QStringLiteral("alTop"))}};
    r.add(std::move(toolBar));
}

} // namespace vamo::forms::std_classes
