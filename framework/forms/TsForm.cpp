/*
 * Implements the base form. It creates components from a mask file or a built-in design, binds
 * them, applies language and zoom, saves the mask, runs the form modally and handles closing and
 * Escape. CreateMask is the entry point: it loads the mask through ResolveMaskFile and LoadMask,
 * or falls back to the design resource. It then binds, applies the language, scales to the zoom
 * setting, wires modal buttons and calls FormCreate. The first show centres an unplaced window and
 * posts WM_FORMINIT, whose handling builds the system menu and runs FormInit. ShowModal runs a
 * local event loop that ends on the closed signal.
 */
#include "framework/forms/TsForm.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/KeyState.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/forms/Component.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/VclLayout.h"
#include "framework/forms/designs/BuiltInDesigns.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaClassInfo>
#include <QSaveFile>
#include <QScreen>
#include <algorithm>

namespace vamo::forms {
namespace {

// The reader question of masks: "Abbrechen?" Yes stops reading, No skips the item.
bool askReader(const ReaderIssue& issue)
{
    // Returns true when the answer is not Yes, so reading goes on; Yes gives false and stops.
    return sMessageDlg(QStringLiteral("!JN"), QStringLiteral("READER"), QStringLiteral("%s.\n\nAbbrechen?"),
                       QStringLiteral("sform_99"), {issue.message})
        != mrYes;
}

QString versionLine(const QByteArray& bytes)
{
    const QString text = codec::fromWin1252(bytes);
    // Takes the first line whose key before "=" is "Version" in any case. "  Version = '2.1'\r"
    // yields "2.1", since all quotes are removed and trimmed() drops the CR.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).trimmed().compare(QLatin1String("Version"), Qt::CaseInsensitive) != 0)
            continue;
        return line.mid(eq + 1).toString().remove(QLatin1Char('\'')).trimmed();
    }
    // With no such line the version is empty.
    return {};
}

// Loaded: the form language file of the mask (the shell may plug in its own).
void applyLanguage(TsForm* form, const QString& maskFile)
{
    if (TsForm::hooks().LoadLanguage)
        TsForm::hooks().LoadLanguage(form, maskFile);
    else
        LoadFormLanguage(form, maskFile);
}

} // namespace

QString formKeyOf(const QMetaObject* meta)
{
    // A FormKey class info wins; otherwise the key is the class name after the last "::", so
    // "vamo::app::TKunde" gives "TKunde".
    const int info = meta->indexOfClassInfo("FormKey");
    if (info >= 0)
        return QString::fromLatin1(meta->classInfo(info).value());
    return QString::fromLatin1(meta->className()).section(QLatin1String("::"), -1);
}

TsForm::TsForm(QWidget* owner) : QWidget(owner)
{
    // Inside the constructor metaObject() reports TsForm, not the derived class, so CreateMask
    // computes the key again.
    formKey_ = formKeyOf(metaObject());
}

TsForm::~TsForm()
{
    if (hooks().FormDestroyHook)
        hooks().FormDestroyHook(this);
}

FormHooks& TsForm::hooks()
{
    static FormHooks instance;
    return instance;
}

QByteArray TsForm::builtInDesign() const
{
    initDesignResources();
    // Looked up by form key among the resources; a missing resource gives an empty design.
    QFile file(QStringLiteral(":/designs/%1.txt").arg(formKey_));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TsForm::CreateMask(const QString& maskName)
{
    // Both flags are reset, so the next show centres the window and posts WM_FORMINIT again.
    firstShow_ = firstWindowShow_ = true;
    maskFile_ = maskName;
    // Starts at 100; a design's Zoom property may set another value while it is read.
    Zoom = 100;
    // Here metaObject() is the derived class's, which gives its real key.
    formKey_ = formKeyOf(metaObject());
    untranslatedTexts.clear();
    registerHandlers(handlers_);

    // False when no name is given, the file is missing, or the user chose the standard mask after
    // an error. Any other load error throws out of CreateMask.
    bool fromMask = !maskName.isEmpty() && LoadMask(maskName);
    if (!fromMask) {
        // A failed LoadMask may have left a file name here, so it is cleared before the built-in
        // design is read.
        maskFile_.clear();
        readDesign(builtInDesign(), {});
        bindAll(false);
    }
    applyLanguage(this, maskFile_);

    // Forms never scale themselves by screen resolution here, so the zoom setting always applies.
    const int zoom = BasisDefs().GetInt(QStringLiteral("Zoom"));
    // A zoom setting of 0 triggers no rescale. With the design at 100 and the setting at 125, this
    // calls ScaleControls(this, 125, 100).
    if (zoom != 0 && zoom != Zoom)
        ScaleControls(this, zoom, Zoom);
    Zoom = zoom;
    // Only buttons that exist at this point get connected.
    connectModalButtons();
    FormCreate();
}

void TsForm::connectModalButtons()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // Buttons without a stored ModalResult read 0 and are skipped.
        const int result = int(storedInt(button, QStringLiteral("ModalResult")));
        if (result != 0)
            connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
    }
}

