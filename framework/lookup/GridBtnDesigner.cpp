#include "framework/lookup/GridBtnDesigner.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/data/MemTable.h"
#include "framework/designer/inspector/DesignClasses.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/SystemMenu.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/DoubleClickHook.h"
#include "framework/lookup/GridBtnFiles.h"
#include "framework/lookup/GridButton.h"
#include "framework/table/TsTable.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTemporaryDir>
#include <QWindow>
#include <QtDebug>

namespace vamo::lookup {

namespace {

QString folderOf(const QString& stored) { return stored.isEmpty() ? QString() : paths::withSlash(paths::fromStored(stored)); }

// The file's write protection as its permission bits say (a user who may write anyway, such as root, still sees
// the protection).
bool readOnlyFile(const QString& file) { return !(QFile::permissions(file) & QFile::WriteOwner); }

void setReadOnly(const QString& file, bool readOnly)
{
    QFile::Permissions p = QFile::permissions(file);
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup;
    QFile::setPermissions(file, readOnly ? (p & ~write) : (p | QFile::WriteOwner | QFile::WriteUser));
}

// The temporary file a designed list is written to before its text goes into the row.
QString designTempFile(const QString& file)
{
    const QFileInfo info(file);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".tmp"));
}

// <data root>Sprachen/<name>.<Sprache><suffix>: the list's language file (suffix .GBTN) or the one written with a
// design (.tmp); empty without a language.
QString designLanguageFile(const QString& file, const QString& suffix)
{
    const QString language = BasisDefs().GetValue(QStringLiteral("Sprache"));
    if (language.isEmpty())
        return {};
    return forms::languageFolder() + QFileInfo(file).completeBaseName() + QLatin1Char('.') + language + suffix;
}

// Keeps the mask hook off while a list file is written: a list is no mask of the operator group's forms.
class DetachedMaskHook {
public:
    DetachedMaskHook() : saved_(forms::TsForm::hooks().MaskChangedHook) { forms::TsForm::hooks().MaskChangedHook = nullptr; }
    ~DetachedMaskHook() { forms::TsForm::hooks().MaskChangedHook = saved_; }
    DetachedMaskHook(const DetachedMaskHook&) = delete;
    DetachedMaskHook& operator=(const DetachedMaskHook&) = delete;

private:
    std::function<void(forms::TsForm*)> saved_;
};

// The end of a list's design while it shows modally. Its window's close button (or a close the window system sends:
// Alt+F4, a task list) and Esc end the design and close the list, also while the run-time designer holds it (the
// designer takes a close of the form it designs as the end of designing only); a list hidden in any other way ends
// the modal loop, which would otherwise wait for a window nobody can reach.
class DesignEnd : public QObject {
public:
    explicit DesignEnd(TFGridButton& list) : list_(list)
    {
        // A window of its own with a title bar and its close button.
        list.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        list.winId();
        list.installEventFilter(this);
        if (QWindow* window = list.windowHandle())
            window->installEventFilter(this);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &list);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, [this] { end(); });
    }
    ~DesignEnd() override
    {
        list_.removeEventFilter(this);
        if (QWindow* window = list_.windowHandle())
            window->removeEventFilter(this);
    }
    DesignEnd(const DesignEnd&) = delete;
    DesignEnd& operator=(const DesignEnd&) = delete;

    // Ends designing (the main window switches the designer off) and closes the list.
    void end()
    {
        if (ending_)
            return;
        ending_ = true;
        if (QWidget* main = designer::designModeTarget()) {
            forms::DesignModeEvent off(1, nullptr);
            QCoreApplication::sendEvent(main, &off);
        }
        if (list_.isVisible())
            list_.close();
        if (list_.isVisible())
            list_.hide();
        emit list_.closed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A close of its window: once it is handled, a list still shown (the designer only ended designing) is
        // closed for good.
        if (watched == list_.windowHandle() && e->type() == QEvent::Close)
            QMetaObject::invokeMethod(
                this, [this] { if (list_.isVisible()) end(); }, Qt::QueuedConnection);
        if (watched == &list_ && e->type() == QEvent::Hide && !list_.isVisible())
            emit list_.closed();
        return false;
    }

private:
    TFGridButton& list_;
    bool ending_ = false;
};

// The designed list shows the rows its select reads, as it will in use; a select that cannot be read leaves it
// empty (it is designed all the same).
void readDesignedRows(TFGridButton& list)
{
    if (!list.TA_1)
        return;
    try {
        list.TA_1->CheckDatabase();
        list.TA_1->Open();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Gridbutton-Design ohne Zeilen:" << QString::fromLocal8Bit(e.what());
    }
}

} // namespace

