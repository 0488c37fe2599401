#include "framework/controls/TsEdit.h"

#include "framework/controls/ControlMessages.h"
#include "framework/controls/TsPopup.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/TypedNumber.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

using namespace vamo::controls;

namespace {

bool inEditStates(const TDataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool noShift(const QKeyEvent* e)
{
    return !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Whether the control sits on a form of ours (an MDI child's window is the main window, not the form).
bool onBaseForm(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const vamo::forms::TsForm*>(w))
            return true;
    return false;
}

} // namespace

TsCustomEdit::TsCustomEdit(QWidget* parent) : QLineEdit(parent), link_(this)
{
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
}

TsCustomEdit::~TsCustomEdit()
{
    link_.OnDataChange = nullptr;
    link_.OnEditingChange = nullptr;
    link_.OnUpdateData = nullptr;
    delete popup_.data();
}

void TsCustomEdit::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TsCustomEdit::SetDataField(const QString& name) { link_.SetFieldName(name); }

// --- Text and picture

QString TsCustomEdit::Text() const
{
    const QString raw = mask_.isEmpty() ? platformText() : mask_.text(displayText());
    return sFormatPicture(picture_, raw, true);
}

void TsCustomEdit::SetText(const QString& value) { setPlatformText(sFormatPicture(picture_, value, true)); }

void TsCustomEdit::setPlatformText(const QString& text)
{
    QLineEdit::setText(text);
    setModified(false);
}

void TsCustomEdit::SetEditMask(const QString& picture)
{
    editMask_ = picture;
    if (picture != picture_) {
        picture_ = picture;
        ApplyPicture();
    }
}

void TsCustomEdit::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    setAlignment(alignment | Qt::AlignVCenter);
}

void TsCustomEdit::ApplyPicture()
{
    setup_ = pictureSetup(picture_);
    setEchoMode(setup_.password ? QLineEdit::Password : QLineEdit::Normal);
    SetTypingMask(setup_.platformMask);
    setMaxLength(setup_.maxLength > 0 && mask_.isEmpty() && !comboList() ? setup_.maxLength : 32767);
}

bool TsCustomEdit::comboList() const
{
    // A combo list shows its whole item; the field's width limits only what is stored (its first characters).
    return buttonStyle_ == ebsComboList;
}

void TsCustomEdit::SetTypingMask(const QString& vclMask)
{
    if (vclMask == platformMask_)
        return;
    const QString text = mask_.isEmpty() ? platformText() : mask_.text(displayText());
    platformMask_ = vclMask;
    mask_ = vclMask.isEmpty() ? VclEditMask()
                              : VclEditMask(vclMask, BasisDefs().formats().DateSeparator,
                                            BasisDefs().formats().TimeSeparator);
    setInputMask(mask_.qtInputMask());
    if (mask_.isEmpty())
        setMaxLength(setup_.maxLength > 0 && !comboList() ? setup_.maxLength : 32767);
    QLineEdit::setText(text.trimmed().isEmpty() ? QString() : text);
}

void TsCustomEdit::DataChange()
{
    TField* field = link_.Field();
    if (!field || loadBlocked_)
        return;
    if (editMask_.isEmpty() && picture_ != link_.DefaultPicture()) {
        picture_ = link_.DefaultPicture();
        ApplyPicture();
    }
    const bool listStyle = buttonStyle_ == ebsCombo || buttonStyle_ == ebsComboList;
    if (isStringType(field->DataType()) && setup_.maxLength == 0 && !listStyle && mask_.isEmpty())
        setMaxLength(field->Size() > 0 ? field->Size() : 32767);
    if (!listStyle) {
        setPlatformText(sFormatPicture(picture_, field->Value(), true));
    } else {
        const int found = FindItem(field->Text(), -1);
        if (found >= 0) {
            itemIndex_ = found;
            setPlatformText(items_[found]);
        } else if (items_.isEmpty()) {
            setPlatformText(sFormatPicture(picture_, field->Value(), true));
        } else {
            itemIndex_ = 0;
            setPlatformText(items_[0]);
        }
    }
    if (focused_ && link_.CanModify())
        selectAll();
}

void TsCustomEdit::UpdateData()
{
    TField* field = link_.Field();
    if (!field)
        return;
    // A number picture takes a number only: a text that is no number ("-", "1,2,3", a pasted "nan") is refused
    // with the words a number field gives, and the field keeps its value. An empty edit stands for 0.
    const bool number = picture_.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) && mask_.isEmpty();
    const QString typed = number ? platformText().trimmed() : QString();
    if (!typed.isEmpty()) {
        const std::optional<double> value = sTypedNumber(typed);
        if (!value)
            throw EConvertError(vamo::data::refusedNumberText(field->DataType(), typed));
        field->SetText(sFormatPicture(picture_.toLower(), vamo::data::floatText(*value), false));
        return;
    }
    field->SetText(sFormatPicture(picture_.toLower(), Text(), false));
}