void TsForm::SetModalResult(int result)
{
    modalResult_ = result;
    // If the close is refused, for example by an open cell editor, the result is reset to 0 so it
    // does not linger.
    if (result != 0 && modalRunning_ && isVisible() && !close())
        modalResult_ = 0;
}

QString TsForm::ResolveMaskFile(const QString& maskName)
{
    QString name = paths::fromStored(maskName);
    // "Kunde" becomes "Kunde.txt" and is searched for as "Masken/Kunde.txt".
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // A name with a folder is used as given, without searching.
    if (name.contains(QLatin1Char('/')))
        return name;
    const QString relative = QStringLiteral("Masken/") + name;
    const QString client = BasisDefs().GetValue(QStringLiteral("MandPfad"));
    QStringList folders;
    if (!client.isEmpty())
        folders << paths::fromStored(client);
    folders << paths::dataRoot() << paths::shippedDir();
    // Searches the client folder, the data root and the shipped folder in this order; the first
    // that has the file wins.
    if (auto found = paths::lookup(folders, relative))
        return *found;
    // If the file is found nowhere, the data-root path is returned, which LoadMask then reports as
    // missing.
    return paths::join(paths::dataRoot(), relative);
}

bool TsForm::LoadMask(const QString& maskName)
{
    const QString file = ResolveMaskFile(maskName);
    QFile f(file);
    // A missing or unreadable file shows a message and returns false, and CreateMask then uses the
    // built-in design.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        sMessageDlg(QStringLiteral("!"), ProgTitle(), QStringLiteral("Maskendatei \"%s\" wurde nicht gefunden."),
                    QStringLiteral("sform_365"), {file});
        return false;
    }
    maskFile_ = file;
    const QByteArray bytes = f.readAll();
    // The form is hidden while its components are created.
    setVisible(false);
    try {
        Version = versionLine(bytes);
        readDesign(bytes, askReader);
        bindAll(true);
        return true;
    } catch (const EVamo& e) {
        // What was read so far goes, so that nothing of the faulty mask mixes with another design.
        clearComponents();
        Version.clear();
        maskFile_.clear();
        const int answer = vamo::controls::showActionError(
            e, QStringLiteral("?JN"), ProgTitle(),
            QStringLiteral("Maskendatei \"%s\" kann nicht geladen werden!\nFehlerText : %s\nStandardmaske starten?"),
            QStringLiteral("sform_440"), {file, e.text()});
        // Yes returns false, which makes CreateMask use the built-in design; any other answer
        // throws a new EVamo naming the file.
        if (answer == mrYes)
            return false;
        throw EVamo(QStringLiteral("Maskendatei \"%1\" kann nicht geladen werden!\n%2").arg(file, e.text()));
    }
}

void TsForm::readDesign(const QByteArray& text, const ReaderQuestion& question)
{
    ComponentRegistry& registry = componentClasses();
    const ClassInfo* rootClass = registry.find(formKey_);
    // An unregistered form key, or a class not derived from TsForm, is built as a plain TsForm.
    if (!rootClass || !rootClass->inherits(QStringLiteral("TsForm")))
        rootClass = registry.find(QStringLiteral("TsForm"));
    if (text.isEmpty()) {
        // An empty design only attaches the root class's component state; no components are made.
        attachComponentState(this, *rootClass);
        return;
    }
    ComponentBuilder builder(registry, question);
    builder.build(readStreamBytes(text), this, *rootClass);
}

