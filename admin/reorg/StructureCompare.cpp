/*
 * Compares each catalog row's target definition (RDB) with the live one in the database (IB) and
 * writes the differences as fixed-column protocol lines. CompareStructure walks the rows by kind
 * and name and hands each one to a Comparer. Tables and indices are compared as name=value field
 * lists, other kinds as token sequences from Tokenize. Rows that differ are marked Changed;
 * differing tables and procedures missing from the database also get Alter text for the
 * correction.
 */
#include "admin/reorg/StructureCompare.h"

#include "admin/reorg/ReservedWords.h"
#include "admin/reorg/SqlTokenizer.h"

#include <QHash>

namespace vamo::reorg {

namespace {

struct DomainParts {
    QString base;
    int length = 0;
};

// Splits a domain name into its base and, for BRQ_CHAR, a length read from up to four digits after
// the eight-character prefix. Examples: "brq_char40" gives BRQ_CHAR and 40, "BRQ_CHAR" gives
// length 0, and "BRQ_LONG" gives BRQ_LONG and 0.
DomainParts domainParts(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    if (!upper.startsWith(QLatin1String("BRQ_CHAR")))
        return {upper, 0};
    int length = 0;
    for (QChar c : QStringView(upper).mid(8, 4)) {
        if (!c.isDigit())
            break;
        length = length * 10 + c.digitValue();
    }
    return {QStringLiteral("BRQ_CHAR"), length};
}

// Tokens normalised for comparing: DATE read as TIMESTAMP, a final ";" left out.
QStringList comparableTokens(const QString& text, bool createForAlter)
{
    QStringList tokens = Tokenize(text);
    // With createForAlter a leading ALTER reads as CREATE, so "ALTER TRIGGER ..." equals "CREATE
    // TRIGGER ...". Every trailing ";" is removed, not only the last one.
    if (createForAlter && !tokens.isEmpty() && tokens.front() == QLatin1String("ALTER"))
        tokens.front() = QStringLiteral("CREATE");
    for (QString& t : tokens)
        if (t == QLatin1String("DATE"))
            t = QStringLiteral("TIMESTAMP");
    while (!tokens.isEmpty() && tokens.back() == QLatin1String(";"))
        tokens.removeLast();
    return tokens;
}

struct Line {
    QString name;
    QString value;
};

// One entry per non-blank line, split at the first '=' with both sides trimmed; a line without '='
// gives a name with an empty value. Example: " NAME = BRQ_CHAR40" gives NAME and BRQ_CHAR40.
std::vector<Line> fieldLines(const QString& text)
{
    std::vector<Line> out;
    for (const QString& line : textLines(text)) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.push_back({line.trimmed(), QString()});
        else
            out.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

// Holds the protocol sink and the kind and name still to be printed. startKind and startRow set
// them; difference prints them with its first line and then clears them, so later lines of the
// same row leave those columns blank.
class Comparer {
public:
    Comparer(const ProtocolSink& protocol) : protocol_(protocol) {}

    void header()
    {
        say(QStringLiteral("Vergleich der Datenbankstruktur"));
        say(QString());
        say(QString::asprintf("%-11s %-25s %-12s %-20s %-17s", "Typ", "Name", "Feld", "Vorgabe", "Datenbank"));
        say(QString(81, QLatin1Char('-')));
    }

    void startKind(const QString& kind) { typ_ = kind; }
    void startRow(const QString& name) { name_ = name; }

    void difference(const QString& feld, const QString& vorgabe, const QString& datenbank)
    {
        // A blank line separates the first difference of a new kind from what came before.
        if (!typ_.isEmpty())
            say(QString());
        say(differenceLine(typ_, name_, feld, vorgabe, datenbank));
        typ_.clear();
        name_.clear();
    }

    // TABLE and INDEX rows; returns whether the row differs.
    bool compareFieldLists(MetaObject& row)
    {
        const bool isTable = row.Typ == kind::Table;
        // An object only in the database is never a difference. One missing from the database is
        // reported as a single line without Alter text.
        if (row.RDB.isEmpty())
            return false;
        if (row.IB.isEmpty()) {
            difference(QString(), QStringLiteral("X"), QStringLiteral("-"));
            return true;
        }
        const std::vector<Line> target = fieldLines(row.RDB);
        const std::vector<Line> live = fieldLines(row.IB);
        // Fields are matched by upper-cased name, so the case of a field name never counts; their
        // values are compared as tokens.
        QHash<QString, const Line*> targetByName;
        for (const Line& l : target)
            targetByName.insert(l.name.toUpper(), &l);
        QHash<QString, bool> liveNames;
        QStringList changes;
        bool differs = false;
        for (const Line& l : live) {
            liveNames.insert(l.name.toUpper(), true);
            const Line* t = targetByName.value(l.name.toUpper());
            // A live field missing from the target is skipped, so no field is ever reported for
            // removal.
            if (!t || comparableTokens(t->value, false) == comparableTokens(l.value, false))
                continue;
            if (!isTable) {
                // For an index, the table name goes into the field column.
                difference(row.Tablename, t->value, l.value);
                differs = true;
            } else if (DomainChangeAllowed(l.value, t->value)) {
                changes << QLatin1Char('*') + l.name + QLatin1Char('=') + t->value;
                difference(l.name, t->value, l.value);
                differs = true;
            } else {
                // A change that is not allowed is shown marked "  **" but does not count: a row
                // whose only differences are of this kind is not flagged.
                difference(l.name, t->value, l.value + QLatin1String("  **"));
            }
        }
        for (const Line& t : target) {
            if (liveNames.contains(t.name.toUpper()))
                continue;
            // A target field missing from the database is recorded as "+name=value".
            changes << QLatin1Char('+') + t.name + QLatin1Char('=') + t.value;
            difference(t.name, t.value, QStringLiteral("+"));
            differs = true;
        }
        if (differs && isTable)
            row.Alter = changes.join(QLatin1Char('\n'));
        return differs;
    }

    bool compareStatement(MetaObject& row)
    {
        if (row.RDB.isEmpty()) {
            // The one exception to leaving objects only in the database alone: an external function that hides
            // a built-in one of the engine is dropped (what uses it then calls the built-in).
            if (row.Typ != kind::Function || row.IB.isEmpty() || !isBuiltinFunctionName(row.Name))
                return false;
            difference(QString(), QStringLiteral("-"), QStringLiteral("X"));
            return true;
        }
        QString created;
        // A procedure missing from the database gets a stub with its header and an empty body,
        // stored as Alter only when the row differs below.
        if (row.Typ == kind::Procedure && row.IB.isEmpty())
            created = emptyProcedureText(row.RDB);
        const bool procOrTrigger = row.Typ == kind::Procedure || row.Typ == kind::Trigger;
        // For procedures and triggers, ALTER and CREATE compare as equal.
        if (sameStatement(row.RDB, row.IB, procOrTrigger))
            return false;
        // The database column shows "-" when the object is missing there and "X" when it differs.
        difference(QString(), QStringLiteral("X"), row.IB.isEmpty() ? QStringLiteral("-") : QStringLiteral("X"));
        if (!created.isEmpty())
            row.Alter = created;
        return true;
    }

private:
    void say(const QString& text)
    {
        // Without a sink nothing is printed; every line goes out at level 1.
        if (protocol_)
            protocol_(text, 1);
    }

    // Held by reference, so a Comparer must not outlive the sink it was given.
    const ProtocolSink& protocol_;
    QString typ_;
    QString name_;
};

} // namespace

// Only widening changes are allowed. Two BRQ_CHAR domains need a strictly longer target: 10 to 20
// is allowed, 20 to 10 or 20 to 20 is not. Any other pair must appear in the table, and a BRQ_CHAR
// target must also reach the rule's minimum, so BRQ_LONG may become BRQ_CHAR11 but not BRQ_CHAR10.
// BRQ_SHORT to BRQ_LONG is allowed; the reverse is not listed and answers false.
bool DomainChangeAllowed(const QString& live, const QString& target)
{
    const DomainParts l = domainParts(live);
    const DomainParts t = domainParts(target);
    const QString charBase = QStringLiteral("BRQ_CHAR");
    if (l.base == charBase && t.base == charBase)
        return l.length < t.length;
    struct Rule {
        const char* live;
        const char* target;
        int minLength; // for a BRQ_CHAR target
    };
    static const Rule rules[] = {
        {"BRQ_FLOAT", "BRQ_CHAR", 24}, {"BRQ_LONG", "BRQ_CHAR", 11}, {"BRQ_SHORT", "BRQ_CHAR", 11},
        {"BRQ_LONG", "BRQ_FLOAT", 0},  {"BRQ_SHORT", "BRQ_LONG", 0}, {"BRQ_SHORT", "BRQ_FLOAT", 0},
        {"BRQ_DATE", "BRQ_CHAR", 25},
    };
    for (const Rule& r : rules)
        if (l.base == QLatin1String(r.live) && t.base == QLatin1String(r.target))
            return t.base != charBase || t.length >= r.minLength;
    return false;
}

QString differenceLine(const QString& typ, const QString& name, const QString& feld, const QString& vorgabe,
                       const QString& datenbank)
{
    // Builds a 100-character blank line and writes each field at its 1-based column, cut to its
    // width. Trailing blanks are then removed, so an empty last column leaves no padding.
    QString line(100, QLatin1Char(' '));
    auto put = [&line](int position, int width, const QString& text) {
        const QString part = text.left(width);
        line.replace(position - 1, part.size(), part);
    };
    put(1, 11, typ);
    put(13, 37, name);
    put(39, 12, feld);
    put(52, 20, vorgabe);
    put(73, 20, datenbank);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

bool sameStatement(const QString& a, const QString& b, bool createForAlter)
{
    return comparableTokens(a, createForAlter) == comparableTokens(b, createForAlter);
}

QString emptyProcedureText(const QString& target)
{
    const QStringList tokens = Tokenize(target);
    QString text = QStringLiteral("CREATE");
    // Replaces the first token with CREATE and keeps the following tokens up to and including the
    // first AS. Example: "create procedure P (A integer) as begin ... end" gives "CREATE PROCEDURE
    // P ( A INTEGER ) AS BEGIN EXIT; END". Without an AS, every token is kept before the empty
    // body.
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        text += QLatin1Char(' ') + tokens[i];
        if (tokens[i].compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
            break;
    }
    return text + QLatin1String(" BEGIN EXIT; END");
}

int CompareStructure(MetaCatalog& catalog, const ProtocolSink& protocol)
{
    Comparer comparer(protocol);
    comparer.header();
    int flagged = 0;
    QString previousKind;
    for (MetaObject* row : catalog.byKindAndName()) {
        // startKind is called only when the kind changes, which relies on byKindAndName returning
        // the rows grouped by kind.
        if (row->Typ != previousKind) {
            previousKind = row->Typ;
            comparer.startKind(row->Typ);
        }
        comparer.startRow(row->Name);
        const bool differs = (row->Typ == kind::Table || row->Typ == kind::Index) ? comparer.compareFieldLists(*row)
                                                                                    : comparer.compareStatement(*row);
        if (differs) {
            // Changed is only ever set here, never cleared, so a row marked earlier stays marked
            // even when it no longer differs.
            row->Changed = true;
            ++flagged;
        }
    }
    return flagged;
}

} // namespace vamo::reorg
