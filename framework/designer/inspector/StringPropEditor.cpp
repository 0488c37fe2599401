/*
 * A modal dialog of one unwrapped plain-text edit, filled from a list of lines; edit builds it,
 * runs it and returns the lines only when accepted. joinLines and splitLines convert between a
 * string value and those lines.
 */
#include "framework/designer/inspector/StringPropEditor.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vamo::designer {

TsStringPropEditor::TsStringPropEditor(QWidget* parent, const QString& title, const QStringList& lines)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TsStringPropEditor"));
    setWindowTitle(title);
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(Memo);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BT_OK"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("BT_Abbruch"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QStringList TsStringPropEditor::lines() const
{
    QStringList result = Memo->toPlainText().split(QLatin1Char('\n'));
    // The edit's text ends without a line break; an empty edit is no lines rather than one empty line.
    if (result.size() == 1 && result.front().isEmpty())
        result.clear();
    return result;
}

std::optional<QStringList> TsStringPropEditor::edit(QWidget* parent, const QString& title, const QStringList& lines)
{
    TsStringPropEditor dialog(parent, title, lines);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.lines();
}

QString TsStringPropEditor::joinLines(const QStringList& lines)
{
    // Trimming drops leading and trailing blank lines and spaces: {"", "a", ""} becomes "a".
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

QStringList TsStringPropEditor::splitLines(const QString& value)
{
    if (value.isEmpty())
        return {};
    // "\r\n" is tried first, so a CR LF pair breaks once: "a\r\nb" gives "a" and "b".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return value.split(breaks);
}

} // namespace vamo::designer
