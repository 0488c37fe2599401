// Controls that hold other controls, and the form root.
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StandardSupport.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

namespace vamo::forms::std_classes {
namespace {

// TPanel: a frame that draws its caption centred (or as aligned).
class PanelWidget : public QFrame {
public:
    using QFrame::QFrame;
    // Text drawn by paintEvent, filled by applyPanel from the stored Caption. When it is empty
    // only the frame is painted.
    QString caption;
    // Horizontal part only. paintEvent always adds vertical centring, and applyPanel replaces this
    // with AlignLeft, AlignRight or AlignHCenter.
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    // The frame is painted first and the caption over it inside contentsRect, so the text never
    // overlaps the frame width.
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        if (caption.isEmpty())
            return;
        QPainter p(this);
        p.drawText(contentsRect(), int(alignment | Qt::AlignVCenter), caption);
    }
};

// TRadioGroup: a group box whose items are radio buttons arranged in columns.
class RadioGroupWidget : public QGroupBox {
public:
    // The button group is a child of the widget, so it lives and dies with it. Each button's id in
    // the group is its item position, which ItemIndex reads back through checkedId.
    explicit RadioGroupWidget(QWidget* parent) : QGroupBox(parent), group(new QButtonGroup(this)) {}
    QButtonGroup* group;
    QList<QRadioButton*> buttons;

    // Replaces every button, so any checked state is lost; the Items.Strings setter re-checks the
    // stored ItemIndex afterwards. Buttons created while the box is already visible need an
    // explicit show, because Qt leaves new children of a shown widget hidden.
    void setItems(const QStringList& items)
    {
        qDeleteAll(buttons);
        buttons.clear();
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            group->addButton(b, i);
            buttons << b;
            if (isVisible())
                b->show();
        }
        arrange();
    }
    // Lays the buttons out column by column below the title line, with the column count read from
    // the stored Columns and clamped to 1..16. For example, 5 items in 2 columns give 3 rows, so
    // items 0–2 fill column 0 and items 3–4 fill column 1.
    void arrange()
    {
        if (buttons.isEmpty())
            return;
        const int columns = int(std::clamp<qint64>(storedInt(this, QStringLiteral("Columns"), 1), 1, 16));
        // Rounding-up division: 5 buttons over 2 columns gives (5 + 1) / 2 = 3 rows.
        const int rows = int((buttons.size() + columns - 1) / columns);
        // Leaves 8 pixels at each side, one text line plus 2 pixels for the title at the top, and
        // 4 pixels at the bottom.
        const QRect area = rect().adjusted(8, fontMetrics().height() + 2, -8, -4);
        // Kept at least 1 so a box narrower than its margins still gets positive sizes.
        const int colWidth = std::max(1, area.width() / columns);
        const int rowHeight = std::max(1, area.height() / std::max(1, rows));
        for (int i = 0; i < buttons.size(); ++i) {
            const int col = i / rows, row = i % rows;
            // Each button is as tall as its row share but never taller than 34 pixels, so few
            // items in a tall box do not stretch.
            buttons[i]->setGeometry(area.x() + col * colWidth, area.y() + row * rowHeight, colWidth, std::min(rowHeight, 17 * 2));
        }
    }

protected:
    // Re-lays out the buttons on every resize so the columns follow the box's new size.
    void resizeEvent(QResizeEvent* e) override
    {
        QGroupBox::resizeEvent(e);
        arrange();
    }
};

// TPageControl: knows the page area also before it is shown (Qt places its pages only when visible). A page
// whose tab is hidden is still shown while it is the active page (forms switch such pages themselves); Qt hides
// the page together with its tab.
class PageControlWidget : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    // Asks the style for the tab content rectangle from the current style options. This works
    // before Qt has placed any page, which it does only when the control is visible.
    QSize pageSize() const
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
    }
    // Shows the current page if it is hidden, for example after its tab was hidden through
    // TabVisible, because Qt hides the page together with its tab.
    void showActivePage()
    {
        if (QWidget* page = currentWidget(); page && page->isHidden())
            page->show();
    }