void TsForm::clearComponents()
{
    // Collected as QPointers first because deleting one component also deletes its children. A
    // pointer to such a child then reads null, and deleting it does nothing.
    QList<QPointer<QObject>> top;
    for (QObject* o : ownedComponents(this))
        if (componentState(o)->streamParent == this)
            top << o;
    for (const QPointer<QObject>& o : std::as_const(top))
        delete o.data();
    if (ComponentState* s = componentState(this)) {
        s->store.clear();
        s->unknownProperties.clear();
        s->unknownChildren.clear();
        s->references.clear();
    }
}

void TsForm::bindAll(bool fromMask)
{
    const BindResult result = bindComponents(this, handlers_);
    ComponentBinder binder(this);
    bindFields(binder);
    QStringList faults;
    if (!result.ok())
        faults << result.text();
    if (!binder.missing().isEmpty())
        faults << QStringLiteral("Komponenten nicht gefunden: %1").arg(binder.missing().join(QLatin1String(", ")));
    if (faults.isEmpty())
        return;
    // Missing components always throw. For a mask whose only faults are unknown handlers or
    // components, the reader question may accept them. Built-in designs throw on any fault.
    if (fromMask && binder.missing().isEmpty()) {
        // A mask may name handlers and components this program no longer has: the reader question decides.
        ReaderIssue issue{ReaderIssue::UnknownProperty, faults.join(QLatin1Char('\n')), objectName(), {}, 0};
        if (askReader(issue))
            return;
    }
    throw EVamo(QStringLiteral("%1: %2").arg(formKey_, faults.join(QLatin1Char('\n'))));
}

bool TsForm::SaveMask(const QString& fileName)
{
    if (OnBeforeSaveMask)
        OnBeforeSaveMask(this, fileName);
    // Embedded forms are no part of a mask.
    QList<QPointer<TsForm>> embedded;
    // Nested embedded forms go with their outer form; the QPointers turn the later deletes into
    // no-ops.
    for (TsForm* f : findChildren<TsForm*>())
        embedded << f;
    for (const QPointer<TsForm>& f : std::as_const(embedded))
        delete f.data();
    // Any value but "0", including an empty one, also saves the language file.
    if (BasisDefs().GetValue(QStringLiteral("CanLoadSprache")) != QLatin1String("0")) {
        if (hooks().SaveMaskLanguage) {
            hooks().SaveMaskLanguage(this, fileName);
        } else {
            // The mask holds the German texts; its language file the translations shown now.
            SaveLanguage(maskLanguageFile(fileName), false, false);
            // Runs after SaveLanguage, so the shown translations are saved first and the mask then
            // gets the German texts.
            restoreUntranslatedTexts();
        }
    }

    ComponentState* state = componentState(this);
    if (!state)
        throw EVamo(QStringLiteral("%1 hat kein Design").arg(formKey_));
    const std::optional<StreamValue> position = state->value(QStringLiteral("Position"));
    // The mask is always saved with a screen-centred position. The form's own value is put back on
    // both paths below, or removed when it had none.
    state->put(QStringLiteral("Position"), StreamValue::ident(QStringLiteral("poScreenCenter")));
    QByteArray bytes;
    try {
        bytes = writeStreamBytes(dumpComponents(this));
    } catch (...) {
        position ? state->put(QStringLiteral("Position"), *position) : void(state->store.remove(QStringLiteral("POSITION")));
        throw;
    }
    position ? state->put(QStringLiteral("Position"), *position) : void(state->store.remove(QStringLiteral("POSITION")));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("Maskendatei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));

    // Reached only after a successful write; the saved file becomes the form's mask.
    maskFile_ = fileName;
    // Reapplies the translations that the German texts replaced before saving.
    applyLanguage(this, maskFile_);
    if (systemMenu_)
        BuildSystemMenu(); // names the new mask and offers the standard mask
    if (OnAfterSaveMask)
        OnAfterSaveMask(this, fileName);
    if (hooks().MaskChangedHook)
        hooks().MaskChangedHook(this);
    return true;
}

void TsForm::FormInit()
{
    // By default this only lets pending events run.
    QCoreApplication::processEvents();
}

void TsForm::DoDataSetEvent(QObject* dataSet)
{
    if (OnDataSetEvent)
        OnDataSetEvent(this, dataSet);
}

QString TsForm::ShowModal()
{
    modal = true;
    // Reset so a result from an earlier run cannot end this one.
    modalResult_ = 0;
    // A modal form is a dialog window, also when its owner is a control of another form or when it has none. Only a
    // dialog is announced to the window manager as belonging to the window it was opened from (a plain window is a
    // main window of its own): it is framed as a dialog and kept in front of that window, which otherwise may cover
    // the form that blocks it and leave the program unreachable. A form whose window was made already keeps its kind,
    // as changing it makes a new window.
    if (!isWindow() || (!windowHandle() && windowType() != Qt::Dialog))
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop ends only through closed, which closeEvent emits for accepted closes.
    connect(this, &TsForm::closed, &loop, &QEventLoop::quit);
    show();
    // A form that is not visible after show() skips the loop, which would otherwise wait forever.
    if (isVisible()) {
        // SetModalResult closes the form only while this flag is set.
        modalRunning_ = true;
        loop.exec();
        modalRunning_ = false;
    }
    if (modalResult_ == 0)
        modalResult_ = 2;
    // Returns ReturnValue, not the modal result, which stays in modalResult_.
    return ReturnValue;
}

bool TsForm::event(QEvent* e)
{
    // What a cell's open editor holds is part of the change the close asks about, whichever way the form is closed:
    // it goes into its record first. A value the record refuses keeps the editor, and the form, open.
    if (e->type() == QEvent::Close && !commitOpenCellEditors()) {
        // The event is ignored and reported as handled, so closeEvent never runs, closed is not
        // emitted and a modal loop keeps running.
        e->ignore();
        return true;
    }
    if (e->type() == WM_FORMINIT) {
        BuildSystemMenu();
        // FormInit runs processEvents, during which the form may be deleted; initialised_ is set
        // only if the form still exists.
        QPointer<TsForm> self(this);
        FormInit();
        if (self)
            initialised_ = true;
        return true;
    }
    return QWidget::event(e);
}

bool TsForm::commitOpenCellEditors()
{
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // Skips views in other windows and views without an invokable commitOpenEditor().
        if (view->window() != window() || view->metaObject()->indexOfMethod("commitOpenEditor()") < 0)
            continue;
        // Stays true if the call cannot be made, so only an explicit refusal blocks the close.
        bool written = true;
        if (QMetaObject::invokeMethod(view, "commitOpenEditor", Qt::DirectConnection, Q_RETURN_ARG(bool, written))
            && !written)
            return false;
    }
    return true;
}

