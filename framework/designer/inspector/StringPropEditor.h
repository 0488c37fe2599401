#pragma once
// TsStringPropEditor: the lines dialog of string and string-list properties. A string property edited here
// takes the lines joined with line breaks and trimmed, which is how captions and hints of several lines are
// entered.
#include <QDialog>
#include <QStringList>
#include <optional>

class QPlainTextEdit;

namespace vamo::designer {

class TsStringPropEditor : public QDialog {
    Q_OBJECT
public:
    TsStringPropEditor(QWidget* parent, const QString& title, const QStringList& lines);

    QStringList lines() const;

    // Shows the dialog modally; nothing when it was cancelled.
    static std::optional<QStringList> edit(QWidget* parent, const QString& title, const QStringList& lines);

    // A string property's value from the dialog's lines (joined with CR LF, trimmed) and the lines of a value.
    static QString joinLines(const QStringList& lines);
    static QStringList splitLines(const QString& value);

    QPlainTextEdit* Memo = nullptr;
};

} // namespace vamo::designer
