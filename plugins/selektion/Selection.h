#pragma once
// A selection file (*.sel, windows-1252): a title and the fields the operator fills in.
//   [Selektion]  Titel=<text>, Tabelle=<table whose rows the selection filters; optional>
//   [Felder]     <name>=Beschriftung;Typ;Vorgabe;Liste;Spalte;Operator
// Typ: Text, Zahl, Datum, JaNein, Auswahl (one of Liste, items separated by "|"), Periode (a period label, the
// list from the call's "<name>.Liste"). Spalte and Operator (=, <>, <, <=, >, >=, LIKE, STARTING) put a filled
// field into the conditions TextWhere and SQLWhere; without Tabelle there are none.
// The reply: ModalResult=True, Selektion_Bezeichnung, one line <name>=<value> per field, and with a table
// TextWhere and SQLWhere.
#include "plugins/common/PluginText.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::selection {

class SelectionError : public vamo::plugin::PluginError {
public:
    using PluginError::PluginError;
};

enum class FieldType { Text, Zahl, Datum, JaNein, Auswahl, Periode };

struct SelectionField {
    QString name;
    QString caption;
    FieldType type = FieldType::Text;
    QString defaultValue;
    QStringList list;
    QString column;
    QString op = QStringLiteral("=");
};

struct SelectionFile {
    QString title;
    QString table;
    QList<SelectionField> fields;
};

// Raises SelectionError for an unknown type or operator, a field without name or a second field of a name.
SelectionFile parseSelectionFile(const QString& text);

// What the caller hands over: "<name>" replaces the default of a field, "<name>.Liste" (";" separated) its list.
void applyCallValues(SelectionFile& file, const vamo::plugin::Params& params);

// A typed value in its stored form: numbers with decimal comma, dates "dd.MM.yyyy", JaNein "JA" or "NEIN".
// Raises SelectionError (naming the caption) for a value the type does not take; empty stays empty.
QString normalisedValue(const SelectionField& field, const QString& value);

struct SelectionResult {
    QString bezeichnung;
    QList<std::pair<QString, QString>> values; // per field, in order
    QString textWhere;
    QString sqlWhere;
    bool hasTable = false;
    QByteArray replyBytes() const;
};

// The result for the entered values (one per field, in order). `columns`: the upper-cased columns of the table
// from the database catalogue; without them (no connection) table and columns must be plain identifiers. A
// column the table lacks raises SelectionError.
SelectionResult evaluate(const SelectionFile& file, const QString& bezeichnung, const QStringList& entered,
                         const std::optional<QSet<QString>>& columns);

} // namespace vamo::selection