void TsCustomEdit::EditingChange()
{
    if (link_.Field())
        applyReadOnly(!link_.Editing());
}

void TsCustomEdit::SetReadOnly(bool on)
{
    readOnly_ = on;
    link_.SetReadOnly(on);
    // Writable again: a bound edit takes typing while its record is edited (or once it has the focus).
    applyReadOnly(on || (link_.Field() && !link_.Editing() && !focused_));
}

void TsCustomEdit::applyReadOnly(bool on)
{
    QScopedValueRollback guard(applyingReadOnly_, true);
    setReadOnly(on || readOnly_);
}

void TsCustomEdit::changeEvent(QEvent* e)
{
    // Made read-only (or writable) from outside, through the platform edit's own setter: that is the edit's
    // setting from now on, as if SetReadOnly had been called.
    if (e->type() == QEvent::ReadOnlyChange && !applyingReadOnly_) {
        readOnly_ = isReadOnly();
        link_.SetReadOnly(readOnly_);
    }
    QLineEdit::changeEvent(e);
}

// --- Focus

void TsCustomEdit::focusInEvent(QFocusEvent* e)
{
    // Back from the context menu: the edit never really lost the focus.
    if (e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusInEvent(e);
        return;
    }
    Enter();
    QLineEdit::focusInEvent(e);
    selectAll();
}