namespace {

// A window nobody placed is still at the origin, where a design without a position leaves it (over the main
// window's menu): it opens centred on its owner's window, or on the screen without one, and inside the screen.
void centreUnplacedWindow(QWidget* form)
{
    // Only a window still at (0,0) is moved.
    if (!form->isWindow() || form->geometry().topLeft() != QPoint(0, 0))
        return;
    QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    // Prefers the owner window's screen, then the form's own screen, then the primary screen.
    QScreen* screen = owner && owner->screen() ? owner->screen() : form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : available;
    if (over.isEmpty())
        return;
    QRect placed(QPoint(), form->size());
    // A 400x300 form over an owner frame at (100,100) of size 800x600 is centred at (500,400),
    // with its top-left at (300,250).
    placed.moveCenter(over.center());
    if (!available.isEmpty()) {
        // Clamps so the right and bottom edges stay inside the available area; a form larger than
        // that area keeps its left or top edge at the area's edge.
        placed.moveLeft(std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height())));
    }
    form->move(placed.topLeft());
}

} // namespace

void TsForm::showEvent(QShowEvent* e)
{
    if (firstWindowShow_) {
        firstWindowShow_ = false;
        // Moved before QWidget::showEvent, so the window appears at its final position.
        centreUnplacedWindow(this);
        if (hooks().FormShowHook)
            hooks().FormShowHook(this);
    }
    QWidget::showEvent(e);
    if (firstShow_) {
        firstShow_ = false;
        // Posted, so FormInit runs only after the show has been processed.
        QCoreApplication::postEvent(this, new QEvent(WM_FORMINIT));
    }
}

