/*
 * Turns the text of a selection file into typed fields, checks and normalises the values entered
 * for them, and builds the result that is sent back as reply lines. The usual path is
 * parseSelectionFile, then applyCallValues to lay the call's values and lists over the file, then
 * evaluate. evaluate runs normalisedValue on each field and, when the file names a table, turns
 * each filled field with a column into an SQL condition and a readable one. Numbers are checked in
 * normalisedValue before literal strips their separators, so evaluate must normalise first.
 * replyBytes writes the result out.
 */
#include "plugins/selektion/Selection.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace vamo::selection {

namespace {

// STARTING is accepted here but written as STARTING WITH in SQL and as "beginnt mit" in the text
// condition.
const QStringList kOperators{QStringLiteral("="),  QStringLiteral("<>"),   QStringLiteral("<"),
                             QStringLiteral("<="), QStringLiteral(">"),    QStringLiteral(">="),
                             QStringLiteral("LIKE"), QStringLiteral("STARTING")};

// An empty type means Text, and type names match regardless of case. Any other word raises
// SelectionError naming the field.
FieldType typeOf(const QString& t, const QString& name)
{
    static const QList<std::pair<const char*, FieldType>> types{
        {"Text", FieldType::Text},       {"Zahl", FieldType::Zahl},       {"Datum", FieldType::Datum},
        {"JaNein", FieldType::JaNein},   {"Auswahl", FieldType::Auswahl}, {"Periode", FieldType::Periode}};
    if (t.isEmpty())
        return FieldType::Text;
    for (const auto& [n, type] : types)
        if (t.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return type;
    throw SelectionError(QStringLiteral("Feld %1: unbekannter Typ \"%2\"").arg(name, t));
}

bool isIdentifier(const QString& s)
{
    // A letter followed by at most 30 letters, digits, "_" or "$". This pattern is the only check
    // on table and column names that are written into the SQL text without quotes.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return re.match(s).hasMatch();
}

QString quoted(QString s)
{
    // Doubles each single quote, so O'Hara becomes 'O''Hara'.
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The value as an SQL literal of its type.
QString literal(const SelectionField& f, const QString& value)
{
    // Gets the stored form, e.g. "1234,5"; dropping dots and turning the comma into a point gives
    // the unquoted literal 1234.5.
    if (f.type == FieldType::Zahl)
        return QString(value).remove(u'.').replace(u',', u'.'); // checked to be a number before
    if (f.op == QLatin1String("LIKE"))
        return quoted(QString(value).replace(u'*', u'%').replace(u'?', u'_'));
    return quoted(value);
}

} // namespace

SelectionFile parseSelectionFile(const QString& text)
{
    SelectionFile file;
    QString section;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QSet<QString> names;
    for (const QString& raw : t.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Section names are compared in lower case. Lines outside [Selektion] and [Felder] are
            // still split at "=" but then ignored.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=", or one that starts with it, stops parsing in every section.
        if (eq <= 0)
            throw SelectionError(QStringLiteral("Zeile ohne \"=\": %1").arg(line));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("selektion")) {
            if (key.compare(QLatin1String("Titel"), Qt::CaseInsensitive) == 0)
                file.title = value;
            else if (key.compare(QLatin1String("Tabelle"), Qt::CaseInsensitive) == 0)
                file.table = value;
        } else if (section == QLatin1String("felder")) {
            // The parts are positional: caption, type, default, list, column, operator. Missing
            // parts read as empty, and an empty caption falls back to the key.
            const QStringList p = value.split(u';');
            SelectionField f;
            f.name = key;
            f.caption = p.value(0).trimmed().isEmpty() ? key : p.value(0).trimmed();
            f.type = typeOf(p.value(1).trimmed(), key);
            f.defaultValue = p.value(2).trimmed();
            for (const QString& item : p.value(3).split(u'|', Qt::SkipEmptyParts))
                f.list.append(item.trimmed());
            f.column = p.value(4).trimmed();
            const QString op = p.value(5).trimmed().toUpper();
            if (!op.isEmpty()) {
                if (!kOperators.contains(op))
                    throw SelectionError(QStringLiteral("Feld %1: unbekannter Operator \"%2\"").arg(key, op));
                f.op = op;
            }
            // Names clash regardless of case, so "von" after "VON" is refused.
            if (names.contains(key.toUpper()))
                throw SelectionError(QStringLiteral("Das Feld %1 steht zweimal in der Selektion").arg(key));
            names.insert(key.toUpper());
            file.fields.append(f);
        }
    }
    // A file that has a title but no fields is refused as well.
    if (file.fields.isEmpty())
        throw SelectionError(QStringLiteral("Die Selektion hat keine Felder"));
    return file;
}

void applyCallValues(SelectionFile& file, const vamo::plugin::Params& params)
{
    for (SelectionField& f : file.fields) {
        // Only a name the call carries replaces the default. An empty "<name>.Liste" keeps the
        // file's own list.
        if (params.has(f.name))
            f.defaultValue = params.value(f.name);
        const QString list = params.value(f.name + QStringLiteral(".Liste"));
        if (!list.isEmpty())
            f.list = list.split(u';', Qt::SkipEmptyParts);
    }
}

QString normalisedValue(const SelectionField& f, const QString& value)
{
    const QString v = value.trimmed();
    // Blank input stays empty for every type except JaNein, where it reads as NEIN.
    if (v.isEmpty() && f.type != FieldType::JaNein)
        return {};
    switch (f.type) {
    case FieldType::Text:
    // Text and Periode return the input untrimmed.
    case FieldType::Periode: return value;
    case FieldType::Zahl: {
        // Accepts "1.234,5", "1234,5" and "-12", but not "1234.5" or "1.23". "1.234,5" is returned
        // as "1234,5".
        static const QRegularExpression number(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*(,\\d+)?$|^-?\\d+(,\\d+)?$"));
        if (!number.match(v).hasMatch())
            throw SelectionError(QStringLiteral("%1: \"%2\" ist keine Zahl").arg(f.caption, v));
        return QString(v).remove(u'.');
    }
    case FieldType::Datum: {
        // Single-digit day and month are accepted: "1.2.2025" becomes "01.02.2025".
        const QDate d = QDate::fromString(v, QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            throw SelectionError(QStringLiteral("%1: \"%2\" ist kein Datum (TT.MM.JJJJ)").arg(f.caption, v));
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case FieldType::JaNein: {
        // Only the first letter counts: J, T, 1, W or Y (any case) gives JA, anything else NEIN.
        const QChar c = v.isEmpty() ? QChar(u'N') : v.front().toUpper();
        return c == u'J' || c == u'T' || c == u'1' || c == u'W' || c == u'Y' ? QStringLiteral("JA")
                                                                            : QStringLiteral("NEIN");
    }
    case FieldType::Auswahl:
        // Without a list, any value is taken.
        if (!f.list.isEmpty() && !f.list.contains(v))
            throw SelectionError(QStringLiteral("%1: \"%2\" steht nicht zur Auswahl").arg(f.caption, v));
        return v;
    }
    return v;
}

SelectionResult evaluate(const SelectionFile& file, const QString& bezeichnung, const QStringList& entered,
                         const std::optional<QSet<QString>>& columns)
{
    SelectionResult r;
    r.bezeichnung = bezeichnung.trimmed().isEmpty() ? file.title : bezeichnung.trimmed();
    r.hasTable = !file.table.isEmpty();
    // With catalogue columns, the table was already found in the catalogue, so the identifier
    // check is only needed without a connection.
    if (r.hasTable && !columns && !isIdentifier(file.table))
        throw SelectionError(QStringLiteral("Ungültiger Tabellenname \"%1\"").arg(file.table));
    QStringList text, sql;
    for (qsizetype i = 0; i < file.fields.size(); ++i) {
        const SelectionField& f = file.fields[i];
        // entered.value(i) yields an empty string past the end, so fields without an entry count
        // as empty and add no condition.
        const QString value = normalisedValue(f, entered.value(i));
        r.values.append({f.name, value});
        if (!r.hasTable || f.column.isEmpty() || value.isEmpty())
            continue;
        const bool known = columns ? columns->contains(f.column.toUpper()) : isIdentifier(f.column);
        // A column must be in the catalogue (compared upper-cased) and also be an identifier.
        if (!known || !isIdentifier(f.column))
            throw SelectionError(
                QStringLiteral("Die Spalte %1 gibt es in der Tabelle %2 nicht").arg(f.column, file.table));
        const QString op = f.op == QLatin1String("STARTING") ? QStringLiteral("STARTING WITH") : f.op;
        // Example: column "kto", operator "=" and Zahl value "1234,5" give "KTO = 1234.5". The
        // text part shows the caption with the unconverted value.
        sql.append(f.column.toUpper() + u' ' + op + u' ' + literal(f, value));
        text.append(f.caption + u' ' + (f.op == QLatin1String("STARTING") ? QStringLiteral("beginnt mit") : f.op) +
                    u' ' + value);
    }
    r.sqlWhere = sql.join(QStringLiteral(" and "));
    r.textWhere = text.join(QStringLiteral(" und "));
    return r;
}

QByteArray SelectionResult::replyBytes() const
{
    vamo::plugin::Reply reply;
    // Lines go out in this order: ModalResult, Selektion_Bezeichnung, one line per field in file
    // order, then TextWhere and SQLWhere only when there is a table.
    reply.add(QStringLiteral("ModalResult"), QStringLiteral("True"));
    reply.add(QStringLiteral("Selektion_Bezeichnung"), bezeichnung);
    for (const auto& [name, value] : values)
        reply.add(name, value);
    if (hasTable) {
        reply.add(QStringLiteral("TextWhere"), textWhere);
        reply.add(QStringLiteral("SQLWhere"), sqlWhere);
    }
    return reply.bytes();
}

} // namespace vamo::selection
