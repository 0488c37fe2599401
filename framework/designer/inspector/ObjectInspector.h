#pragma once
// TObjectinspector: the tool window beside a form in design. It lists the designed form's components, edits the
// properties of the designer's selection, offers the palette of new objects to drag onto the form and the list
// of the form's data objects, and carries the designer's context menu. The main window creates one, gives it its
// designer and the form to design; closing it ends designing.
#include "framework/designer/Designer.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QListWidget;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vamo::forms {
struct ClassInfo;
}

namespace vamo::designer {

class PropertyGrid;
class PaletteTree;

class TObjectinspector : public QWidget {
    Q_OBJECT
public:
    explicit TObjectinspector(QWidget* parent = nullptr);
    ~TObjectinspector() override;

    // The designer served: its events go to the inspector and DesignerPopup becomes its context menu.
    void SetDesigner(Designer* designer);
    Designer* designer() const { return designer_; }
    // The form being designed (nullptr: none). While a modal window runs, the inspector becomes its child window
    // so that it keeps taking input. A new form places the inspector beside that form's window, on the screen.
    void SetDesignForm(QWidget* form);
    QWidget* DesignForm() const { return form_; }

    // Lists the form and its components in ComboBox1 and the data sets and sources in LV_DB.
    void FillComponents();
    void ComboBox1Change();
    void LV_DBChange();
    // Shows the properties of the components (their common ones when several).
    void Inspect(const QList<QObject*>& components);
    QList<QObject*> inspected() const { return inspected_; }

    // The designed form's components of a class (by ancestry) and one of them by name.
    QStringList InspectorGetComponentNames(const QString& className) const;
    QObject* InspectorGetComponent(const QString& name) const;

    // Creates a component of the class dropped on target at (x, y) in target's coordinates; nullptr with a
    // message when there is no container or the class is not registered.
    QObject* CreateComponentAt(const QString& className, QWidget* target, int x, int y);
    const forms::ClassInfo* FindDesignClass(const QString& className) const;

    // Ends designing: tells the main window, deactivates the designer, clears its designed control, hides.
    void FormClose();
    void DesignerPopupPopup();
    void PopUpClick(int tag);
    // The designer's events.
    void ChangeSelection();
    QString ControlHint(QWidget* control) const;
    QString GetUniqueName(const QString& baseName) const;

    // The dialogs behind the context menu and the unique names; the main window connects them. Without
    // OnAlignment, OnGridSize or OnTabOrder the entry does nothing.
    std::function<void(Designer&)> OnAlignment; // Tag 5
    std::function<void(Designer&)> OnGridSize;  // Tags 2 and 6
    std::function<void(Designer&)> OnTabOrder;  // Tag 7
    // A free name for a new component of the designed form from a base name (normally the class name).
    std::function<QString(const QString& baseName)> uniqueName;
    // Opens the collection editor on a collection property of a component (by default TGridproperty, modally).
    std::function<void(QObject* component, const QString& propertyName)> EditCollection;

    QComboBox* ComboBox1 = nullptr;
    PropertyGrid* Inspector = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* TV_Neu = nullptr;
    QListWidget* LV_DB = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* DesignerPopup = nullptr;

    // The class a palette drag started from (empty for a category or no drag).
    QString draggedClass() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildPalette();
    void buildPopup();
    void showComponents(const QList<QObject*>& components);
    bool renameComponent(QObject* component, const QString& name);
    void componentEdited();
    void placeForModal();
    void detachFromModal();
    void placeBeside(QWidget* form);

    QPointer<Designer> designer_;
    QPointer<QWidget> form_;
    QList<QObject*> inspected_;
    QList<QMetaObject::Connection> watches_; // the inspected components' destruction
    bool filling_ = false;
};

} // namespace vamo::designer