// --- TFNewGrid

TFNewGrid::TFNewGrid(QWidget* owner) : TsForm(owner) { controls::ensureControlClasses(); }

void TFNewGrid::bindFields(forms::ComponentBinder& b)
{
    b.bind(ED_Name, QStringLiteral("ED_Name")).bind(RG_SavePath, QStringLiteral("RG_SavePath"));
}

int TFNewGrid::SavePath() const
{
    const QList<QRadioButton*> buttons = RG_SavePath->findChildren<QRadioButton*>();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void TFNewGrid::SetSavePath(int index)
{
    const QList<QRadioButton*> buttons = RG_SavePath->findChildren<QRadioButton*>();
    if (index >= 0 && index < buttons.size())
        buttons[index]->setChecked(true);
}

// --- TFGridBtnDesigner

TFGridBtnDesigner::TFGridBtnDesigner(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    grid::ensureGridClasses();
    AskName = [this](const QString& caption, const QString& preset) -> std::optional<NameAnswer> {
        std::unique_ptr<TFNewGrid> dialog(TsForm::create<TFNewGrid>(this));
        dialog->setWindowTitle(caption);
        dialog->ED_Name->setText(preset);
        dialog->ShowModal();
        if (dialog->ModalResult() != 1)
            return std::nullopt;
        return NameAnswer{dialog->ED_Name->text(), dialog->SavePath()};
    };
}

void TFGridBtnDesigner::registerHandlers(forms::HandlerTable& h)
{
    h.add(QStringLiteral("NB_1ButtonClick"), std::any(grid::TsNavBar::ButtonClickEvent([this](QObject* sender, bool& ok) {
              const QString word = sender ? sender->objectName().toUpper() : QString();
              if (word == QLatin1String("COPY"))
                  Copy();
              else if (word == QLatin1String("INSERT"))
                  Insert();
              else if (word == QLatin1String("DELETE"))
                  Delete();
              else if (word == QLatin1String("SAVE"))
                  Save();
              else
                  return;
              ok = false;
          })));
    h.add(QStringLiteral("GR_1TitleBtnClick"),
          std::any(grid::TsGrid::TitleBtnClickEvent([this](grid::TsGrid&, int viewColumn, grid::TColumnEh&) { SortBy(viewColumn); })));
    h.addNotify(QStringLiteral("BT_DesignerClick"), [this](QObject*) {
        // A double click on the title row designs nothing.
        const QHeaderView* titles = GR_1->horizontalHeader();
        if (titles->isVisible() && titles->rect().contains(titles->mapFromGlobal(QCursor::pos())))
            return;
        designReported();
    });
}

void TFGridBtnDesigner::bindFields(forms::ComponentBinder& b)
{
    b.bind(NB_1, QStringLiteral("NB_1"))
        .bind(CH_SpracheLaden, QStringLiteral("CH_SpracheLaden"))
        .bind(GR_1, QStringLiteral("GR_1"))
        .bind(TA_Files, QStringLiteral("TA_Files"))
        .bind(DS_Files, QStringLiteral("DS_Files"));
    // A double click into the rows designs the list (the grid's own double click does not see the rows).
    if (GR_1) {
        new DoubleClickHook(GR_1->viewport(), [this] { designReported(); });
        GR_1->OnTitleBtnClick = [this](grid::TsGrid&, int viewColumn, grid::TColumnEh&) { SortBy(viewColumn); };
    }
    if (!TA_Files)
        return; // the binder reports the missing table
    if (!TA_Files->Active())
        TA_Files->Open();
    // The write protection follows the check box at once.
    TA_Files->FieldByName(QStringLiteral("READONLY")).OnChange = [this](TField& f) {
        if (ready_ && !shippedRow())
            setReadOnly(TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString(), f.AsBoolean());
    };
    TA_Files->BeforePost = [this](TDataSet&) {
        if (!ready_)
            return;
        QString file = TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString();
        const QString memo = TA_Files->FieldByName(QStringLiteral("MEMO")).AsString();
        if (memo.isEmpty())
            return;
        // A shipped list is never written: its design goes into a list of that name in the data root, which
        // takes its place from now on.
        if (shippedRow()) {
            const QString own = paths::join(paths::join(dataFolder(), QStringLiteral("Grids")), QFileInfo(file).fileName());
            QDir().mkpath(QFileInfo(own).absolutePath());
            file = own;
        }
        if (readOnlyFile(file) && QFileInfo::exists(file)) {
            sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Die Datei \"%s\" ist schreibgeschützt."),
                        QStringLiteral("GBDesigner_186"), {file});
            throw EAbort();
        }
        if (!writeFileAtomically(file, codec::toWin1252(memo))) {
            // The design stays in the row, which stays in edit.
            sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Die Datei \"%s\" kann nicht geschrieben werden."),
                        QStringLiteral("GBDesigner_190"), {file});
            throw EAbort();
        }
        TA_Files->FieldByName(QStringLiteral("MEMO")).Clear();
        if (shippedRow()) {
            shipped_.removeAll(TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString());
            TA_Files->FieldByName(QStringLiteral("FILENAME")).SetAsString(file);
            TA_Files->FieldByName(QStringLiteral("READONLY")).SetAsBoolean(false);
        }
        // The language file written with the design goes with it.
        const QString language = designLanguageFile(file, QStringLiteral(".tmp"));
        if (!language.isEmpty() && QFile::exists(language)) {
            const QString target = designLanguageFile(file, QStringLiteral(".GBTN"));
            QFile::remove(target);
            if (!QFile::rename(language, target))
                sMessageDlg(QStringLiteral("!"), windowTitle(),
                            QStringLiteral("Die Datei \"%s\" kann nicht geschrieben werden."),
                            QStringLiteral("GBDesigner_190"), {target});
        }
    };
    TA_Files->AfterCancel = [this](TDataSet&) {
        if (!ready_)
            return;
        // Discarding a designed row: the write protection shown in the row holds again, the design is dropped.
        const QString file = TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString();
        if (file.isEmpty())
            return;
        if (QFile::exists(file) && !shippedRow())
            setReadOnly(file, TA_Files->FieldByName(QStringLiteral("READONLY")).AsBoolean());
        QFile::remove(designTempFile(file));
        if (const QString language = designLanguageFile(file, QStringLiteral(".tmp")); !language.isEmpty())
            QFile::remove(language);
    };
}

