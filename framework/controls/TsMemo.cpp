#include "framework/controls/TsMemo.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextDocument>

using vamo::text::RichText;

TsMemo::TsMemo(QWidget* parent) : QTextEdit(parent), link_(this)
{
    setAcceptRichText(true);
    setDocument(rich_.document());
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!starting_ && hasFocus())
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

void TsMemo::SetReadOnly(bool on)
{
    readOnly_ = on;
    link_.SetReadOnly(on);
    setReadOnly(on);
}

void TsMemo::DataChange()
{
    TField* field = link_.Field();
    if (!field) {
        SetRich(RichText());
        return;
    }
    if (starting_ && field->Text() == startText_)
        return;
    if (field->IsBlob())
        SetRich(RichText(field->AsBytes()));
    else if (isStringType(field->DataType()))
        SetRich(RichText(vamo::codec::toWin1252(field->Text())));
    else
        SetRich(RichText(vamo::codec::toWin1252(field->Text())));
    if (focused_ && CR)
        selectAll();
}

void TsMemo::UpdateData()
{
    TField* field = link_.Field();
    if (!field)
        return;
    if (field->IsBlob()) {
        field->SetAsBytes(rich_.toRtf());
        return;
    }
    TDataSet* ds = field->DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey))
        field->SetText(rich_.plainText());
}

void TsMemo::EditingChange() { setReadOnly(readOnly_ || (link_.Field() && !link_.Editing())); }

void TsMemo::StartEdit()
{
    TField* field = link_.Field();
    if (field && !link_.Editing()) {
        startText_ = field->Text();
        starting_ = true;
        link_.Edit();
        starting_ = false;
        startText_.clear();
    }
}

void TsMemo::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const bool noMods = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_F4 && noMods) {
        BasisDefs().ExecuteCommand(this, this, link_.DataSet(), 0, QStringLiteral("zqEditor.dll"), 1);
        return;
    }
    const bool pasteOrCut = e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if (key == Qt::Key_Escape && link_.DataSource() && link_.Field()) {
        link_.Reset();
        if (CR)
            selectAll();
        return;
    }
    const QString text = e->text();
    const QChar c = text.isEmpty() ? QChar() : text[0];
    if (link_.DataSource() && link_.Field()) {
        if (!c.isNull() && c.unicode() >= 32 && !link_.Field()->IsValidChar(c)) {
            QApplication::beep();
            return;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Return
            || key == Qt::Key_Enter || pasteOrCut || (key == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier))
            || (!c.isNull() && c.unicode() >= 32))
            StartEdit();
    }
    if (isReadOnly())
        return;
    QTextEdit::keyPressEvent(e);
    link_.SetModified();
}

void TsMemo::insertFromMimeData(const QMimeData* source)
{
    StartEdit();
    if (isReadOnly())
        return;
    QTextEdit::insertFromMimeData(source);
    link_.SetModified();
}

void TsMemo::focusInEvent(QFocusEvent* e)
{
    focused_ = true;
    if (link_.Field() && !link_.Field()->IsBlob())
        link_.Reset();
    QTextEdit::focusInEvent(e);
    if (CR)
        selectAll();
}

void TsMemo::focusOutEvent(QFocusEvent* e)
{
    try {
        link_.UpdateRecord();
    } catch (const std::exception& error) {
        if (CR)
            selectAll();
        focused_ = false;
        setFocus();
        const auto* vamo = dynamic_cast<const EVamo*>(&error);
        if (!dynamic_cast<const EAbort*>(&error))
            sMessageDlg(QStringLiteral("XO"), QString(), vamo ? vamo->text() : QString::fromLocal8Bit(error.what()), QString(), {});
        return;
    }
    focused_ = false;
    QTextEdit::focusOutEvent(e);
    TDataSet* ds = link_.DataSet();
    if (link_.LastField && ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
}
