// Components that are no controls: the timer, image lists and menus. They are owned by the form.
#include "framework/forms/DataClasses.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StandardSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace vamo::forms::std_classes {
namespace {

// A menu (popup or main menu) as a widget owned by the form's widget; owned by a plain object otherwise.
template <class M>
QObject* createMenu(QObject* parent)
{
    // A QWidget can only have a widget parent. When the parent is a widget, the menu is parented
    // to it. Otherwise the menu is created without a parent and deleted when that non-widget
    // parent is destroyed. With a null parent, nothing owns it.
    auto* w = qobject_cast<QWidget*>(parent);
    auto* menu = new M(w);
    if (!w && parent)
        QObject::connect(parent, &QObject::destroyed, menu, [menu] { delete menu; });
    return menu;
}

// Only QAction children are inserted. A widget container (menu or menu bar) takes the action
// directly. An action container gets a submenu the first time it receives a child. Any other
// container is ignored.
void insertMenuItem(QObject* container, QObject* child)
{
    auto* action = qobject_cast<QAction*>(child);
    if (!action)
        return;
    if (auto* w = qobject_cast<QWidget*>(container)) {
        w->addAction(action);
        return;
    }
    if (auto* parentItem = qobject_cast<QAction*>(container)) {
        QMenu* sub = parentItem->menu<QMenu*>();
        // The submenu has no parent, so it is deleted through the destroyed signal of the item
        // that owns it. Later children reuse the menu found by menu<QMenu*>().
        if (!sub) {
            sub = new QMenu();
            QObject::connect(parentItem, &QObject::destroyed, sub, [sub] { delete sub; });
            parentItem->setMenu(sub);
        }
        sub->addAction(action);
    }
}

} // namespace

