/*
 * The object inspector window of the form designer: a combo box of the designed form and its
 * components, a property grid for the current selection, a palette of classes to drag onto the
 * form, and a list of data sources and data sets. SetDesigner installs the designer's callbacks,
 * so selection changes, palette drops, key presses and form closing reach the inspector.
 * SetDesignForm binds the form, watches its events and places the window beside it. Inspect
 * records the shown components, watches them for destruction and hands the grid a read/write
 * source; every edit then tells the designer it changed. The filling_ flag stops the inspector
 * from reacting to combo box changes it makes itself, and FormClose ends designing.
 */
#include "framework/designer/inspector/ObjectInspector.h"

#include "framework/core/MessageDialog.h"
#include "framework/designer/DesignDialogs.h"
#include "framework/designer/Designer.h"
#include "framework/designer/inspector/DesignClasses.h"
#include "framework/designer/inspector/GridProperty.h"
#include "framework/designer/inspector/PropertyGrid.h"
#include "framework/forms/Component.h"
#include "framework/forms/SystemMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vamo::designer {

using forms::PropertyInfo;
using forms::PropertyKind;
using forms::StreamValue;

// The drag of a palette entry carries the class name (UTF-8) under this type, which the designer accepts.

// The palette: categories with the class names under them; dragging an entry carries its class name.
class PaletteTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // The class name of the palette entry being dragged: mimeData sets it when the drag starts,
    // startDrag clears it once the drag is over, and draggedClass reads it while the drag runs.
    QString dragged;

protected:
    void startDrag(Qt::DropActions actions) override
    {
        QTreeWidget::startDrag(actions); // runs the drag to its end
        // Clearing it here means a later drag from somewhere else finds no stale class name;
        // draggedClass then falls back to the current item.
        dragged.clear();
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(kDesignerClassMime)}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        // Only one leaf entry carries data: a category node (it has children or no parent) yields
        // no mime data, and only the first of several items counts.
        if (items.isEmpty() || items.front()->childCount() > 0 || !items.front()->parent())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kDesignerClassMime), items.front()->text(0).toUtf8());
        // mimeData is const, so the cast is needed to record the dragged class on the tree itself.
        const_cast<PaletteTree*>(this)->dragged = items.front()->text(0);
        return data;
    }
};

namespace {

// Every designer message goes through sMessageDlg with the same "!O" argument and the title
// "Designer"; callers pass a message key and the arguments together with the text.
void designerMessage(const QString& text, const QString& key, const QVariantList& args = {})
{
    sMessageDlg(QStringLiteral("!O"), QStringLiteral("Designer"), text, key, args);
}

// The form comes first, followed by the components it owns; a null form gives an empty list. The
// combo box, name lookups, reference renaming and class search all walk this list.
QList<QObject*> formAndComponents(const QWidget* form)
{
    if (!form)
        return {};
    QList<QObject*> all = forms::ownedComponents(form);
    all.prepend(const_cast<QWidget*>(form));
    return all;
}

// The properties every component has with the same kind, as the first component's class declares them.
std::vector<const PropertyInfo*> commonProperties(const QList<QObject*>& components)
{
    // The result keeps the order of the first class's `all` list. Each returned pointer points
    // into that class information.
    std::vector<const PropertyInfo*> result;
    if (components.isEmpty())
        return result;
    // A first component without state or class gives no properties at all, so the grid shows
    // nothing for a mixed selection.
    const forms::ComponentState* first = forms::componentState(components.front());
    if (!first || !first->cls)
        return result;
    // Example: with a label and a button selected, Caption survives when both classes declare it
    // with the same kind; a property only the label has, or one declared with another kind, is
    // dropped.
    for (const PropertyInfo& p : first->cls->all) {
        bool everywhere = true;
        for (QObject* other : components) {
            const forms::ComponentState* s = forms::componentState(other);
            const PropertyInfo* q = s && s->cls ? s->cls->property(p.name) : nullptr;
            everywhere = everywhere && q && q->kind == p.kind;
        }
        if (everywhere)
            result.push_back(&p);
    }
    return result;
}

} // namespace

