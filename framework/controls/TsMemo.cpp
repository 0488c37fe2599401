#include "framework/controls/TsMemo.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>

using vamo::text::RichText;

using namespace vamo::controls;

TsMemo::TsMemo(QWidget* parent) : QTextEdit(parent), link_(this)
{
    setAcceptRichText(true);
    setDocument(rich_.document());
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    // Only a real change of the text is unsaved input (moving the cursor or copying is not); loading a value
    // switches documents with the signals blocked.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!starting_)
            link_.SetModified();
    });
}

TsMemo::~TsMemo()
{
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.OnEditingChange = nullptr;
    // The document belongs to rich_; the editor must not keep it.
    setDocument(new QTextDocument(this));
}

void TsMemo::SetRich(RichText value)
{
    // The editor switches to the new document before the old one goes.
    RichText old = std::move(rich_);
    rich_ = std::move(value);
    const bool blocked = blockSignals(true);
    setDocument(rich_.document());
    blockSignals(blocked);
}

void TsMemo::ApplyEditorContent(const QByteArray& content)
{
    // A memo bound to a field takes the editor's content only into a record in edit: where the record may not be
    // changed (its form's level refuses the edit) the memo keeps showing what is stored.
    if (link_.Field()) {
        if (!link_.Editing() && !runGuarded([this] { StartEdit(); }))
            return;
        if (!link_.Editing())
            return;
    }
    // The memo keeps its mode: a plain-text memo takes the reply's text.
    SetRich(RichText(content));
    rich_.document()->setModified(true);
    link_.SetModified();
}

void TsMemo::SetReadOnly(bool on)
{
    readOnly_ = on;
    link_.SetReadOnly(on);
    UpdateReadOnly();
}

void TsMemo::UpdateReadOnly()
{
    // A bound memo takes input only while its record is edited; the keys that change text start the edit.
    setReadOnly(readOnly_ || (link_.Field() && !link_.Editing()));
}

void TsMemo::DataChange()
{
    TField* field = link_.Field();
    UpdateReadOnly();
    if (!field) {
        SetRich(RichText());
        plain_ = true;
        return;
    }
    if (starting_ && field->Text() == startText_)
        return;
    if (field->IsBlob()) {
        // A text blob comes from the database as text (decoded from windows-1252): the memo takes its bytes.
        const QVariant value = field->Value();
        SetRich(RichText(value.typeId() == QMetaType::QString ? vamo::codec::toWin1252(value.toString())
                                                             : field->AsBytes()));
    } else if (isStringType(field->DataType())) {
        SetRich(RichText(vamo::codec::toWin1252(field->Text())));
    } else {
        SetRich(RichText(vamo::codec::toWin1252(field->Text())));
    }
    plain_ = !rich_.isRtf();
    setAcceptRichText(!plain_);
    if (focused_ && CR)
        selectAll();
}

void TsMemo::UpdateData()
{
    TField* field = link_.Field();
    // A value nobody changed stays as stored, byte for byte.
    if (!field || !rich_.isModified())
        return;
    if (field->IsBlob()) {
        if (plain_) {
            QString text = rich_.plainText();
            text.replace(u'\n', QLatin1String("\r\n"));
            field->SetAsBytes(vamo::codec::toWin1252(text));
        } else {
            field->SetAsBytes(rich_.toRtf());
        }
        return;
    }
    TDataSet* ds = field->DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey))
        field->SetText(rich_.plainText());
}

void TsMemo::EditingChange() { UpdateReadOnly(); }

void TsMemo::StartEdit()
{
    TField* field = link_.Field();
    if (field && !link_.Editing()) {
        startText_ = field->Text();
        // Also when the edit is refused: the text typed next counts as a change again.
        const auto done = qScopeGuard([this] {
            starting_ = false;
            startText_.clear();
        });
        starting_ = true;
        link_.Edit();
    }
}

void TsMemo::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const bool noMods = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_F4 && noMods) {
        runGuarded([this] {
            BasisDefs().ExecuteCommand(this, this, link_.DataSet(), 0, QStringLiteral("zqEditor.dll"), 1);
        });
        return;
    }
    if (key == Qt::Key_Escape && link_.DataSource() && link_.Field()) {
        link_.Reset();
        if (CR)
            selectAll();
        return;
    }
    if (KeyChangesText(e)) {
        if (changeRefused(this, link_)) {
            QApplication::beep();
            return;
        }
        const QString text = e->text();
        const QChar c = text.isEmpty() ? QChar() : text[0];
        if (link_.DataSource() && link_.Field()) {
            if (!c.isNull() && c.unicode() >= 32 && !link_.Field()->IsValidChar(c)) {
                QApplication::beep();
                return;
            }
            if (!runGuarded([this] { StartEdit(); }))
                return;
        }
    }
    // Read only, the memo still moves, selects and copies.
    QTextEdit::keyPressEvent(e);
}

bool TsMemo::KeyChangesText(const QKeyEvent* e) const
{
    const int key = e->key();
    const QTextCursor cursor = textCursor();
    const bool selection = cursor.hasSelection();
    if (e->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier))
        return canPaste();
    if (e->matches(QKeySequence::Cut))
        return selection;
    if (key == Qt::Key_Backspace)
        return selection || !cursor.atStart();
    if (key == Qt::Key_Delete)
        return selection || !cursor.atEnd();
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    const QString text = e->text();
    return !text.isEmpty() && text[0].unicode() >= 32;
}

void TsMemo::insertFromMimeData(const QMimeData* source)
{
    if (changeRefused(this, link_)) {
        QApplication::beep();
        return;
    }
    if (!runGuarded([this] { StartEdit(); }) || isReadOnly())
        return;
    QTextEdit::insertFromMimeData(source);
}

void TsMemo::focusInEvent(QFocusEvent* e)
{
    // Back from the context menu: the memo never really lost the focus.
    if (e->reason() == Qt::PopupFocusReason) {
        QTextEdit::focusInEvent(e);
        return;
    }
    focused_ = true;
    if (link_.Field() && !link_.Field()->IsBlob())
        link_.Reset();
    QTextEdit::focusInEvent(e);
    if (CR)
        selectAll();
}

void TsMemo::focusOutEvent(QFocusEvent* e)
{
    // A context menu opening keeps the memo as it is.
    if (e->reason() == Qt::PopupFocusReason) {
        QTextEdit::focusOutEvent(e);
        return;
    }
    const bool entered = focused_;
    // A record that cannot be written keeps the focus in the memo.
    const auto takeFocusBack = [this] {
        if (CR)
            selectAll();
        focused_ = false;
        setFocus();
    };
    if (!runGuarded([this] { link_.UpdateRecord(); }, takeFocusBack))
        return;
    focused_ = false;
    QTextEdit::focusOutEvent(e);
    TDataSet* ds = link_.DataSet();
    if (link_.PostsOnExit(entered, e->reason()))
        runGuarded([ds] { ds->Post(); }, takeFocusBack);
}
