#pragma once
// Names and literals in data-definition text for the reorganisation. Every client database is SQL dialect 1,
// where identifiers are case-insensitive and cannot be quoted: a name that reaches a statement must match the
// strict pattern (a letter, then letters, digits, "_" or "$", at most 31 characters).
#include "framework/core/Errors.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace vamo::reorg {

// A protocol line of the reorganisation: the text and its level (1 check, 2 dependency notes, 3 TODO run, ...).
using ProtocolSink = std::function<void(const QString& text, int level)>;

// A fault in a metadata file, naming the file and the line.
class EMetaFileError : public EFileError {
public:
    EMetaFileError(const QString& file, int line, const QString& what);
};

// For dialect 1 the name trimmed and upper-cased; for any other dialect the name in double quotes with inner
// double quotes doubled.
QString QuoteIdentifier(int dialect, const QString& name);

// The text in single quotes with every single quote doubled.
QString QuoteLiteral(const QString& text);

bool isValidIdentifier(QStringView name);

// The name unchanged when it is a valid identifier; otherwise throws EVamo naming it.
const QString& checkedIdentifier(const QString& name);

// True when a column definition of a TABLE line ("NAME=value") may stand in a statement: a domain name or a type
// text, optionally followed by DEFAULT with a literal, NOT NULL, or a COMPUTED BY expression in balanced
// parentheses; never a ";" outside a string literal.
bool isValidColumnDefinition(QStringView value);

} // namespace vamo::reorg