// A frameless tool window that stays on top and has only a title and a close button. From top to
// bottom it holds the component combo box, a splitter with the grid above the palette tabs, a
// close button and a status bar.
TObjectinspector::TObjectinspector(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Objectinspector"));
    setWindowTitle(QStringLiteral("Objectinspector"));
    resize(320, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QVBoxLayout(Panel1);
    top->setContentsMargins(2, 2, 2, 2);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    top->addWidget(ComboBox1);
    layout->addWidget(Panel1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* middle = new QVBoxLayout(Panel2);
    middle->setContentsMargins(0, 0, 0, 0);
    Inspector = new PropertyGrid(Panel2);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    middle->addWidget(Inspector);

    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* palette = new PaletteTree(PageControl1);
    TV_Neu = palette;
    TV_Neu->setObjectName(QStringLiteral("TV_Neu"));
    PageControl1->addTab(TV_Neu, QStringLiteral("Neue Objekte"));
    LV_DB = new QListWidget(PageControl1);
    LV_DB->setObjectName(QStringLiteral("LV_DB"));
    LV_DB->setViewMode(QListView::IconMode);
    PageControl1->addTab(LV_DB, QStringLiteral("DB-Objekte"));
    // When the splitter grows, the grid gets three parts of the extra height and the palette tabs
    // get one.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1, 1);

    // Ends designing from inside the window too (a desktop without window frames shows no close button).
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("BT_Schliessen"));
    connect(close, &QPushButton::clicked, this, [this] { FormClose(); });
    layout->addWidget(close);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);

    buildPalette();
    buildPopup();

    // FillComponents, ChangeSelection and renameComponent set filling_ while they change the combo
    // box, so only a choice made by the user selects a component.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            ComboBox1Change();
    });
    connect(LV_DB, &QListWidget::currentItemChanged, this, [this] { LV_DBChange(); });
    connect(Inspector, &PropertyGrid::edited, this, [this] { componentEdited(); });
    // For a reference property, the grid offers the names of the form's components of the class
    // that referenceClass gives for the property. An empty class name lists every component, the
    // form included.
    Inspector->ComponentNames = [this](const PropertyInfo& p) {
        return InspectorGetComponentNames(referenceClass(p.name));
    };
    // The default naming takes the current form_ at call time. GetUniqueName uses the same
    // function again if this callback has been cleared.
    uniqueName = [this](const QString& baseName) { return formUniqueName(form_, baseName); };
    OnAlignment = [](Designer& d) { RunAlignmentDialog(d); };
    OnGridSize = [](Designer& d) { RunGridSizeDialog(d); };
    OnTabOrder = [](Designer& d) { RunTabOrderDialog(d); };
    // The collection dialog runs modally and has no owner. Each change it writes marks the design
    // as changed. Afterwards the grid re-reads its values, because the edited collection property
    // of the component has changed.
    EditCollection = [this](QObject* component, const QString& propertyName) {
        TGridproperty dialog(nullptr, component, propertyName);
        dialog.OnChanged = [this] {
            if (designer_)
                designer_->changed();
        };
        dialog.exec();
        Inspector->refreshValues();
    };
}

// Detaching from the designer removes every callback that captured `this`, so the designer cannot
// call into a destroyed inspector.
TObjectinspector::~TObjectinspector() { SetDesigner(nullptr); }

void TObjectinspector::buildPalette()
{
    // The palette's fixed class lists, grouped under German category captions; the leaf text is
    // the class name that a drag carries.
    const std::pair<const char*, QStringList> groups[] = {
        {"Allgemein",
         {QStringLiteral("TLabel"), QStringLiteral("TPanel"), QStringLiteral("TsEdit"), QStringLiteral("TsCheck"),
          QStringLiteral("TsText"), QStringLiteral("TsMemo"), QStringLiteral("TButton"), QStringLiteral("TBitBtn")}},
        {"Datenbank", {QStringLiteral("TsTable"), QStringLiteral("TDatasource")}},
        {"Sonstige", {QStringLiteral("TsGrid"), QStringLiteral("TsTreeView")}},
    };
    for (const auto& [category, classes] : groups) {
        auto* node = new QTreeWidgetItem(TV_Neu, {QString::fromLatin1(category)});
        // Categories can only be expanded; leaves can also be selected and dragged. DragOnly keeps
        // the palette from accepting drops.
        node->setFlags(Qt::ItemIsEnabled);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        for (const QString& c : classes) {
            auto* leaf = new QTreeWidgetItem(node, {c});
            leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            leaf->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        }
    }
    TV_Neu->setHeaderHidden(true);
    TV_Neu->expandAll();
    TV_Neu->setDragEnabled(true);
    TV_Neu->setDragDropMode(QAbstractItemView::DragOnly);
}

