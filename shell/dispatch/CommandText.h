#pragma once
// The command text of menu items, toolbar buttons and TBasisDefs::ExecuteCommand: fields separated by "|",
// the command word first, then up to 99 parameters. Collecting parameters stops at the first empty field.
#include "shell/dispatch/Placeholders.h"

#include <QString>
#include <QStringList>

namespace vamo::shell {

class CommandText {
public:
    // Splits the text into its fields (double-quoted fields may hold "|") without expanding anything.
    static CommandText parse(const QString& text);
    // Splits first, then replaces the placeholders in every field once, so that a value holding "|" or
    // double quotes stays inside its field.
    static CommandText parse(const QString& text, const PlaceholderValues& values);

    // The same fields with the placeholders replaced once in each.
    CommandText expanded(const PlaceholderValues& values) const;

    const QString& word() const { return word_; }
    // Every field as split (field 0 is the word), empty fields included.
    const QStringList& fields() const { return fields_; }
    // Fields 1 to 99 up to the first empty one.
    const QStringList& parameters() const { return parameters_; }
    QString field(int index) const { return index >= 0 && index < fields_.size() ? fields_[index] : QString(); }

private:
    void finish();
    QString word_;
    QStringList fields_;
    QStringList parameters_;
};

// The part of a command word after its last "\", "/" or ":", under which its rights level is kept.
QString commandFileNamePart(const QString& word);

// The part of a command text before its first "|".
QString commandWordOf(const QString& text);

} // namespace vamo::shell
