#pragma once
// The editor window: a rich-text edit with bold, italic, underline, font size, text colour and alignment.
// OK keeps the text: unedited exactly as it came, edited as RTF.
#include "framework/text/RichText.h"

#include <QDialog>

class QAction;
class QComboBox;
class QTextEdit;
class QTextCharFormat;

namespace vamo::editor {

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(const QByteArray& content, QWidget* parent = nullptr);

    QTextEdit* edit() const { return edit_; }
    // The text to hand back: the original bytes while nothing was changed, else the document as RTF.
    QByteArray result() const;

    QAction* bold = nullptr;
    QAction* italic = nullptr;
    QAction* underline = nullptr;
    QAction* alignLeft = nullptr;
    QAction* alignCenter = nullptr;
    QAction* alignRight = nullptr;
    QAction* colour = nullptr;
    QComboBox* size = nullptr;

    // The colour the colour action applies (a test sets it instead of the colour dialog).
    void applyColour(const QColor& c);
    void applySize(double points);

private:
    void merge(const QTextCharFormat& format);
    void showFormat();

    vamo::text::RichText text_;
    QTextEdit* edit_ = nullptr;
};

} // namespace vamo::editor