void TObjectinspector::buildPopup()
{
    DesignerPopup = new QMenu(this);
    DesignerPopup->setObjectName(QStringLiteral("DesignerPopup"));
    // The tag selects the case in PopUpClick. DesignerPopupPopup looks the actions up by name, so
    // the names must match the strings it uses.
    const struct {
        int tag;
        const char* name;
        const char* caption;
    } items[] = {
        {1, "Raster", "Am Raster ausrichten"},   {2, "Rastergrid", "Rastergrösse einstellen"},
        {3, "NachVorne", "Nach vorne setzen"},    {4, "Nachhinten", "Nach hinten setzen"},
        {5, "Ausrichten", "Ausrichten"},          {6, "Groesse", "Größe"},
        {7, "Tabfolge", "Tabulatorreihenfolge"},  {8, "Kopieren", "Kopieren"},
        {9, "Ausschneiden", "Ausschneiden"},      {10, "Einfuegen", "Einfügen"},
        {11, "Loeschen", "Löschen"},
    };
    for (const auto& item : items) {
        QAction* a = DesignerPopup->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        a->setData(item.tag);
        // Only "Raster" is checkable; its check mark shows snap to grid.
        a->setCheckable(item.tag == 1);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] { PopUpClick(tag); });
        // Separators follow tags 2, 4 and 7, so the menu falls into grid, order, layout and
        // clipboard groups.
        if (tag == 2 || tag == 4 || tag == 7)
            DesignerPopup->addSeparator();
    }
    connect(DesignerPopup, &QMenu::aboutToShow, this, [this] { DesignerPopupPopup(); });
}

// Installs the inspector's callbacks on a designer after taking them all off the previous one.
// Passing nullptr only detaches, and passing the current designer again reinstalls its callbacks.
void TObjectinspector::SetDesigner(Designer* designer)
{
    if (designer_) {
        // The old designer must not call into the inspector any more.
        disconnect(designer_, nullptr, this, nullptr);
        designer_->setContextMenu(nullptr);
        designer_->OnChangeSelection = nullptr;
        designer_->OnControlHint = nullptr;
        designer_->OnDesignFormClose = nullptr;
        designer_->OnKeyDown = nullptr;
        designer_->OnGetUniqueName = nullptr;
        designer_->OnDragOver = nullptr;
        designer_->OnDragDrop = nullptr;
    }
    designer_ = designer;
    if (!designer)
        return;
    designer->setContextMenu(DesignerPopup);
    designer->OnChangeSelection = [this] { ChangeSelection(); };
    designer->OnControlHint = [this](QWidget* control) { return ControlHint(control); };
    designer->OnDesignFormClose = [this](QWidget*, bool& close) {
        // While designing, closing the form only ends designing; the next close closes it.
        if (designer_ && designer_->active()) {
            close = false;
            FormClose();
        }
    };
    // F11 in the designed form brings back an inspector that was hidden. placeForModal runs first
    // so the window can still be used while a modal form is running.
    designer->OnKeyDown = [this](QKeyEvent* key) {
        if (key && key->key() == Qt::Key_F11) {
            placeForModal();
            show();
            raise();
            activateWindow();
        }
    };
    designer->OnGetUniqueName = [this](const QString& baseName) { return GetUniqueName(baseName); };
    // A drag is accepted only when it comes from the palette tree or one of its direct children,
    // such as its viewport, and a class name can be found.
    designer->OnDragOver = [this](QObject* source, QWidget*, int, int, bool& accept) {
        accept = source && (source == TV_Neu || source->parent() == TV_Neu) && !draggedClass().isEmpty();
    };
    designer->OnDragDrop = [this](QObject* source, QWidget* target, int x, int y) {
        if (source && (source == TV_Neu || source->parent() == TV_Neu) && !draggedClass().isEmpty())
            CreateComponentAt(draggedClass(), target, x, y);
    };
    // The combo box data holds object names, so the two sorted lists compare the names listed with
    // the names now on the form. Example: pasting Button2 adds a name, which refills the lists and
    // selects again; moving Button1 keeps the names, so only the values are re-read.
    connect(designer, &Designer::modified, this, [this] {
        // Pasted, cut or deleted components change the lists; moved ones the shown bounds.
        QStringList shown;
        for (int i = 0; i < ComboBox1->count(); ++i)
            shown << ComboBox1->itemData(i).toString();
        QStringList now;
        for (QObject* o : formAndComponents(form_))
            now << o->objectName();
        shown.sort();
        now.sort();
        if (shown != now) {
            FillComponents();
            ChangeSelection();
        } else {
            Inspector->refreshValues();
        }
    });
}