void TsCustomEdit::focusOutEvent(QFocusEvent* e)
{
    // A context menu opening keeps the edit as it is (its cut and paste start the edit themselves).
    if (e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    if (dropped_)
        CloseUp(false);
    QLineEdit::focusOutEvent(e);
    Exit(e->reason());
}

void TsCustomEdit::Enter()
{
    TDataSet* ds = link_.DataSet();
    // Escape held while the focus comes back to the key edit of a changed record: save or throw away. Not while a
    // question of another window is open (the focus comes back as the platform reactivates the form beneath it): the
    // record has one question at a time, the one open answers it.
    const QWidget* modal = QApplication::activeModalWidget();
    if (link_.Primary && ds && inEditStates(ds) && sKeyDown(Qt::Key_Escape) && (!modal || modal == window()))
        runGuarded([this] { SavePrompt(); });
    textAtEnter_ = Text();
    comboTextAtEnter_ = Text();
    if (picture_.startsWith(QLatin1Char('D'))) {
        const QString mask = dateTypingMask(picture_);
        if (!mask.isEmpty())
            SetTypingMask(mask);
    }
    focused_ = true;
    if (ds) {
        // Coming back with unsaved input (from the date dialog, after a window switch) keeps that input.
        if (!link_.Modified())
            link_.Reset();
        applyReadOnly(false);
    }
}

void TsCustomEdit::SavePrompt()
{
    if (OnPostMessage) {
        OnPostMessage(this);
        return;
    }
    TDataSet* ds = link_.DataSet();
    const QString before = platformText();
    const int answer = sMessageDlg(QStringLiteral("?_JN"), QStringLiteral("Dateneingabe"),
                                   QStringLiteral("Daten wurden geändert !\r\nSpeichern ?"),
                                   QStringLiteral("sdbctrl_1642"), {});
    if (answer == mrYes) {
        link_.Reset();
        if (TField* f = ds->FindField(QStringLiteral("AENDBED")))
            f->SetAsString(BasisDefs().GetValue(QStringLiteral("BedName")));
        if (TField* f = ds->FindField(QStringLiteral("AENDDATUM")))
            f->SetAsDateTime(QDateTime::currentDateTime());
        ds->Post();
        setPlatformText(before);
    } else if (answer == mrNo) {
        ds->Cancel();
        setPlatformText(before);
    }
}

void TsCustomEdit::Exit(Qt::FocusReason reason)
{
    TDataSet* ds = link_.DataSet();
    const bool entered = focused_;
    const bool linkModified = link_.Modified();
    const QString text = Text();
    if (!mask_.isEmpty()) {
        if (picture_.startsWith(QLatin1Char('D'))) {
            const QString raw = mask_.text(displayText());
            const bool blank = mask_.isBlank(displayText());
            SetTypingMask(QString());
            // A date that does not read would be stored as no date: the edit keeps the focus instead. The user
            // is told when the focus goes to another control of the form; while a message, a question (the
            // message's own, the close question) or another window has the focus, the edit just keeps the text.
            if (!blank && !sStrToDate(raw).isValid()) {
                QLineEdit::setText(raw.trimmed());
                if (linkModified)
                    link_.SetModified();
                const QWidget* to = QApplication::focusWidget();
                if (to && to->window() == window())
                    ShowError(QStringLiteral("Fehler Datumseingabe"), QStringLiteral("sDBCtrl_1687"));
                return;
            }
            setPlatformText(sFormatPicture(picture_, raw, true));
        }
        setModified(false);
    } else if (!link_.DataSource() && !picture_.isEmpty()) {
        setPlatformText(sFormatPicture(picture_, text, true));
    }
    if (linkModified)
        link_.SetModified();
    // A key typed and left without Enter finds no record; where none may be created, the edit shows the record's
    // own key again rather than one that is not the record's (and is never written into it).
    if (link_.Primary && linkModified && ds && ds->Active() && !MayCreateRecords())
        ShowRecordKey();
    // A record that cannot be written keeps the focus in the edit, its text selected.
    const auto takeFocusBack = [this] {
        selectAll();
        setFocus();
    };
    if (ds && (inEditStates(ds) || ds->State() == dsSetKey)) {
        if (!runGuarded([this] { link_.UpdateRecord(); }, takeFocusBack))
            return;
    }
    focused_ = false;
    if (link_.PostsOnExit(entered, reason))
        runGuarded([ds] { ds->Post(); }, takeFocusBack);
}

void TsCustomEdit::ShowError(const QString& text, const QString& key)
{
    // The write failed: the edit takes the focus back with its text selected, then the user is told.
    selectAll();
    setFocus();
    sMessageDlg(QStringLiteral("XO"), QString(), text, key, {});
}

// --- Keys

bool TsCustomEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier) && CR) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            keyPressEvent(&enter);
            return true;
        }
    }
    // The open list takes its keys before any shortcut of the form (End, Home, the arrows, letters).
    if (e->type() == QEvent::ShortcutOverride && ListTakesKey(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    if (e->type() == WM_EDITBUTTON) {
        ButtonClick();
        return true;
    }
    if (e->type() == WM_COMBOAPPLY) {
        runGuarded([this] { ComboApply(); });
        return true;
    }
    if (e->type() == WM_COMBOCHANGE) {
        runGuarded([this] { ComboChange(); });
        return true;
    }
    return QLineEdit::event(e);
}

void TsCustomEdit::keyPressEvent(QKeyEvent* e)
{
    runGuarded([&] { HandleKey(e); });
}

void TsCustomEdit::HandleKey(QKeyEvent* e)
{
    if ((buttonStyle_ == ebsCombo || buttonStyle_ == ebsComboList)) {
        ListKey(e);
        if (e->isAccepted())
            return;
        // A key the closed list leaves is the edit's as in any other edit: it does not go on to the form as well
        // (an Esc passed on to the form and reaching it a second time would ask the form's questions twice).
        e->accept();
    }
    if (KeyDown(e))
        return;
    QString text = e->text();
    const bool pasteOrCut = e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if (!text.isEmpty() || pasteOrCut) {
        if (!KeyPress(e, text))
            return;
    }
    if (text != e->text()) {
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(), ushort(e->count()));
        QLineEdit::keyPressEvent(&changed);
    } else {
        QLineEdit::keyPressEvent(e);
    }
    if (e->key() == Qt::Key_F4 && noShift(e) && button_ && qobject_cast<TsEdit*>(this) && onBaseForm(this))
        ButtonClick();
}