protected:
    // The active page is shown before the base class handles the show, so a page with a hidden tab
    // is visible from the first paint.
    void showEvent(QShowEvent* e) override
    {
        showActivePage();
        QTabWidget::showEvent(e);
    }
};

// Searches every ancestor, not just the parent, because a QTabWidget keeps its pages inside an
// inner stacked widget. Gives the nearest tab widget, or nullptr when the sheet is not inside one.
QTabWidget* pageControlOf(const QWidget* sheet)
{
    for (QWidget* p = sheet->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs;
    return nullptr;
}

// Recomputes the panel's look from its stored properties rather than from the value just set, so
// it can run after any one of Caption, Alignment or BevelOuter changes. Any alignment other than
// taLeftJustify or taRightJustify, taCenter included, centres the caption. BevelOuter bvNone
// removes the frame, bvLowered gives a sunken panel, and every other value gives a raised one.
// BevelInner does not change the drawing here.
void applyPanel(QWidget* w)
{
    auto* panel = static_cast<PanelWidget*>(w);
    // A panel without a stored Caption shows no text.
    panel->caption = componentState(w)->value(QStringLiteral("Caption")).value_or(StreamValue(QString())).toString();
    const QString a = storedIdent(w, QStringLiteral("Alignment"));
    panel->alignment = a == QLatin1String("taLeftJustify") ? Qt::AlignLeft : a == QLatin1String("taRightJustify") ? Qt::AlignRight : Qt::AlignHCenter;
    const QString outer = storedIdent(w, QStringLiteral("BevelOuter"));
    panel->setFrameShape(outer == QLatin1String("bvNone") ? QFrame::NoFrame : QFrame::Panel);
    panel->setFrameShadow(outer == QLatin1String("bvLowered") ? QFrame::Sunken : QFrame::Raised);
    panel->update();
}

// Panel children align inside border and bevels.
QRect panelClientRect(const QWidget* w)
{
    // The inset adds BorderWidth plus one BevelWidth for each bevel that is not bvNone. For
    // example, BorderWidth 2 with a raised outer and no inner bevel gives an inset of 3, so a
    // 185×41 panel has a client area of 179×35 at (3, 3).
    int inset = int(storedInt(w, QStringLiteral("BorderWidth"), 0));
    const int bevel = int(storedInt(w, QStringLiteral("BevelWidth"), 1));
    if (storedIdent(w, QStringLiteral("BevelOuter")) != QLatin1String("bvNone"))
        inset += bevel;
    if (storedIdent(w, QStringLiteral("BevelInner")) != QLatin1String("bvNone"))
        inset += bevel;
    return w->rect().adjusted(inset, inset, -inset, -inset);
}

// Shared by group boxes and radio groups: one font line is reserved at the top for the title, and
// 2 pixels on the other sides.
QRect groupClientRect(const QWidget* w)
{
    return w->rect().adjusted(2, w->fontMetrics().height(), -2, -2);
}

// Rebuilds the status bar's labels from the stored state on each call. The object name marks the
// labels built here, so they can be found and removed next time. With SimplePanel, SimpleText is
// shown as the bar's message and no panels are built.
void applyStatusPanels(QWidget* w)
{
    auto* bar = static_cast<QStatusBar*>(w);
    // Only direct children carrying the marker name are removed; other widgets placed in the bar
    // stay.
    for (QLabel* old : bar->findChildren<QLabel*>(QStringLiteral("_vamo_panel"), Qt::FindDirectChildrenOnly)) {
        bar->removeWidget(old);
        delete old;
    }
    if (storedBool(w, QStringLiteral("SimplePanel"))) {
        bar->showMessage(componentState(w)->value(QStringLiteral("SimpleText")).value_or(StreamValue(QString())).toString());
        return;
    }
    bar->clearMessage();
    auto panels = componentState(w)->value(QStringLiteral("Panels"));
    // A missing Panels value, or one that is not a collection, leaves the bar empty.
    if (!panels || !panels->is(StreamValue::Collection))
        return;
    for (const StreamItem& item : panels->collection()) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("_vamo_panel"));
        int width = 50;
        // Item properties are matched by name without regard to case. A Text that is not a string
        // or a Width that is not an integer is ignored, and Width stays 50 by default, clamped to
        // 0..10000.
        for (const StreamProperty& p : item.properties) {
            if (p.name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::String))
                label->setText(p.value.toString());
            else if (p.name.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Integer))
                width = int(std::clamp<qint64>(p.value.toInt(), 0, 10000));
        }
        label->setFixedWidth(width);
        bar->addWidget(label);
    }
}

} // namespace