void TsForm::keyPressEvent(QKeyEvent* e)
{
    // The base handler runs first; the form then always takes Escape.
    QWidget::keyPressEvent(e);
    if (e->key() != Qt::Key_Escape)
        return;
    e->accept();
    QWidget* first = firstTabStop(this);
    if (!first) {
        // A form with no tab stop closes on the first Escape.
        close();
        return;
    }
    if (first->hasFocus())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    else
        first->setFocus(Qt::TabFocusReason);
}

void TsForm::closeEvent(QCloseEvent* e)
{
    if (storedIdent(this, QStringLiteral("FormStyle")) == QLatin1String("fsMDIChild"))
        setAttribute(Qt::WA_DeleteOnClose);
    QWidget::closeEvent(e);
    // Emitted only for accepted closes; ShowModal's loop ends on it.
    if (e->isAccepted())
        emit closed();
}

int formRecht(const QWidget* control)
{
    // A form that belongs to another (an editor or list it opened with itself as owner) is never allowed more than
    // its owner.
    int recht = 0;
    // Walks from the control itself through every parent and keeps the highest GetRecht of the
    // TsForms found, or 0 if there are none. Levels 1 inside 3 give 3.
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (auto* form = qobject_cast<const TsForm*>(w))
            recht = std::max(recht, form->GetRecht());
    return recht;
}

void passEscapeToForm(const QWidget* control)
{
    // Starts at the parent, so a form passed in forwards to its enclosing form and not to itself;
    // with no enclosing form, nothing is posted.
    for (const QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* form = qobject_cast<const TsForm*>(w)) {
            QCoreApplication::postEvent(const_cast<TsForm*>(form), sForwardedKeyPress(Qt::Key_Escape));
            return;
        }
}

bool TsForm::allowsWrite(vamo::data::WriteKind kind) const
{
    return vamo::data::levelAllowsWrite(formRecht(this), kind);
}

void ScaleControls(QWidget* window, int newZoom, int oldZoom)
{
    scaleControls(window, newZoom, oldZoom, [](const QString& command, QWidget* w, int now, int before) {
        // Commands from the scaling run through BasisDefs with the new and old zoom as decimal
        // strings.
        BasisDefs().ExecuteCommand(w, nullptr, nullptr, 0, command, 1, QString::number(now), QString::number(before));
    });
}

void registerBaseFormClass(ComponentRegistry& registry)
{
    // Visible and FormStyle are stored only for forms whose FormStyle is fsMDIForm.
    const auto mdiParent = [](const QObject* o) {
        return storedIdent(o, QStringLiteral("FormStyle")) == QLatin1String("fsMDIForm");
    };
    ClassInfo info;
    info.name = QStringLiteral("TsForm");
    info.baseName = QStringLiteral("TForm");
    info.visual = true;
    PropertyInfo version = stringProperty(QStringLiteral("Version"));
    version.getter([](const QObject* o) {
               auto* f = qobject_cast<const TsForm*>(o);
               // An object that is not a TsForm reads its stored Version, or an empty string if it
               // has none.
               return StreamValue(f ? f->Version : storedOrDefault(o, QStringLiteral("Version")).value_or(StreamValue(QString())).toString());
           })
        .setter([](QObject* o, const StreamValue& v) {
            if (auto* f = qobject_cast<TsForm*>(o))
                f->Version = v.toString();
        });
    PropertyInfo visible = boolProperty(QStringLiteral("Visible"), false);
    visible.storedIf(mdiParent);
    PropertyInfo style = enumProperty(QStringLiteral("FormStyle"), {QStringLiteral("fsNormal"), QStringLiteral("fsMDIChild"),
                                                                     QStringLiteral("fsMDIForm"), QStringLiteral("fsStayOnTop")},
                                      QStringLiteral("fsNormal"));
    style.storedIf(mdiParent);
    PropertyInfo zoom = intProperty(QStringLiteral("Zoom"), 100);
    zoom.getter([](const QObject* o) {
            auto* f = qobject_cast<const TsForm*>(o);
            // An object that is not a TsForm reports 100.
            return StreamValue(qint64(f ? f->Zoom : 100));
        })
        .setter([](QObject* o, const StreamValue& v) {
            if (auto* f = qobject_cast<TsForm*>(o))
                f->Zoom = int(std::clamp<qint64>(v.toInt(), 0, 1000));
        });
    info.properties = {version, visible, style, zoom};
    registry.add(std::move(info));
}

} // namespace vamo::forms