bool TsCustomEdit::KeyDown(QKeyEvent* e)
{
    TDataSet* ds = link_.DataSet();
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Up || key == Qt::Key_Down) && noShift(e)) {
        if (ds && ds->Active() && link_.Primary)
            PrimaryLookup();
        if (!CR)
            return false;
        focusNextPrevChild(key != Qt::Key_Up);
        if (OnKeyDown)
            OnKeyDown(this);
        return true;
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && ds && ds->Active()) {
        if (ds->Modified()) {
            QApplication::beep();
            return false;
        }
        if (link_.Modified())
            return false;
        const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::NoModifier)
            key == Qt::Key_PageUp ? ds->Prior() : ds->Next();
        else if (mods == Qt::ControlModifier)
            key == Qt::Key_PageUp ? ds->First() : ds->Last();
        return true;
    }
    if (key == Qt::Key_Delete && !(e->modifiers() & Qt::ShiftModifier) && !link_.Primary) {
        if (RefuseTyping()) {
            QApplication::beep();
            return true;
        }
        StartEdit();
        return false;
    }
    if (enter && (e->modifiers() & Qt::ShiftModifier))
        return true;
    return false;
}

bool TsCustomEdit::MayCreateRecords() const
{
    // Only a form whose rights allow inserts lets the key edit write new records.
    return vamo::data::levelAllowsWrite(vamo::forms::formRecht(this), vamo::data::WriteKind::Insert);
}

void TsCustomEdit::ShowRecordKey()
{
    link_.Reset();
    setModified(false);
    modified_ = false;
}

void TsCustomEdit::PrimaryLookup()
{
    TDataSet* ds = link_.DataSet();
    if (inEditStates(ds))
        ds->Cancel();
    const bool mayCreate = MayCreateRecords();
    const QString key = Text();
    const QString field = link_.FieldName();
    const auto takeFieldText = [this] {
        if (TField* f = link_.Field())
            SetText(f->Text());
    };
    if (!key.isEmpty() && ds->Lookup(field, key, QStringLiteral("zqFindkey")).toBool()) {
        takeFieldText();
        return;
    }
    if (mayCreate) {
        if (ds->Lookup(field, key, QStringLiteral("zqFindEdit")).toBool())
            takeFieldText();
        return;
    }
    // A key no record has, where no record may be created: the edit shows the record's own key again, so that
    // nothing done afterwards is taken for the typed key's record, and the user is told why.
    ShowRecordKey();
    if (!key.trimmed().isEmpty())
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Dateneingabe"),
                    QStringLiteral("Datensatz \"%s\" ist nicht vorhanden !\r\nKeine Berechtigung zum Anlegen neuer Datensätze."),
                    QStringLiteral("sdbctrl_1660"), {key.trimmed()});
}

// A change (typed, pasted, picked from a list or a dialog) is refused by the rights or by the edit's read-only
// setting.
bool TsCustomEdit::RefuseTyping() const { return readOnly_ || changeRefused(this, link_); }

void TsCustomEdit::PassEscapeToForm() { vamo::forms::passEscapeToForm(this); }