// Builds one ClassInfo for each container class and adds it to the registry. TStatusPanel has to
// be added before TStatusBar, because the bar's Panels property refers to the registered panel
// class.
void registerContainers(ComponentRegistry& r)
{
    const QStringList bevels = ids({"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    const QStringList alignments = ids({"taLeftJustify", "taRightJustify", "taCenter"});

    ClassInfo panel;
    panel.name = QStringLiteral("TPanel");
    panel.baseName = QStringLiteral("TWinControl");
    panel.visual = true;
    // A parent that is not a widget yields a panel without a parent widget. The 185×41 size is the
    // panel's starting size before the stream sets its bounds.
    panel.create = [](QObject* parent) -> QObject* {
        auto* p = new PanelWidget(qobject_cast<QWidget*>(parent));
        p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p->resize(185, 41);
        return p;
    };
    panel.clientRect = panelClientRect;
    // BevelWidth and BorderWidth have no setter here; panelClientRect reads them from the stored
    // state whenever the client area is needed.
    panel.properties = {
        enumProperty(QStringLiteral("Alignment"), alignments, QStringLiteral("taCenter")).setter(reapply(applyPanel)),
        enumProperty(QStringLiteral("BevelInner"), bevels, QStringLiteral("bvNone")).setter(reapply(applyPanel)),
        enumProperty(QStringLiteral("BevelOuter"), bevels, QStringLiteral("bvRaised")).setter(reapply(applyPanel)),
        intProperty(QStringLiteral("BevelWidth"), 1),
        intProperty(QStringLiteral("BorderWidth"), 0),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsNone")),
        stringProperty(QStringLiteral("Caption")).setter(reapply(applyPanel)),
        boolProperty(QStringLiteral("FullRepaint"), true),
    };
    r.add(std::move(panel));

    ClassInfo scroll;
    scroll.name = QStringLiteral("TScrollBox");
    scroll.baseName = QStringLiteral("TWinControl");
    scroll.visual = true;
    scroll.create = widgetFactory<QFrame>(185, 41);
    scroll.properties = {
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsSingle")),
    };
    // A scroll box starts with the button-face colour unless the stream names another.
    scroll.defaults = {{QStringLiteral("Color"), StreamValue(clBtnFace)}};
    r.add(std::move(scroll));

    ClassInfo group;
    group.name = QStringLiteral("TGroupBox");
    group.baseName = QStringLiteral("TWinControl");
    group.visual = true;
    group.create = widgetFactory<QGroupBox>(185, 105);
    group.clientRect = groupClientRect;
    // The caption lives in the group box's title, so reading it gives what Qt shows and not a
    // separately stored copy.
    group.properties = {
        stringProperty(QStringLiteral("Caption"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const QGroupBox*>(o)->title()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QGroupBox*>(o)->setTitle(v.toString()); }),
    };
    r.add(std::move(group));

    ClassInfo radioGroup;
    radioGroup.name = QStringLiteral("TRadioGroup");
    radioGroup.baseName = QStringLiteral("TWinControl");
    radioGroup.visual = true;
    radioGroup.create = [](QObject* parent) -> QObject* {
        auto* g = new RadioGroupWidget(qobject_cast<QWidget*>(parent));
        g->resize(185, 105);
        return g;
    };
    radioGroup.clientRect = groupClientRect;
    radioGroup.properties = {
        stringProperty(QStringLiteral("Caption"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const QGroupBox*>(o)->title()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QGroupBox*>(o)->setTitle(v.toString()); }),
        intProperty(QStringLiteral("Columns"), 1).setter([](QObject* o, const StreamValue&) { static_cast<RadioGroupWidget*>(o)->arrange(); }),
        intProperty(QStringLiteral("ItemIndex"), -1)
            .getter([](const QObject* o) { return StreamValue(qint64(static_cast<const RadioGroupWidget*>(o)->group->checkedId())); })
            .setter([](QObject* o, const StreamValue& v) {
                auto* g = static_cast<RadioGroupWidget*>(o);
                const qint64 i = v.toInt();
                // An index outside 0..count-1, such as -1, unchecks the current button instead of
                // checking one.
                if (i >= 0 && i < g->buttons.size())
                    g->buttons[int(i)]->setChecked(true);
                else if (QAbstractButton* b = g->group->checkedButton()) {
                    // An exclusive group refuses to uncheck its checked button, so exclusivity is
                    // switched off around the uncheck and then restored.
                    g->group->setExclusive(false);
                    b->setChecked(false);
                    g->group->setExclusive(true);
                }
            }),
        stringListProperty(QStringLiteral("Items.Strings"))
            .getter([](const QObject* o) {
                QStringList items;
                for (QRadioButton* b : static_cast<const RadioGroupWidget*>(o)->buttons)
                    items << b->text();
                return StreamValue::stringList(items);
            })
            .setter([](QObject* o, const StreamValue& v) {
                // The stored ItemIndex is applied again after the buttons are rebuilt, so an
                // ItemIndex read before Items.Strings still ends up checked.
                auto* g = static_cast<RadioGroupWidget*>(o);
                g->setItems(v.toStringList());
                const qint64 i = storedInt(o, QStringLiteral("ItemIndex"), -1);
                if (i >= 0 && i < g->buttons.size())
                    g->buttons[int(i)]->setChecked(true);
            }),
        eventProperty(QStringLiteral("OnClick"), [](QObject* component, const std::any& handler) {
            // Only a TNotifyEvent bound to a radio group connects; any other handler type or
            // component gives false. The handler fires on a button click and receives the radio
            // group as its sender.
            const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
            auto* g = dynamic_cast<RadioGroupWidget*>(component);
            if (!fn || !g)
                return false;
            QObject::connect(g->group, &QButtonGroup::idClicked, eventContext(component, QStringLiteral("OnClick")),
                             [f = *fn, component] { f(component); });
            return true;
        }),
    };
    radioGroup.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(radioGroup));

    ClassInfo pages;
    pages.name = QStringLiteral("TPageControl");
    pages.baseName = QStringLiteral("TWinControl");
    pages.visual = true;
    pages.create = widgetFactory<PageControlWidget>(289, 193);
    // Widget children become tabs with empty text; a sheet's Caption setter fills the text in
    // later through pageControlOf. Other children are only parented to the control.
    pages.insertChild = [](QObject* container, QObject* child) {
        auto* tabs = static_cast<QTabWidget*>(container);
        if (auto* page = qobject_cast<QWidget*>(child))
            tabs->addTab(page, QString());
        else
            child->setParent(container);
    };
    pages.properties = {
        referenceProperty(QStringLiteral("ActivePage")).onReference([](QObject* o, QObject* target) {
            // A target that is not a page of this control is ignored. A valid one becomes current
            // and is shown even when its tab is hidden.
            if (auto* page = qobject_cast<QWidget*>(target); page && static_cast<QTabWidget*>(o)->indexOf(page) >= 0) {
                static_cast<QTabWidget*>(o)->setCurrentWidget(page);
                if (auto* pages = dynamic_cast<PageControlWidget*>(o))
                    pages->showActivePage();
            }
        }),
        boolProperty(QStringLiteral("MultiLine"), false),
        enumProperty(QStringLiteral("Style"), ids({"tsTabs", "tsButtons", "tsFlatButtons"}), QStringLiteral("tsTabs")),
        intProperty(QStringLiteral("TabHeight"), 0),
        enumProperty(QStringLiteral("TabPosition"), ids({"tpTop", "tpBottom", "tpLeft", "tpRight"}), QStringLiteral("tpTop"))
            .setter([](QObject* o, const StreamValue& v) {
                const QString s = v.identName();
                // Any identifier other than tpBottom, tpLeft or tpRight puts the tabs at the top.
                static_cast<QTabWidget*>(o)->setTabPosition(s == QLatin1String("tpBottom") ? QTabWidget::South
                                                            : s == QLatin1String("tpLeft")  ? QTabWidget::West
                                                            : s == QLatin1String("tpRight") ? QTabWidget::East
                                                                                             : QTabWidget::North);
            }),
        intProperty(QStringLiteral("TabWidth"), 0),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QTabWidget>("OnChange", &QTabWidget::currentChanged)),
        eventProperty(QStringLiteral("OnChanging")),
    };
    pages.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(pages));

    // Tab sheets are placed by their page control; their bounds are kept as read.
    ClassInfo sheet;
    sheet.name = QStringLiteral("TTabSheet");
    sheet.baseName = QStringLiteral("TWinControl");
    sheet.visual = true;
    sheet.create = [](QObject* parent) -> QObject* { return new QWidget(qobject_cast<QWidget*>(parent)); };
    // Before its page control is shown, the sheet's client area comes from pageSize, because Qt
    // has not yet placed the page. Once the control is visible, or when the parent is not a
    // PageControlWidget, the page's own rectangle is used.
    sheet.clientRect = [](const QWidget* page) {
        auto* tabs = dynamic_cast<PageControlWidget*>(pageControlOf(page));
        if (!tabs || tabs->isVisible())
            return page->rect();
        return QRect(QPoint(0, 0), tabs->pageSize());
    };
    sheet.properties = {
        intProperty(QStringLiteral("Left"), std::nullopt).keptAsRead(),
        intProperty(QStringLiteral("Top"), std::nullopt).keptAsRead(),
        intProperty(QStringLiteral("Width"), std::nullopt).keptAsRead(),
        intProperty(QStringLiteral("Height"), std::nullopt).keptAsRead(),
        stringProperty(QStringLiteral("Caption"))
            .getter([](const QObject* o) {
                auto* page = static_cast<const QWidget*>(o);
                QTabWidget* tabs = pageControlOf(page);
                // A sheet outside any page control reads an empty caption, and setting its caption
                // does nothing.
                return StreamValue(tabs ? tabs->tabText(tabs->indexOf(page)) : QString());
            })
            .setter([](QObject* o, const StreamValue& v) {
                auto* page = static_cast<QWidget*>(o);
                if (QTabWidget* tabs = pageControlOf(page))
                    tabs->setTabText(tabs->indexOf(page), v.toString());
            }),
        intProperty(QStringLiteral("ImageIndex"), 0),
        boolProperty(QStringLiteral("Visible"), true), // the page control shows one page at a time
        boolProperty(QStringLiteral("TabVisible"), true).setter([](QObject* o, const StreamValue& v) {
            auto* page = static_cast<QWidget*>(o);
            if (QTabWidget* tabs = pageControlOf(page)) {
                // Hiding a tab would also hide the active page, so showActivePage puts it back on
                // screen.
                tabs->setTabVisible(tabs->indexOf(page), truthy(v));
                if (auto* pages = dynamic_cast<PageControlWidget*>(tabs))
                    pages->showActivePage();
            }
        }),
        eventProperty(QStringLiteral("OnShow")),
        eventProperty(QStringLiteral("OnHide")),
    };
    r.add(std::move(sheet));

    // An item class for the Panels collection, with no factory and no widget of its own.
    // applyStatusPanels reads only Text and Width from its items.
    ClassInfo statusPanel;
    statusPanel.name = QStringLiteral("TStatusPanel");
    statusPanel.properties = {
        enumProperty(QStringLiteral("Alignment"), alignments, QStringLiteral("taLeftJustify")),
        enumProperty(QStringLiteral("Bevel"), ids({"pbNone", "pbLowered", "pbRaised"}), QStringLiteral("pbLowered")),
        enumProperty(QStringLiteral("Style"), ids({"psText", "psOwnerDraw"}), QStringLiteral("psText")),
        stringProperty(QStringLiteral("Text")),
        intProperty(QStringLiteral("Width"), 50),
    };
    // The address returned by the registry is what the status bar's Panels property refers to.
    const ClassInfo* statusPanelClass = &r.add(std::move(statusPanel));

    ClassInfo status;
    status.name = QStringLiteral("TStatusBar");
    status.baseName = QStringLiteral("TWinControl");
    status.visual = true;
    status.create = [](QObject* parent) -> QObject* {
        auto* bar = new QStatusBar(qobject_cast<QWidget*>(parent));
        // The bar starts at 200×19; its stored Align default of alBottom is applied by other code.
        bar->resize(200, 19);
        return bar;
    };
    status.properties = {
        boolProperty(QStringLiteral("AutoHint"), false),
        collectionProperty(QStringLiteral("Panels"), statusPanelClass).setter(reapply(applyStatusPanels)),
        boolProperty(QStringLiteral("SimplePanel"), false).setter(reapply(applyStatusPanels)),
        stringProperty(QStringLiteral("SimpleText")).setter(reapply(applyStatusPanels)),
        boolProperty(QStringLiteral("SizeGrip"), true).setter([](QObject* o, const StreamValue& v) {
            static_cast<QStatusBar*>(o)->setSizeGripEnabled(truthy(v));
        }),
    };
    status.defaults = {{QStringLiteral("Align"), StreamValue::ident(QStringLiteral("alBottom"))}};
    // Rescales each panel's integer Width by newZoom/oldZoom through mulDiv, writes the collection
    // back, and rebuilds the labels. For example, a width of 100 going from zoom 96 to 144 becomes
    // 150.
    status.scaled = [](QObject* o, int newZoom, int oldZoom) {
        ComponentState* s = componentState(o);
        auto panels = s->value(QStringLiteral("Panels"));
        if (!panels || !panels->is(StreamValue::Collection))
            return;
        for (StreamItem& item : panels->collection())
            for (StreamProperty& p : item.properties)
                if (p.name.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Integer))
                    p.value = StreamValue(qint64(mulDiv(p.value.toInt(), newZoom, oldZoom)));
        s->put(QStringLiteral("Panels"), *panels);
        applyStatusPanels(static_cast<QWidget*>(o));
    };
    r.add(std::move(status));

    // The form root. Its size is kept as the stream gives it (outer size or client size); the widget takes the
    // client size, or the outer size without a frame estimate when only that is known.
    const auto applyFormSize = [](QWidget* w) {
        const ComponentState* s = componentState(w);
        int width = w->width(), height = w->height();
        if (s->has(QStringLiteral("ClientWidth")))
            width = int(storedInt(w, QStringLiteral("ClientWidth")));
        else if (s->has(QStringLiteral("Width")))
            width = int(storedInt(w, QStringLiteral("Width"))) - 8;
        if (s->has(QStringLiteral("ClientHeight")))
            height = int(storedInt(w, QStringLiteral("ClientHeight")));
        else if (s->has(QStringLiteral("Height")))
            height = int(storedInt(w, QStringLiteral("Height"))) - 34;
        // Clamping keeps a negative or huge stored size from reaching resize.
        w->resize(std::clamp(width, 0, 20000), std::clamp(height, 0, 20000));
    };
    // All four size properties share one setter, so any one of them recomputes both dimensions
    // from whatever is stored so far.
    const auto formSize = [&](const char* name) {
        return intProperty(QLatin1String(name), std::nullopt).setter(reapply(applyFormSize)).keptAsRead();
    };
    ClassInfo form;
    form.name = QStringLiteral("TForm");
    form.baseName = QStringLiteral("TWinControl");
    form.visual = true;
    form.create = [](QObject* parent) -> QObject* { return new QWidget(qobject_cast<QWidget*>(parent)); };
    form.properties = {
        intProperty(QStringLiteral("Left"), std::nullopt).setter([](QObject* o, const StreamValue& v) {
            auto* w = static_cast<QWidget*>(o);
            w->move(int(std::clamp<qint64>(v.toInt(), -20000, 20000)), w->y());
        }).keptAsRead(),
        intProperty(QStringLiteral("Top"), std::nullopt).setter([](QObject* o, const StreamValue& v) {
            auto* w = static_cast<QWidget*>(o);
            w->move(w->x(), int(std::clamp<qint64>(v.toInt(), -20000, 20000)));
        }).keptAsRead(),
        formSize("Width"),
        formSize("Height"),
        setProperty(QStringLiteral("BorderIcons"), ids({"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}),
                    ids({"biSystemMenu", "biMinimize", "biMaximize"})),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}),
                     QStringLiteral("bsSizeable")),
        stringProperty(QStringLiteral("Caption"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const QWidget*>(o)->windowTitle()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QWidget*>(o)->setWindowTitle(v.toString()); }),
        formSize("ClientHeight"),
        formSize("ClientWidth"),
        enumProperty(QStringLiteral("FormStyle"), ids({"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}), QStringLiteral("fsNormal")),
        boolProperty(QStringLiteral("KeyPreview"), false),
        referenceProperty(QStringLiteral("Menu")),
        boolProperty(QStringLiteral("OldCreateOrder"), false).keptAsRead(),
        intProperty(QStringLiteral("Color"), clBtnFace, kColorConstants).setter(reapply(applyColor)).keptAsRead(),
        enumProperty(QStringLiteral("Position"), ids({"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                                                      "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}),
                     QStringLiteral("poDesigned")),
        boolProperty(QStringLiteral("AutoScroll"), true),
        boolProperty(QStringLiteral("Scaled"), true),
        boolProperty(QStringLiteral("Visible"), false),
        enumProperty(QStringLiteral("WindowState"), ids({"wsNormal", "wsMinimized", "wsMaximized"}), QStringLiteral("wsNormal")),
        binaryProperty(QStringLiteral("Icon.Data")),
        referenceProperty(QStringLiteral("ActiveControl")),
        intProperty(QStringLiteral("PixelsPerInch"), std::nullopt).keptAsRead(),
        intProperty(QStringLiteral("TextHeight"), std::nullopt).keptAsRead(),
        eventProperty(QStringLiteral("OnActivate")),
        eventProperty(QStringLiteral("OnClose")),
        eventProperty(QStringLiteral("OnCloseQuery")),
        eventProperty(QStringLiteral("OnCreate")),
        eventProperty(QStringLiteral("OnDeactivate")),
        eventProperty(QStringLiteral("OnDestroy")),
        eventProperty(QStringLiteral("OnShow"), qtEventBinder("OnShow", QEvent::Show)),
        eventProperty(QStringLiteral("OnHide"), qtEventBinder("OnHide", QEvent::Hide)),
    };
    // A form keeps its own font instead of taking its parent's.
    form.defaults = {{QStringLiteral("ParentFont"), StreamValue::boolean(false)}};
    r.add(std::move(form));
}

} // namespace vamo::forms::std_classes
