#pragma once
// The select splitter for SQL dialect 1: finds the top-level clauses of a select (text in single or double quotes
// is a string literal, comments and parenthesised sub-selects are skipped) so that conditions can be added to its
// WHERE clause and its ORDER BY replaced, and lists the tables of its FROM clause and the items of its select list.
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::table {

// An identifier the table may put into generated SQL: a letter, then letters, digits, "_" and "$".
bool isSqlIdentifier(const QString& text);

struct SelectItem {
    QString expression; // as written ("a.KSTNR", "count(*)")
    QString name;       // the output name: the alias, or the column name of a plain (qualified) column
};

struct SelectTable {
    QString name;  // upper-cased
    QString alias; // upper-cased; the name itself when the table has no alias
};

struct SelectText {
    bool isSelect = false;
    QString head;    // "select [first ..] [skip ..] [distinct]" up to the select list
    QString list;    // the select list
    QString from;    // the FROM clause without the keyword
    QString where;   // the WHERE condition without the keyword
    QString groupBy; // " group by ..." including the keyword (also HAVING); empty when absent
    QString plan;    // " plan ..." including the keyword
    QString orderBy; // the ORDER BY items without the keyword
    QString tail;    // what follows ORDER BY (ROWS, FOR UPDATE, ...), including its keyword
    bool distinct = false;
    bool isUnion = false;

    std::vector<SelectItem> items() const;
    std::vector<SelectTable> tables() const;

    // The select again, with `conditions` (each put in parentheses, joined by " and ") added to the WHERE
    // clause (whose original text is put in parentheses as well), `orderBy` as ORDER BY (unchanged when empty)
    // and `extraColumns` appended to the select list.
    QString compose(const QStringList& conditions, const QString& orderBy, const QString& extraColumns = {}) const;
};

// Splits a select. A text that is no select (or a union, whose parts cannot take conditions) has isSelect false,
// resp. isUnion true, and keeps the whole text in `head`.
SelectText splitSelect(const QString& sql);

// Splits a comma-separated list at the top level (parentheses and quotes honoured); the parts are trimmed.
QStringList splitTopLevel(const QString& text, QChar delimiter = QLatin1Char(','));

} // namespace vamo::table
