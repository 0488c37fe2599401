#pragma once
// TsMemo: the data-aware rich-text memo. A blob field that holds rich text (RTF) shows formatted and is written as
// rich text; a blob field that holds plain text (or nothing) puts the memo in plain-text mode and is written as
// plain text (windows-1252 lines separated by CR LF), which reports and the converter read. A string field shows its
// text (formatted when it holds rich text); F4 hands the text to the text editor through the command
// "zqEditor.dll", whose rich reply keeps the memo's mode.
#include "framework/controls/FieldDataLink.h"
#include "framework/text/RichText.h"

#include <QTextEdit>

class TsMemo : public QTextEdit {
    Q_OBJECT
public:
    explicit TsMemo(QWidget* parent = nullptr);
    ~TsMemo() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TsFieldDataLink& DataLink() { return link_; }
    bool LastField() const { return link_.LastField; }
    void SetLastField(bool on) { link_.LastField = on; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    bool CR = true;

    // The value as shown (the stored bytes and the document).
    const vamo::text::RichText& Value() const { return rich_; }
    // Plain-text mode: the loaded value was no rich text; a blob field is then written as plain text.
    bool PlainText() const { return plain_; }

    // The text editor exchange (F4): the content as the editor gets it (RTF), and the editor's reply taken over as
    // the new content. Taking it over puts a bound record into edit state and marks the field and the memo as
    // modified, so that the next post writes it; a record that may not go into edit leaves the memo as it was.
    QByteArray EditorContent() const { return rich_.toRtf(); }
    void ApplyEditorContent(const QByteArray& content);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void DataChange();
    void UpdateData();
    void EditingChange();
    void StartEdit();
    void UpdateReadOnly();
    // The key would change the text (typing, deleting something, cutting a selection, pasting).
    bool KeyChangesText(const QKeyEvent* e) const;
    void SetRich(vamo::text::RichText value);

    TsFieldDataLink link_;
    vamo::text::RichText rich_;
    bool focused_ = false;
    bool readOnly_ = false;
    bool starting_ = false;
    bool plain_ = true;
    QString startText_;
};