bool TFGridBtnDesigner::shippedRow() const
{
    return TA_Files && TA_Files->Active() && !TA_Files->IsEmpty()
        && shipped_.contains(TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString());
}

void TFGridBtnDesigner::SortBy(int viewColumn)
{
    const grid::TColumnEh* column = GR_1 ? GR_1->ShownColumn(viewColumn) : nullptr;
    if (!column || !TA_Files || !TA_Files->FindField(column->FieldName.trimmed()) || !AskSaveChanges(*TA_Files))
        return;
    TA_Files->SetIndexFieldNames(column->FieldName.trimmed() + QStringLiteral(":C"));
    GR_1->SetSortArrow(viewColumn);
}

QString TFGridBtnDesigner::clientFolder() const { return folderOf(BasisDefs().GetValue(QStringLiteral("MandPfad"))); }

QString TFGridBtnDesigner::dataFolder() const
{
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    return paths::withSlash(exe.isEmpty() ? paths::dataRoot() : paths::fromStored(exe));
}

void TFGridBtnDesigner::FormInit()
{
    TsForm::FormInit();
    Fill();
}

void TFGridBtnDesigner::addRow(const QString& file, const QString& shown, const QString& caption, bool readOnly)
{
    TA_Files->Append();
    TA_Files->FieldByName(QStringLiteral("FILENAME")).SetAsString(file);
    TA_Files->FieldByName(QStringLiteral("DATEI")).SetAsString(shown);
    TA_Files->FieldByName(QStringLiteral("CAPTION")).SetAsString(caption);
    TA_Files->FieldByName(QStringLiteral("READONLY")).SetAsBoolean(readOnly);
    TA_Files->Post();
}

void TFGridBtnDesigner::Fill()
{
    ready_ = false;
    if (!TA_Files->Active())
        TA_Files->Open();
    TA_Files->EmptyTable();
    shipped_.clear();
    const QString language = BasisDefs().GetValue(QStringLiteral("Sprache"));
    const QString sprachen = paths::join(dataFolder(), QStringLiteral("Sprachen"));
    // The client's lists, the data root's and, where the data root has none of that name, the shipped ones
    // (read only: they are copied to be changed).
    QStringList seen;
    const auto add = [&](const QString& folder, bool client, bool shipped) {
        if (folder.isEmpty())
            return;
        const QDir dir(paths::join(folder, QStringLiteral("Grids")));
        for (const QString& name : dir.entryList({QStringLiteral("*.GBTN"), QStringLiteral("*.gbtn")}, QDir::Files)) {
            const QString shown = gridListShownName(name, client);
            if (seen.contains(shown, Qt::CaseInsensitive))
                continue;
            seen << shown;
            const QString file = dir.filePath(name);
            const QString languageFile = language.isEmpty()
                ? QString()
                : paths::join(sprachen, QFileInfo(name).completeBaseName() + QLatin1Char('.') + language + QStringLiteral(".GBTN"));
            if (shipped)
                shipped_ << file;
            addRow(file, shown, gridListCaption(file, languageFile), shipped || readOnlyFile(file));
        }
    };
    add(clientFolder(), true, false);
    add(dataFolder(), false, false);
    add(paths::shippedDir(), false, true);
    TA_Files->SetIndexFieldNames(QStringLiteral("DATEI:C"));
    TA_Files->First();
    ready_ = true;
}

