#pragma once
// TsForm: the base of the application's forms. It builds itself from a text mask or its built-in design (a
// component-stream text compiled in as a Qt resource), binds its components and handlers by name, zooms by the
// setting "Zoom", carries the opener's parameters and its return value, answers its rights level to its edits,
// runs its own initialisation once after the first show, and handles Esc.
#include "framework/data/WriteGate.h"
#include "framework/forms/FormBuilder.h"

#include <QEvent>
#include <QWidget>

class QMenu;

namespace vamo::forms {

class TsForm;

// The window messages of the base form, as posted events keeping their numbers.
constexpr int WM_USER = 0x400;
constexpr QEvent::Type WM_GETRECHT = QEvent::Type(QEvent::User + WM_USER + 5);
constexpr QEvent::Type WM_FORMINIT = QEvent::Type(QEvent::User + WM_USER + 102);

// What the shell and the language files plug into every base form; empty hooks are skipped.
struct FormHooks {
    std::function<void(TsForm*)> FormShowHook;    // first show: restore the window's bounds
    std::function<void(TsForm*)> FormDestroyHook; // start of destruction: save the bounds
    std::function<void(TsForm*)> MaskChangedHook; // a mask was saved or the standard mask chosen
    // After the design was read: apply the form language file for the mask (empty for the built-in design).
    std::function<void(TsForm*, const QString& maskFile)> LoadLanguage;
    // Before a mask is written: write the language file of the mask and put the untranslated texts back.
    std::function<void(TsForm*, const QString& maskFile)> SaveMaskLanguage;
};

// A form is the write gate of the data it owns: its rights level (GetRecht) decides what its tables, memory tables
// and statements may store.
class TsForm : public QWidget, public vamo::data::WriteGate {
    Q_OBJECT
    // The navigation bar of a lookup list sets it by name.
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit TsForm(QWidget* owner = nullptr);
    ~TsForm() override;

    // Creates a form of class F and reads its design (see CreateMask).
    template <class F>
    static F* create(QWidget* owner, const QString& maskName = {})
    {
        auto* form = new F(owner);
        try {
            form->CreateMask(maskName);
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    }

    // Reads the mask (when one is named and it reads) or else the built-in design, binds the components and
    // handlers, applies the language and zooms to the setting "Zoom". Throws EVamo when the built-in design
    // does not fit the form class (a component or handler it names is missing).
    void CreateMask(const QString& maskName);
    // True when the form was built from the mask.
    bool LoadMask(const QString& maskName);
    // Writes the form as a mask (the unzoomed design) and makes it the form's mask; throws EVamo on failure.
    bool SaveMask(const QString& fileName);
    // The mask file of a mask name: "<name>.txt" unless it has an extension; a name with a folder as it is,
    // else the client's Masken folder, then the program's.
    static QString ResolveMaskFile(const QString& maskName);

    // Writes the form's language file: texts that differ from the untranslated texts are recorded as their
    // translations. An existing file is merged with `merge`, else with `ask` after asking, else replaced.
    bool SaveLanguage(const QString& fileName, bool ask, bool merge);
    // Puts the untranslated texts back into the form.
    void restoreUntranslatedTexts();

    // The system menu (the window's context menu): print, design, save mask, save language, standard mask.
    void BuildSystemMenu();
    QMenu* systemMenu() const { return systemMenu_; }
    // True once the initialisation the form runs after its first show (FormInit) has returned.
    bool Initialised() const { return initialised_; }
    // Runs a command of the system menu (1 print, 2 design, 3 save mask, 4 save language, 5 standard mask).
    void SystemCommand(int command);
    // The form's image to the clipboard, then the print dialog.
    void PrintScreen();
    // Forgets the mask: the next opening uses the built-in design.
    void UseStandardMask();

    // Called once after the first show; forms read StartValue and load their data here.
    virtual void FormInit();
    // Called at the end of CreateMask, once the design is read, bound, translated and zoomed (the form's
    // OnCreate); the base version does nothing.
    virtual void FormCreate() {}
    // The rights level its edits get: 0 (all rights) to 4 (no access).
    virtual int GetRecht() const { return Recht; }
    // What the form's level allows, raised to the level of every form it belongs to (formRecht).
    bool allowsWrite(vamo::data::WriteKind kind) const override;
    void DoDataSetEvent(QObject* dataSet);
    // Runs the form modally in its own event loop and gives ReturnValue. ModalResult starts at 0 (mrNone) and is
    // mrCancel (2) after a close that set none.
    QString ShowModal();
    // How a modal form was closed (the message dialog's codes: 1 mrOk, 2 mrCancel, ...). Setting a non-zero value
    // while the form is shown modally closes it; a refused close puts it back to 0. A TButton with a stored
    // ModalResult sets the form's when clicked.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    static FormHooks& hooks();

    // Published: Version (from the mask), Zoom (the percentage the current layout corresponds to).
    QString Version;
    int Zoom = 100;

    QString StartValue;  // name=value lines from the opener
    QString Default;
    QString Filter;
    QString ReturnValue;
    QString Zusatz;
    bool modal = false;
    quint8 Recht = 0;
    QStringList untranslatedTexts;
    std::function<void(TsForm*, QObject* dataSet)> OnDataSetEvent;
    std::function<void(TsForm*, const QString& fileName)> OnBeforeSaveMask;
    std::function<void(TsForm*, const QString& fileName)> OnAfterSaveMask;

    QString formKey() const { return formKey_; }
    QString maskFile() const { return maskFile_; }
    const HandlerTable& handlers() const { return handlers_; }

signals:
    void closed();

protected:
    // The built-in design text (windows-1252); by default the resource ":/designs/<form key>.txt".
    virtual QByteArray builtInDesign() const;
    // Derived forms register their handlers and bind their component fields here; missing names are errors.
    virtual void registerHandlers(HandlerTable& handlers) {}
    virtual void bindFields(ComponentBinder& binder) {}

    bool event(QEvent* e) override;
    // Writes what the open cell editors of the form's views hold into their records; false when one was refused.
    bool commitOpenCellEditors();
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void readDesign(const QByteArray& text, const ReaderQuestion& question);
    void clearComponents();
    void bindAll(bool fromMask);

    void connectModalButtons();

    int modalResult_ = 0;
    bool modalRunning_ = false;
    bool firstShow_ = true;
    bool firstWindowShow_ = true;
    QString formKey_;
    QString maskFile_;
    HandlerTable handlers_;
    QMenu* systemMenu_ = nullptr;
    bool initialised_ = false;
};

// The form key of a form class: its class information "FormKey" when it declares one (a class whose C++ name
// differs from the name its designs, masks and language files go by), else its class name without namespaces.
QString formKeyOf(const QMetaObject* meta);

// The rights level of the base form a control sits on, raised to the level of every form that one belongs to (0 when
// it sits on none).
int formRecht(const QWidget* control);

// Passes an Esc the control did not take to the form it sits on (the nearest form among its parents, also where that
// form is a window inside the main window); nothing when it sits on none.
void passEscapeToForm(const QWidget* control);

// The shell-command flavoured scaling of a window: ScaleControls announcing "BeforeScaleForm" and
// "AfterScaleForm" through TBasisDefs::ExecuteCommand.
void ScaleControls(QWidget* window, int newZoom, int oldZoom);

// Registers the class TsForm (Version, Zoom; Visible and FormStyle written only for MDI parent forms).
void registerBaseFormClass(ComponentRegistry& registry);

} // namespace vamo::forms
