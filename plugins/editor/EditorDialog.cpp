/*
 * Builds the editor window around a RichText that holds the memo's bytes, with the QTextEdit
 * showing that RichText's document. Toolbar actions merge a character format into the selection,
 * or into the word under the cursor. Every cursor or format change reruns showFormat, so the
 * checkable actions and the size box show the format at the cursor. result() hands back the
 * original bytes while the RichText reports no change, and the document written as RTF otherwise.
 */
#include "plugins/editor/EditorDialog.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace vamo::editor {

EditorDialog::EditorDialog(const QByteArray& content, QWidget* parent) : QDialog(parent), text_(content)
{
    setWindowTitle(QStringLiteral("Texteditor"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    edit_ = new QTextEdit(this);
    // The edit works on the RichText's own document, so what the operator changes is what result()
    // writes out.
    edit_->setDocument(text_.document());
    edit_->setAcceptRichText(false); // pasted text takes the format at the cursor
    layout->addWidget(edit_);

    // The lambda captures bar by reference; that is fine only because it is called while the
    // constructor runs.
    const auto toggle = [&](const QString& caption, const QString& tip, QKeySequence key) {
        QAction* a = bar->addAction(caption);
        a->setToolTip(tip);
        a->setCheckable(true);
        a->setShortcut(key);
        return a;
    };
    bold = toggle(QStringLiteral("F"), QStringLiteral("Fett"), QKeySequence::Bold);
    // The caption "F" is drawn in bold so it shows what it does.
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    italic = toggle(QStringLiteral("K"), QStringLiteral("Kursiv"), QKeySequence::Italic);
    underline = toggle(QStringLiteral("U"), QStringLiteral("Unterstrichen"), QKeySequence::Underline);
    // triggered passes the new checked state, so unchecking sets the weight back to Normal.
    connect(bold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        merge(fmt);
    });
    connect(italic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontItalic(on);
        merge(fmt);
    });
    connect(underline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(on);
        merge(fmt);
    });
    bar->addSeparator();
    size = new QComboBox(bar);
    size->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        size->addItem(QString::number(s));
    bar->addWidget(size);
    // Runs when a size is chosen or typed and confirmed. Text that is not a number is ignored, and
    // applySize rejects sizes out of range.
    connect(size, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double points = t.toDouble(&ok);
        if (ok)
            applySize(points);
    });
    colour = bar->addAction(QStringLiteral("Farbe"));
    connect(colour, &QAction::triggered, this, [this] {
        // The dialog starts at the colour at the cursor. Cancel yields an invalid colour, which
        // leaves the text as it is.
        const QColor c = QColorDialog::getColor(edit_->textColor(), this, QStringLiteral("Textfarbe"));
        if (c.isValid())
            applyColour(c);
    });
    bar->addSeparator();
    const auto align = [&](const QString& caption, Qt::Alignment a) {
        QAction* act = bar->addAction(caption);
        act->setCheckable(true);
        // showFormat runs after each alignment, because a change of alignment alone need not fire
        // a character-format signal.
        connect(act, &QAction::triggered, this, [this, a] { edit_->setAlignment(a); showFormat(); });
        return act;
    };
    // AlignAbsolute keeps left and right from swapping in a right-to-left layout.
    alignLeft = align(QStringLiteral("Links"), Qt::AlignLeft | Qt::AlignAbsolute);
    alignCenter = align(QStringLiteral("Zentriert"), Qt::AlignHCenter);
    alignRight = align(QStringLiteral("Rechts"), Qt::AlignRight | Qt::AlignAbsolute);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(edit_, &QTextEdit::currentCharFormatChanged, this, [this] { showFormat(); });
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { showFormat(); });
    // Sets the actions for the starting cursor position before any signal arrives.
    showFormat();
    resize(700, 500);
}

QByteArray EditorDialog::result() const
{
    return text_.isModified() ? vamo::text::writeRtf(*text_.document()) : text_.original();
}

void EditorDialog::applyColour(const QColor& c)
{
    QTextCharFormat fmt;
    fmt.setForeground(c);
    merge(fmt);
}

void EditorDialog::applySize(double points)
{
    // Only sizes in (0, 400] points are taken; 0 or 500, for example, change nothing.
    if (points <= 0 || points > 400)
        return;
    QTextCharFormat fmt;
    fmt.setFontPointSize(points);
    merge(fmt);
}

void EditorDialog::merge(const QTextCharFormat& format)
{
    QTextCursor c = edit_->textCursor();
    // Without a selection, the word under the cursor is formatted.
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(format);
    // The same format also goes to the cursor's current format, so text typed next takes it too.
    edit_->mergeCurrentCharFormat(format);
}

void EditorDialog::showFormat()
{
    const QTextCharFormat f = edit_->currentCharFormat();
    // Any weight at or above Bold, such as Black, checks the bold action.
    bold->setChecked(f.fontWeight() >= QFont::Bold);
    italic->setChecked(f.fontItalic());
    underline->setChecked(f.fontUnderline());
    const double pt = f.fontPointSize();
    // A size of 0 means the format sets no size, so the box keeps its last text.
    if (pt > 0)
        size->setEditText(QString::number(pt));
    const Qt::Alignment a = edit_->alignment();
    // Each action is checked by its own flag; for example, left with AlignAbsolute still has
    // AlignLeft set.
    alignLeft->setChecked(a & Qt::AlignLeft);
    alignCenter->setChecked(a & Qt::AlignHCenter);
    alignRight->setChecked(a & Qt::AlignRight);
}

} // namespace vamo::editor