std::optional<QString> TFGridBtnDesigner::targetFor(const NameAnswer& answer) const
{
    const QString folder = answer.place == 1 ? clientFolder() : dataFolder();
    const auto target = gridListTarget(folder, answer.name);
    if (target)
        QDir().mkpath(QFileInfo(*target).absolutePath());
    return target;
}

void TFGridBtnDesigner::Copy()
{
    if (TA_Files->IsEmpty() || !AskSaveChanges(*TA_Files))
        return;
    const QString source = TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString();
    const QString caption = TA_Files->FieldByName(QStringLiteral("CAPTION")).AsString();
    const QString title = sTranslate(QStringLiteral("Gridbutton kopieren"), QStringLiteral("GBDesigner_118"));
    while (const auto answer = AskName(title, QFileInfo(source).completeBaseName())) {
        if (answer->name.trimmed().isEmpty())
            continue;
        const auto target = targetFor(*answer);
        if (!target || target->compare(source, Qt::CaseInsensitive) == 0)
            continue;
        if (QFileInfo::exists(*target)
            && sMessageDlg(QStringLiteral("?J_A"), title, QStringLiteral("Datei '%s' existiert bereits.\\n\\nÜberschreiben ?"),
                           QStringLiteral("GBDesigner_126"), {answer->name})
                != mrYes)
            continue;
        QFile::remove(*target);
        if (!QFile::copy(source, *target)) {
            sMessageDlg(QStringLiteral("!"), title, QStringLiteral("Datei '%s' kann nicht kopiert werden."),
                        QStringLiteral("GBDesigner_207"), {answer->name});
            continue;
        }
        // A copy of a shipped list is the operator's own: it can be written.
        setReadOnly(*target, false);
        addRow(*target, gridListShownName(*target, answer->place == 1), caption, false);
        TA_Files->Locate(QStringLiteral("FILENAME"), *target, loCaseInsensitive);
        return;
    }
}

void TFGridBtnDesigner::Insert()
{
    if (!AskSaveChanges(*TA_Files))
        return;
    const QString title = sTranslate(QStringLiteral("Neue Gridbutton"), QStringLiteral("GBDesigner_230"));
    while (const auto answer = AskName(title, QString())) {
        if (answer->name.trimmed().isEmpty())
            continue;
        const auto target = targetFor(*answer);
        if (!target) {
            sMessageDlg(QStringLiteral("!"), title, QStringLiteral("Datei '%s' kann nicht erstellt werden."),
                        QStringLiteral("GBDesigner_245"), {answer->name});
            continue;
        }
        if (QFileInfo::exists(*target)
            && sMessageDlg(QStringLiteral("?J_N"), title, QStringLiteral("Datei '%s' existiert bereits.\\n\\nÜberschreiben ?"),
                           QStringLiteral("GBDesigner_232"), {*target})
                != mrYes)
            continue;
        try {
            // A list file is no mask of the operator group's forms.
            const DetachedMaskHook detached;
            std::unique_ptr<TFGridButton> list(TsForm::create<TFGridButton>(nullptr));
            if (!list->SaveMask(*target))
                throw std::runtime_error("SaveMask");
        } catch (const std::exception&) {
            sMessageDlg(QStringLiteral("!"), title, QStringLiteral("Datei '%s' kann nicht erstellt werden."),
                        QStringLiteral("GBDesigner_245"), {answer->name});
            continue;
        }
        addRow(*target, gridListShownName(*target, answer->place == 1), QStringLiteral(" "), false);
        TA_Files->Locate(QStringLiteral("FILENAME"), *target, loCaseInsensitive);
        return;
    }
}