// Switching forms stops filtering the old form, leaves any modal parent and empties the grid
// before the new form is bound. placeForModal runs on every call, even for the same form, so a
// form that has meanwhile started to run modally still gets the inspector as its child.
void TObjectinspector::SetDesignForm(QWidget* form)
{
    if (form_ != form) {
        if (form_)
            form_->removeEventFilter(this);
        detachFromModal();
        form_ = form;
        Inspect({});
        if (form_) {
            form_->installEventFilter(this);
            placeBeside(form_);
        }
    }
    placeForModal();
}

void TObjectinspector::placeBeside(QWidget* form)
{
    // Right of the form's window where the screen has room, else left of it, else at the screen's right edge;
    // never over the form when the screen allows.
    const QRect frame = form->window()->frameGeometry();
    QScreen* screen = form->window()->screen();
    // Without a screen the code assumes a 1024×768 area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Takes the larger of the frame size and the widget size, so the estimate is never smaller
    // than the widget.
    const QSize own = frameGeometry().size().expandedTo(size());
    int x = frame.right() + 1;
    // Example with an area 1920 wide and an inspector 320 wide: a form spanning 1500..1799 leaves
    // no room on the right, so x = 1500 − 320 = 1180. A form spanning 100..1799 has no room on the
    // left either, so x = 1919 − 320 + 1 = 1600.
    if (x + own.width() - 1 > area.right())
        x = frame.left() - own.width() >= area.left() ? frame.left() - own.width() : area.right() - own.width() + 1;
    // Keeps the top level with the form but inside the screen. std::max keeps the upper bound from
    // falling below area.top() when the inspector is taller than the screen, because std::clamp
    // requires lo ≤ hi.
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - own.height() + 1));
    move(std::max(x, area.left()), y);
}

void TObjectinspector::placeForModal()
{
    // A window that runs modally blocks every window but its own children: the inspector becomes one.
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing to do without a modal window or a form, or when the inspector is itself the modal
    // window or is already its child.
    if (!modal || !form_ || modal == this || parentWidget() == modal)
        return;
    const bool visible = isVisible();
    // setParent hides a widget, so a window that was visible is shown again; passing windowFlags()
    // keeps it a tool window.
    setParent(modal, windowFlags());
    if (visible)
        show();
}

void TObjectinspector::detachFromModal()
{
    // A top-level inspector is already detached.
    if (!parentWidget())
        return;
    const bool visible = isVisible();
    setParent(nullptr, windowFlags());
    if (visible)
        show();
}

bool TObjectinspector::eventFilter(QObject* watched, QEvent* e)
{
    // The modal window the inspector sits in is going away: the inspector must not go with it.
    if (watched == form_ && e->type() == QEvent::Hide && parentWidget() && parentWidget() == form_->window())
        detachFromModal();
    return QWidget::eventFilter(watched, e);
}

// Rebuilds the combo box and the data list from the current form. Combo entries read "Name: Class"
// and are sorted case-insensitively by that text; the stable sort keeps equal texts in form-first
// order. The first entry is selected while filling_ is set, so no component gets selected.
void TObjectinspector::FillComponents()
{
    filling_ = true;
    ComboBox1->clear();
    LV_DB->clear();
    QList<std::pair<QString, QString>> entries; // text, name
    for (QObject* o : formAndComponents(form_)) {
        const QString cls = designClassName(o);
        entries.append({QStringLiteral("%1: %2").arg(o->objectName(), cls), o->objectName()});
        // Components for which IsOfClass matches TDatasource get the link icon and image 0; those
        // matching TDataset get the drive icon and image 1.
        const bool source = IsOfClass(o, QStringLiteral("TDatasource"));
        if (source || IsOfClass(o, QStringLiteral("TDataset"))) {
            auto* item = new QListWidgetItem(
                style()->standardIcon(source ? QStyle::SP_FileLinkIcon : QStyle::SP_DriveHDIcon), o->objectName(), LV_DB);
            item->setData(Qt::UserRole, source ? 0 : 1); // the image: 0 data source, 1 data set
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, name] : entries)
        ComboBox1->addItem(text, name);
    ComboBox1->setCurrentIndex(ComboBox1->count() ? 0 : -1);
    LV_DB->setCurrentItem(nullptr);
    filling_ = false;
}