bool TsCustomEdit::KeyPress(QKeyEvent* e, QString& text)
{
    const QChar c = text.isEmpty() ? QChar() : text[0];
    const bool escape = e->key() == Qt::Key_Escape;
    const bool pasteOrCut = e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    const bool changing = e->key() == Qt::Key_Backspace || pasteOrCut || (!c.isNull() && c.unicode() >= 32);
    // A read-only edit still copies and passes Escape on; the rights refuse every key.
    if (changeRefused(this, link_) || (readOnly_ && changing)) {
        if (escape)
            PassEscapeToForm();
        else
            QApplication::beep();
        return false;
    }
    if (buttonStyle_ == ebsComboList && !(escape && !dropped_) && !c.isNull()) {
        if (c.unicode() >= 32) {
            const int found = FindItem(QString(c.toUpper()), itemIndex_);
            if (found >= 0)
                SelectItem(found);
            selectAll();
            return false;
        }
    }
    if (!c.isNull() && c.unicode() >= 32) {
        const std::optional<QChar> passed = filterTyped(setup_, c, BasisDefs().formats().DecimalSeparator);
        if (!passed) {
            QApplication::beep();
            return false;
        }
        QChar out = *passed;
        if (setup_.charCase == CharCase::Upper)
            out = out.toUpper();
        else if (setup_.charCase == CharCase::Lower)
            out = out.toLower();
        text = QString(out);
    }
    if (changing) {
        if (link_.Primary && isReadOnly())
            applyReadOnly(false);
        StartEdit();
        if (c.unicode() == 255)
            return false;
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return false;
    if (escape) {
        if (isModified() || modified_) {
            if (link_.DataSet() && link_.Modified()) {
                link_.Reset();
                selectAll();
            } else {
                SetText(textAtEnter_);
            }
            setModified(false);
            modified_ = false;
        } else {
            PassEscapeToForm();
        }
        return false;
    }
    return true;
}

void TsCustomEdit::LinkEdit()
{
    QScopedValueRollback guard(loadBlocked_, true);
    link_.Edit();
}

void TsCustomEdit::StartEdit()
{
    if (!link_.Primary && link_.Field()) {
        const QString text = displayText();
        const int cursor = cursorPosition();
        const int selStart = selectionStart();
        const int selLength = selectedText().size();
        LinkEdit();
        if (displayText() != text)
            QLineEdit::setText(mask_.isEmpty() ? text : mask_.text(text));
        if (selStart >= 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(cursor);
    }
    link_.SetModified();
    modified_ = true;
}

void TsCustomEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (buttonStyle_ == ebsComboList)
        runGuarded([this] { dropped_ ? CloseUp(false) : DropDown(); });
}

void TsCustomEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    LayoutButton();
}

void TsCustomEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

QMenu* TsCustomEdit::CreateContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    // The menu's changes go the way typed ones do: refused by the rights, else into an edited record. The
    // standard entries are known by their (translated) captions; ours replace them under a name of their own.
    struct Change {
        const char* caption;
        const char* name;
        void (QLineEdit::*run)();
    };
    static const Change changes[] = {
        {"Cu&t", "edit-cut", &QLineEdit::cut},
        {"&Paste", "edit-paste", &QLineEdit::paste},
        {"Delete", "edit-delete", &QLineEdit::del},
    };
    for (QAction* standard : menu->actions()) {
        const QString caption = standard->text().section(QLatin1Char('\t'), 0, 0);
        for (const Change& change : changes) {
            if (caption != QCoreApplication::translate("QLineEdit", change.caption))
                continue;
            auto* action = new QAction(standard->icon(), standard->text(), menu);
            action->setObjectName(QLatin1String(change.name));
            action->setEnabled(standard->isEnabled() && !RefuseTyping()); // grey where a change is refused
            const auto run = change.run;
            connect(action, &QAction::triggered, this, [this, run] { runGuarded([&] { MenuChange(run); }); });
            menu->insertAction(standard, action);
            menu->removeAction(standard);
            delete standard;
            break;
        }
    }
    return menu;
}

void TsCustomEdit::MenuChange(void (QLineEdit::*change)())
{
    if (RefuseTyping()) {
        QApplication::beep();
        return;
    }
    if (link_.Primary && isReadOnly())
        applyReadOnly(false);
    StartEdit();
    (this->*change)();
}