void TFGridBtnDesigner::Delete()
{
    if (TA_Files->IsEmpty())
        return;
    const QString file = TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString();
    const QString shown = TA_Files->FieldByName(QStringLiteral("DATEI")).AsString();
    if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Gridbutton-Datei \"%s\" löschen ?"),
                    QStringLiteral("GBDesigner_115"), {shown})
        != mrYes)
        return;
    if (shippedRow()) {
        // The shipped lists are no operator's to delete.
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Datei \"%s\" kann nicht gelöscht werden."),
                    QStringLiteral("GBDesigner_121"), {shown});
        return;
    }
    if (readOnlyFile(file)) {
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(),
                        QStringLiteral("Die Datei \"%s\" ist schreibgeschützt. Trotzdem löschen ?"),
                        QStringLiteral("GBDesigner_268"), {shown})
            != mrYes)
            return;
        setReadOnly(file, false);
    }
    if (QFile::remove(file))
        TA_Files->Delete();
    else
        sMessageDlg(QStringLiteral("!"), windowTitle(), QStringLiteral("Datei \"%s\" kann nicht gelöscht werden."),
                    QStringLiteral("GBDesigner_121"), {shown});
}

void TFGridBtnDesigner::Save()
{
    if (TA_Files->State() != dsEdit && TA_Files->State() != dsInsert)
        return;
    try {
        TA_Files->Post();
    } catch (const EAbort&) {
        // Refused with its message shown; the row stays in edit.
    }
}

void TFGridBtnDesigner::designReported()
{
    // Called from a mouse event: a failure is shown, never passed on into the event loop.
    try {
        DesignList();
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        controls::showActionError(e, QStringLiteral("!"), windowTitle());
    }
}

void TFGridBtnDesigner::DesignList()
{
    if (!TA_Files || !TA_Files->Active() || TA_Files->IsEmpty())
        return;
    const QString file = TA_Files->FieldByName(QStringLiteral("FILENAME")).AsString();
    if (file.isEmpty())
        return;
    // Without "Sprachdatei laden" the list is designed untranslated and saved without a language file.
    const bool withoutLanguage = CH_SpracheLaden && !CH_SpracheLaden->isChecked();
    if (withoutLanguage)
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    // No window size is restored or saved for the designed list.
    // Nor is it stored as a mask of the operator group's forms (the designer's saves and the one below).
    forms::FormHooks& hooks = TsForm::hooks();
    const auto showHook = hooks.FormShowHook;
    const auto destroyHook = hooks.FormDestroyHook;
    const auto maskHook = hooks.MaskChangedHook;
    hooks.FormShowHook = nullptr;
    hooks.FormDestroyHook = nullptr;
    hooks.MaskChangedHook = nullptr;
    std::unique_ptr<TFGridButton> list;
    const auto restore = qScopeGuard([&] {
        list.reset();
        hooks.FormShowHook = showHook;
        hooks.FormDestroyHook = destroyHook;
        hooks.MaskChangedHook = maskHook;
        if (withoutLanguage)
            BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    });
    list.reset(TFGridButton::CreateFromFile(nullptr, file));
    forms::setComponentProperty(list.get(), QStringLiteral("Tag"), forms::StreamValue(qint64(99))); // no skin
    list->Design = true; // its FormInit switches the run-time designer on for it
    const QModelIndex cell = GR_1->model() ? GR_1->model()->index(std::max(0, GR_1->currentIndex().row()), 0) : QModelIndex();
    const QPoint below = GR_1->viewport()->mapToGlobal(GR_1->visualRect(cell).bottomLeft());
    {
        DesignEnd end(*list);
        list->PopupAt(below.x(), below.y());
        readDesignedRows(*list);
        list->ShowModal();
    }
    list->hide(); // windows placed into it (the property inspector) leave it before it goes
    if (list->TA_1)
        list->TA_1->Close(); // the design is saved without the rows it showed

    forms::setComponentProperty(list.get(), QStringLiteral("Tag"), forms::StreamValue(qint64(0)));
    const QString temp = designTempFile(file);
    list->SaveMask(temp);
    QFile written(temp);
    const QByteArray text = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    written.close();
    QFile::remove(temp);
    TA_Files->Edit();
    if (TA_Files->State() == dsEdit || TA_Files->State() == dsInsert) {
        const auto caption = forms::componentProperty(list.get(), QStringLiteral("Caption"));
        TA_Files->FieldByName(QStringLiteral("CAPTION"))
            .SetAsString(caption && caption->is(forms::StreamValue::String) ? caption->toString() : QString());
        TA_Files->FieldByName(QStringLiteral("MEMO")).SetAsString(codec::fromWin1252(text));
    }
}

void TFGridBtnDesigner::closeEvent(QCloseEvent* e)
{
    if (TA_Files && !AskSaveChanges(*TA_Files)) {
        e->ignore();
        return;
    }
    TsForm::closeEvent(e);
}

} // namespace vamo::lookup