// The component is found by the name stored as item data; a name no longer on the form does
// nothing. Only a widget can be selected in the designer, so a non-widget component is inspected
// with the designer selection left empty.
void TObjectinspector::ComboBox1Change()
{
    QObject* component = InspectorGetComponent(ComboBox1->currentData().toString());
    if (!component)
        return;
    // The index is saved before the designer's selection changes, because a selection change can
    // reach ChangeSelection and reset the combo box.
    const int index = ComboBox1->currentIndex();
    if (designer_)
        designer_->clearSelection();
    auto* control = qobject_cast<QWidget*>(component);
    if (control && designer_)
        designer_->addSelection(control); // the inspector follows the designer's selection
    // The chosen entry stays chosen, whatever the designer announced meanwhile.
    Inspect({component});
    filling_ = true;
    ComboBox1->setCurrentIndex(index);
    filling_ = false;
}

void TObjectinspector::LV_DBChange()
{
    // Ignored while the list is being rebuilt or when nothing is current.
    if (filling_ || !LV_DB->currentItem())
        return;
    // The designer selection is cleared first, so the data component chosen here is the one
    // inspected last.
    if (designer_)
        designer_->clearSelection();
    if (QObject* component = InspectorGetComponent(LV_DB->currentItem()->text()))
        Inspect({component});
}

// The combo box shows an entry only when exactly one component is selected. With none or several
// selected, index −1 leaves it blank while the grid shows the common properties.
void TObjectinspector::ChangeSelection()
{
    QList<QObject*> selected;
    if (designer_)
        for (QWidget* w : designer_->selection())
            selected << w;
    Inspect(selected);
    filling_ = true;
    int index = -1;
    if (selected.size() == 1)
        index = ComboBox1->findData(selected.front()->objectName());
    ComboBox1->setCurrentIndex(index);
    filling_ = false;
}

void TObjectinspector::Inspect(const QList<QObject*>& components)
{
    // Only the components shown now are watched, so a destruction signal from an earlier selection
    // no longer empties the grid.
    for (const QMetaObject::Connection& c : std::as_const(watches_))
        disconnect(c);
    watches_.clear();
    inspected_ = components;
    inspected_.removeAll(nullptr);
    // When any one of the shown components is destroyed, the whole inspector is emptied, not just
    // that component removed.
    for (QObject* o : std::as_const(inspected_))
        watches_ << connect(o, &QObject::destroyed, this, [this] {
            // A component shown went away (deleted in the designer, or its form closed).
            Inspect({});
        });
    showComponents(inspected_);
}

void TObjectinspector::showComponents(const QList<QObject*>& components)
{
    if (components.isEmpty()) {
        Inspector->clearSource();
        StatusBar1->clearMessage();
        return;
    }
    PropertyGrid::Source source;
    source.properties = commonProperties(components);
    QObject* first = components.front();
    // Values are read from the first component only, while writes go to every component shown. The
    // write reports success when at least one component accepted the value.
    source.read = [first](const PropertyInfo& p) { return forms::readProperty(first, p); };
    source.write = [this, components](const PropertyInfo& p, const StreamValue& value) {
        bool any = false;
        for (QObject* o : components) {
            if (!forms::setComponentProperty(o, p.name, value))
                continue;
            any = true;
            forms::ComponentState* state = forms::componentState(o);
            const PropertyInfo* own = state->cls->property(p.name);
            if (own && own->kind == PropertyKind::Reference) {
                // Bind the named component now, as the reader does after loading.
                QObject* target = value.identName().isEmpty() ? nullptr : forms::findComponent(form_, value.identName());
                if (target)
                    state->references.insert(own->name.toUpper(), target);
                else
                    state->references.remove(own->name.toUpper());
                if (own->applyReference)
                    own->applyReference(o, target);
            }
        }
        return any;
    };
    // Only a single component can be renamed or have a collection edited; with several, the status
    // bar shows their count instead of a name.
    if (components.size() == 1) {
        source.name = [first] { return first->objectName(); };
        source.rename = [this, first](const QString& name) { return renameComponent(first, name); };
        Inspector->EditCollection = [this, first](const PropertyInfo& p) {
            if (EditCollection)
                EditCollection(first, p.name);
        };
        StatusBar1->showMessage(QStringLiteral("%1: %2").arg(first->objectName(), designClassName(first)));
    } else {
        Inspector->EditCollection = nullptr;
        StatusBar1->showMessage(QStringLiteral("%1 Objekte").arg(components.size()));
    }
    Inspector->setSource(std::move(source));
}