void registerNonVisual(ComponentRegistry& r)
{
    ClassInfo timer;
    timer.name = QStringLiteral("TTimer");
    timer.create = [](QObject* parent) -> QObject* {
        // The factory only sets the default interval of 1000 ms; starting is left to applyTimer.
        auto* t = new QTimer(parent);
        t->setInterval(1000);
        return t;
    };
    // The timer runs once its form is read (and while Enabled stays true).
    const auto applyTimer = [](QObject* o) {
        // Re-reads the stored Interval and Enabled on every call. Interval is clamped to
        // 0..INT_MAX. The timer runs only when Enabled is true, the interval is positive and the
        // _vamo_loaded flag is set. Interval=0, or a setter called before loading, leaves it
        // stopped.
        auto* t = static_cast<QTimer*>(o);
        t->setInterval(int(std::clamp<qint64>(storedInt(o, QStringLiteral("Interval"), 1000), 0, INT_MAX)));
        const bool run = storedBool(o, QStringLiteral("Enabled"), true) && t->interval() > 0 && o->property("_vamo_loaded").toBool();
        // A timer that is already active is not restarted, so setting Enabled to true again does
        // not reset its countdown.
        if (run && !t->isActive())
            t->start();
        else if (!run)
            t->stop();
    };
    timer.properties = {
        boolProperty(QStringLiteral("Enabled"), true).setter([applyTimer](QObject* o, const StreamValue&) { applyTimer(o); }),
        intProperty(QStringLiteral("Interval"), 1000).setter([applyTimer](QObject* o, const StreamValue&) { applyTimer(o); }),
        eventProperty(QStringLiteral("OnTimer"), signalBinder<QTimer>("OnTimer", &QTimer::timeout)),
    };
    // Sets the flag before calling applyTimer, so this is the first point at which the run
    // condition can hold.
    timer.loaded = [applyTimer](QObject* o) {
        o->setProperty("_vamo_loaded", true);
        applyTimer(o);
    };
    addDesignPosition(timer);
    r.add(std::move(timer));

    ClassInfo images;
    images.name = QStringLiteral("TImageList");
    // An image list is a bare QObject; all of its properties, the bitmap included, are only
    // declared on the class.
    images.create = [](QObject* parent) -> QObject* { return new QObject(parent); };
    images.properties = {
        intProperty(QStringLiteral("AllocBy"), 4),
        intProperty(QStringLiteral("BkColor"), clNone, kColorConstants),
        enumProperty(QStringLiteral("DrawingStyle"), ids({"dsFocus", "dsSelected", "dsNormal", "dsTransparent"}), QStringLiteral("dsNormal")),
        intProperty(QStringLiteral("Height"), 16),
        enumProperty(QStringLiteral("ImageType"), ids({"itImage", "itMask"}), QStringLiteral("itImage")),
        boolProperty(QStringLiteral("Masked"), true),
        boolProperty(QStringLiteral("ShareImages"), false),
        intProperty(QStringLiteral("Width"), 16),
        binaryProperty(QStringLiteral("Bitmap")),
    };
    addDesignPosition(images);
    r.add(std::move(images));

    ClassInfo popup;
    popup.name = QStringLiteral("TPopupMenu");
    // Popup menus get a parentless-safe QMenu and take menu items through insertMenuItem.
    popup.create = createMenu<QMenu>;
    popup.insertChild = insertMenuItem;
    popup.properties = {
        enumProperty(QStringLiteral("Alignment"), ids({"paLeft", "paRight", "paCenter"}), QStringLiteral("paLeft")),
        boolProperty(QStringLiteral("AutoPopup"), true),
        referenceProperty(QStringLiteral("Images")),
        eventProperty(QStringLiteral("OnPopup"), signalBinder<QMenu>("OnPopup", &QMenu::aboutToShow)),
    };
    addDesignPosition(popup);
    r.add(std::move(popup));

    ClassInfo mainMenu;
    mainMenu.name = QStringLiteral("TMainMenu");
    // The main menu is a QMenuBar that uses the same creation and insertion rules as the popup
    // menu.
    mainMenu.create = createMenu<QMenuBar>;
    mainMenu.insertChild = insertMenuItem;
    mainMenu.properties = {
        boolProperty(QStringLiteral("AutoMerge"), false),
        referenceProperty(QStringLiteral("Images")),
    };
    addDesignPosition(mainMenu);
    r.add(std::move(mainMenu));

    // The static_cast relies on every TMenuItem being made by the QAction factory below.
    const auto actionOf = [](QObject* o) { return static_cast<QAction*>(o); };
    ClassInfo item;
    item.name = QStringLiteral("TMenuItem");
    item.create = [](QObject* parent) -> QObject* { return new QAction(parent); };
    // Items accept child items, so nested items become submenus through insertMenuItem.
    item.insertChild = insertMenuItem;
    item.properties = {
        stringProperty(QStringLiteral("Caption"))
            .setter([actionOf](QObject* o, const StreamValue& v) {
                // A caption of exactly "-" makes the action a separator; the text is still set to
                // "-".
                actionOf(o)->setSeparator(v.toString() == QLatin1String("-"));
                actionOf(o)->setText(v.toString());
            }),
        boolProperty(QStringLiteral("Checked"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const QAction*>(o)->isChecked()); })
            .setter([actionOf](QObject* o, const StreamValue& v) {
                // Checkable is only ever switched on. Checked=true makes the action checkable and
                // checked. Checked=false on a fresh action leaves it non-checkable, and on a
                // checkable one only unchecks it.
                actionOf(o)->setCheckable(actionOf(o)->isCheckable() || truthy(v));
                actionOf(o)->setChecked(truthy(v));
            }),
        boolProperty(QStringLiteral("Default"), false),
        boolProperty(QStringLiteral("Enabled"), true)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const QAction*>(o)->isEnabled()); })
            .setter([actionOf](QObject* o, const StreamValue& v) { actionOf(o)->setEnabled(truthy(v)); }),
        intProperty(QStringLiteral("GroupIndex"), 0),
        stringProperty(QStringLiteral("Hint"))
            .setter([actionOf](QObject* o, const StreamValue& v) { actionOf(o)->setStatusTip(v.toString()); }),
        intProperty(QStringLiteral("ImageIndex"), -1),
        boolProperty(QStringLiteral("RadioItem"), false),
        intProperty(QStringLiteral("ShortCut"), 0),
        boolProperty(QStringLiteral("Visible"), true)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const QAction*>(o)->isVisible()); })
            .setter([actionOf](QObject* o, const StreamValue& v) { actionOf(o)->setVisible(truthy(v)); }),
        intProperty(QStringLiteral("Tag")),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QAction>("OnClick", &QAction::triggered)),
    };
    r.add(std::move(item));
}

} // namespace vamo::forms::std_classes

namespace vamo::forms {

// Fills the registry from the six registration groups, one after another in this order.
void registerStandardClasses(ComponentRegistry& registry)
{
    std_classes::registerControlBases(registry);
    std_classes::registerSimpleControls(registry);
    std_classes::registerContainers(registry);
    std_classes::registerNonVisual(registry);
    std_classes::registerExtras(registry);
    std_classes::registerTextLists(registry);
}

} // namespace vamo::forms