bool TObjectinspector::renameComponent(QObject* component, const QString& name)
{
    // The new name must be an identifier: "Orders" passes, while "1Table" and "my table" fail. It
    // is also rejected when another component found on the form already holds it. Leaving the name
    // unchanged returns false without any message.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString old = component->objectName();
    if (name == old)
        return false;
    QObject* holder = forms::findComponent(form_, name);
    if (!identifier.match(name).hasMatch() || (holder && holder != component)) {
        designerMessage(QStringLiteral("Der Name \"%s\" ist ungültig oder bereits vergeben."),
                        QStringLiteral("sObjIns_Name"), {name});
        return false;
    }
    component->setObjectName(name);
    // References that named the component follow it, so the mask stays consistent.
    for (QObject* o : formAndComponents(form_)) {
        forms::ComponentState* state = forms::componentState(o);
        if (!state || !state->cls)
            continue;
        for (const PropertyInfo& p : state->cls->all) {
            if (p.kind != PropertyKind::Reference)
                continue;
            const auto v = state->value(p.name);
            if (v && v->is(StreamValue::Ident) && v->identName().compare(old, Qt::CaseInsensitive) == 0)
                state->put(p.name, StreamValue::ident(name));
        }
    }
    // The list entries are renamed in place under filling_, so the combo box keeps its position
    // and nothing is re-inspected.
    filling_ = true;
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemData(i).toString() == old) {
            ComboBox1->setItemText(i, QStringLiteral("%1: %2").arg(name, designClassName(component)));
            ComboBox1->setItemData(i, name);
        }
    for (int i = 0; i < LV_DB->count(); ++i)
        if (LV_DB->item(i)->text() == old)
            LV_DB->item(i)->setText(name);
    filling_ = false;
    return true;
}

void TObjectinspector::componentEdited()
{
    if (designer_)
        designer_->changed();
}

// An empty class name lists every name, the form's included.
QStringList TObjectinspector::InspectorGetComponentNames(const QString& className) const
{
    QStringList names;
    for (QObject* o : formAndComponents(form_))
        if (className.isEmpty() || IsOfClass(o, className))
            names << o->objectName();
    return names;
}

QObject* TObjectinspector::InspectorGetComponent(const QString& name) const
{
    return forms::findComponent(form_, name);
}

// During a palette drag this returns the class recorded by mimeData. Otherwise it returns the text
// of the current palette item when that item is a leaf, and empty for a category or when nothing
// is current.
QString TObjectinspector::draggedClass() const
{
    const auto* palette = static_cast<const PaletteTree*>(TV_Neu);
    if (!palette->dragged.isEmpty())
        return palette->dragged;
    const QTreeWidgetItem* item = TV_Neu->currentItem();
    return item && item->parent() ? item->text(0) : QString();
}

const forms::ClassInfo* TObjectinspector::FindDesignClass(const QString& className) const
{
    // The classes the form already holds come first, then the registered ones.
    for (QObject* o : formAndComponents(form_)) {
        const forms::ComponentState* state = forms::componentState(o);
        for (const forms::ClassInfo* c = state ? state->cls : nullptr; c; c = c->base)
            if (c->create && c->name.compare(className, Qt::CaseInsensitive) == 0)
                return c;
    }
    const forms::ClassInfo* cls = forms::componentClasses().find(className);
    return cls && cls->create ? cls : nullptr;
}

QObject* TObjectinspector::CreateComponentAt(const QString& className, QWidget* target, int x, int y)
{
    // Climbs from the drop target to the nearest design container, stopping at the form. A drop
    // outside the form, or with no form at all, is refused with a message.
    QWidget* container = target;
    while (container && container != form_ && !isDesignContainer(container, form_))
        container = container->parentWidget();
    if (!form_ || !container || (container != form_ && !form_->isAncestorOf(container))) {
        designerMessage(QStringLiteral("Der Ziel-Container kann keine Elemente aufnehmen!"), QStringLiteral("sObjIns_914"));
        return nullptr;
    }
    const forms::ClassInfo* cls = FindDesignClass(className);
    if (!cls) {
        designerMessage(QStringLiteral("%s nicht registriert!"), QStringLiteral("sObjIns_923"), {className});
        return nullptr;
    }
    // Example: a drop at (10, 5) on a label placed at (40, 60) inside a panel becomes (50, 65) in
    // the panel's coordinates.
    const QPoint at = target == container ? QPoint(x, y) : target->mapTo(container, QPoint(x, y));
    // The class name is the base for the new unique name, and this name then also fills an empty
    // Caption below.
    QObject* component = createDesignComponent(*cls, form_, container, GetUniqueName(cls->name));
    if (!component) {
        designerMessage(QStringLiteral("%s nicht registriert!"), QStringLiteral("sObjIns_923"), {className});
        return nullptr;
    }
    forms::setComponentProperty(component, QStringLiteral("Top"), StreamValue(qint64(at.y())));
    forms::setComponentProperty(component, QStringLiteral("Left"), StreamValue(qint64(at.x())));
    // A new control with a caption shows its name, as the library's controls do when they are named.
    if (auto caption = forms::componentProperty(component, QStringLiteral("Caption"));
        caption && caption->is(StreamValue::String) && caption->toString().isEmpty())
        forms::setComponentProperty(component, QStringLiteral("Caption"), StreamValue(component->objectName()));
    // Refilling the lists lists the new component at once; changed() then marks the design as
    // modified.
    FillComponents();
    if (designer_)
        designer_->changed();
    return component;
}

QString TObjectinspector::ControlHint(QWidget* control) const
{
    // The hint reads "Name:Class" without a space, unlike the combo box's "Name: Class".
    return control ? QStringLiteral("%1:%2").arg(control->objectName(), designClassName(control)) : QString();
}

QString TObjectinspector::GetUniqueName(const QString& baseName) const
{
    return uniqueName ? uniqueName(baseName) : formUniqueName(form_, baseName);
}

void TObjectinspector::DesignerPopupPopup()
{
    const auto action = [this](const char* name) { return DesignerPopup->findChild<QAction*>(QString::fromLatin1(name)); };
    // The actions are updated each time the menu opens. Without a designer, the clipboard and
    // delete actions are disabled and Raster is unchecked, while the other actions stay enabled
    // and PopUpClick ignores them.
    const bool has = bool(designer_);
    action("Kopieren")->setEnabled(has && designer_->canCopy());
    action("Ausschneiden")->setEnabled(has && designer_->canCut());
    action("Einfuegen")->setEnabled(has && designer_->canPaste());
    action("Loeschen")->setEnabled(has && !designer_->selection().isEmpty());
    action("Raster")->setChecked(has && designer_->snapToGrid());
}

void TObjectinspector::PopUpClick(int tag)
{
    if (!designer_)
        return;
    Designer& d = *designer_;
    // Tags 2 and 6 both open the grid size dialog, and alignment runs only with a selection. An
    // unknown tag returns without refreshing; every other case re-reads the grid, because moving,
    // reordering or pasting can change the values shown.
    switch (tag) {
    case 1: d.setSnapToGrid(!d.snapToGrid()); break;
    case 2:
    case 6:
        if (OnGridSize)
            OnGridSize(d);
        break;
    case 3: d.bringToFront(); break;
    case 4: d.sendToBack(); break;
    case 5:
        if (OnAlignment && !d.selection().isEmpty())
            OnAlignment(d);
        break;
    case 7:
        if (OnTabOrder)
            OnTabOrder(d);
        break;
    case 8: d.copy(); break;
    case 9: d.cut(); break;
    case 10: d.paste(); break;
    case 11: d.deleteSelection(); break;
    default: return;
    }
    Inspector->refreshValues();
}

void TObjectinspector::FormClose()
{
    // The DesignModeEvent is posted, so the design mode target handles it later from the event
    // loop. The designer is then switched off and lets go of its designed control, the grid is
    // emptied, and the inspector leaves any modal parent before it hides.
    if (QWidget* main = designModeTarget())
        QCoreApplication::postEvent(main, new forms::DesignModeEvent(1, nullptr));
    if (designer_) {
        designer_->setActive(false);
        designer_->setDesignedControl(nullptr);
    }
    Inspect({});
    detachFromModal();
    hide();
}

void TObjectinspector::closeEvent(QCloseEvent* e)
{
    // Closing the window ends designing the same way the close button does.
    e->ignore(); // the window is kept and only hidden
    FormClose();
}

} // namespace vamo::designer
