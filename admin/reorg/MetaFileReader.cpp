#include "admin/reorg/MetaFileReader.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace vamo::reorg {

namespace {

struct Block {
    QStringList lines;
    // Parallel to lines: entry k is the file line of lines[k], so section lines can report their
    // own line in errors.
    std::vector<int> lineNumbers; // counted from 1
    int firstLine = 0;
};

QString origin(const QString& fileName, int line)
{
    return (fileName + QStringLiteral("/Zeile:") + QString::number(line)).left(40);
}

// The words of a first line the way a comma text is split: blanks and commas separate, double-quoted parts stay
// together (quotes kept, so that a quoted name fails the identifier check).
QStringList firstLineWords(const QString& line)
{
    // Example: CREATE PROCEDURE "a b" x gives CREATE, PROCEDURE, "a b", x. An unclosed quote makes
    // the rest of the line one word.
    QStringList words;
    QString current;
    bool quoted = false;
    for (QChar c : line) {
        if (quoted) {
            current += c;
            if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            current += c;
            quoted = true;
        } else if (c.isSpace() || c == QLatin1Char(',')) {
            if (!current.isEmpty())
                words << std::exchange(current, QString());
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

const QSet<QString>& statementKinds()
{
    // TABLE, INDEX and FUNCTION are absent: tables and indices come from sections, functions only
    // from DECLARE EXTERNAL FUNCTION.
    static const QSet<QString> kinds = {kind::Generator, kind::Domain, kind::Exception,
                                        kind::Procedure, kind::Trigger, kind::View};
    return kinds;
}

class Reader {
public:
    Reader(MetaCatalog& catalog, const QString& fileName) : catalog_(catalog), fileName_(fileName) {}

    void read(const QString& text)
    {
        const QStringList lines = textLines(text);
        Block block;
        for (int i = 0; i < lines.size(); ++i) {
            const QString trimmed = lines[i].trimmed();
            // A "--" line closes the current block even when it is empty; parse ignores empty
            // blocks, so repeated separators do no harm.
            if (trimmed == QLatin1String("--")) {
                parse(block);
                block = {};
                continue;
            }
            if (trimmed.isEmpty())
                continue;
            if (block.lines.isEmpty())
                block.firstLine = i + 1;
            // The untrimmed line is kept, so a statement's stored text keeps its indentation.
            block.lines << lines[i];
            block.lineNumbers.push_back(i + 1);
        }
        // The last block needs no closing "--".
        parse(block);
    }

private:
    [[noreturn]] void fail(int line, const QString& what) const { throw EMetaFileError(fileName_, line, what); }

    void checkName(const QString& name, int line) const
    {
        if (!isValidIdentifier(name))
            fail(line, QStringLiteral("ungültiger Name \"%1\"").arg(name));
    }

    void parse(const Block& block)
    {
        if (block.lines.isEmpty())
            return;
        const QString first = block.lines.front().trimmed();
        // "[KUNDE.FELDER]" passes "KUNDE.FELDER" on; a "[" without a closing "]" is an error, not
        // a statement.
        if (first.startsWith(QLatin1Char('['))) {
            if (!first.endsWith(QLatin1Char(']')))
                fail(block.firstLine, QStringLiteral("Abschnittskopf ohne \"]\": %1").arg(first));
            parseSection(block, first.mid(1, first.size() - 2));
        } else if (!first.startsWith(QLatin1String("/*"))) {
            // A block that begins with a comment is an object the writer left out (an inactive trigger).
            parseStatement(block, first);
        }
    }

    void parseStatement(const Block& block, QString first)
    {
        // Only the first "(" becomes a blank, so "CREATE PROCEDURE P(A INTEGER)" yields the name
        // P; removing ";" turns "CREATE GENERATOR G;" into name G.
        const qsizetype paren = first.indexOf(QLatin1Char('('));
        if (paren >= 0)
            first[paren] = QLatin1Char(' ');
        first.remove(QLatin1Char(';'));
        const QStringList words = firstLineWords(first);
        const auto unknown = [&] {
            fail(block.firstLine, QStringLiteral("Anweisung nicht erkannt (erwartet \"CREATE GENERATOR|DOMAIN|EXCEPTION|"
                                                 "PROCEDURE|TRIGGER|VIEW Name\" oder \"DECLARE EXTERNAL FUNCTION "
                                                 "Name\"): %1")
                                      .arg(block.lines.front().trimmed().left(60)));
        };
        // unknown() throws through fail, so words[1] and words[2] are only read when there are at
        // least three words.
        if (words.size() < 3)
            unknown();
        QString objectKind;
        QString name;
        const QString verb = words[0].toUpper();
        if (statementKinds().contains(words[1].toUpper()) &&
            (verb == QLatin1String("CREATE") || verb == QLatin1String("ALTER") || verb == QLatin1String("RECREATE"))) {
            objectKind = words[1].toUpper();
            // The name keeps its case here; the catalog upper-cases it.
            name = words[2];
        } else if (words[2].compare(QLatin1String("FUNCTION"), Qt::CaseInsensitive) == 0 &&
                   verb == QLatin1String("DECLARE") &&
                   words[1].compare(QLatin1String("EXTERNAL"), Qt::CaseInsensitive) == 0) {
            if (words.size() < 4)
                fail(block.firstLine, QStringLiteral("FUNCTION ohne Namen"));
            objectKind = kind::Function;
            name = words[3];
        } else {
            unknown();
        }
        checkName(name, block.firstLine);
        // The whole block becomes the target text; a later block or file defining the same kind
        // and name replaces it and its origin.
        catalog_.addMetaObject(objectKind, name, origin(fileName_, block.firstLine), block.lines.join(QLatin1Char('\n')));
    }

    // The lines of a section block after its header: trimmed, comments (";") left out, with their line numbers.
    std::vector<std::pair<QString, int>> sectionLines(const Block& block) const
    {
        std::vector<std::pair<QString, int>> out;
        // Starts at 1 to skip the header line; i stays in step with lineNumbers.
        for (qsizetype i = 1; i < block.lines.size(); ++i) {
            const QString line = block.lines[i].trimmed();
            if (!line.startsWith(QLatin1Char(';')))
                out.emplace_back(line, block.lineNumbers[size_t(i)]);
        }
        return out;
    }

    void parseSection(const Block& block, const QString& header)
    {
        // The header splits at the first dot; "KUNDE.FELDER" goes to readColumns, while "KUNDE" or
        // any other section name goes to readIndices.
        const qsizetype dot = header.indexOf(QLatin1Char('.'));
        const QString table = (dot < 0 ? header : header.left(dot)).trimmed();
        const QString section = dot < 0 ? QString() : header.mid(dot + 1).trimmed();
        checkName(table, block.firstLine);
        const QString where = origin(fileName_, block.firstLine);
        const auto lines = sectionLines(block);
        if (section.compare(QLatin1String("FELDER"), Qt::CaseInsensitive) == 0)
            readColumns(table.toUpper(), lines, where);
        else
            readIndices(table.toUpper(), lines, where);
    }

    // Splits "NAME=value" and checks the name.
    std::pair<QString, QString> nameValue(const QString& line, int lineNo) const
    {
        // Splits at the first "=": "ORT = VARCHAR(40)" gives ORT and VARCHAR(40).
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            fail(lineNo, QStringLiteral("Zeile ohne \"=\": %1").arg(line));
        const QString name = line.left(eq).trimmed();
        checkName(name, lineNo);
        return {name, line.mid(eq + 1).trimmed()};
    }

    void readColumns(const QString& table, const std::vector<std::pair<QString, int>>& lines, const QString& where)
    {
        QStringList columns;
        for (const auto& [line, lineNo] : lines) {
            const auto [name, value] = nameValue(line, lineNo);
            if (!isValidColumnDefinition(value))
                fail(lineNo, QStringLiteral("ungültige Spaltendefinition \"%1\"").arg(line));
            // The whole line is stored, not the split parts.
            columns << line;
        }
        MetaObject* existing = catalog_.find(kind::Table, table);
        // Merge example: earlier text "A=INTEGER\nB=DATE", new lines "B=VARCHAR(10)" and
        // "C=INTEGER" give "B=DATE\nC=INTEGER\nA=INTEGER". A row holding only live text has an
        // empty RDB and is not merged.
        if (existing && !existing->RDB.isEmpty()) {
            // An earlier definition wins for the columns both define; its extra columns are appended.
            auto columnName = [](const QString& l) { return l.left(l.indexOf(QLatin1Char('='))).trimmed().toUpper(); };
            QHash<QString, qsizetype> position;
            for (qsizetype i = 0; i < columns.size(); ++i)
                position.insert(columnName(columns[i]), i);
            for (const QString& earlier : textLines(existing->RDB)) {
                const auto it = position.constFind(columnName(earlier));
                if (it != position.constEnd())
                    columns[*it] = earlier;
                else
                    columns << earlier;
            }
        }
        catalog_.addMetaObject(kind::Table, table, where, columns.join(QLatin1Char('\n')));
    }

    void readIndices(const QString& table, const std::vector<std::pair<QString, int>>& lines, const QString& where)
    {
        for (const auto& [line, lineNo] : lines) {
            const auto [name, value] = nameValue(line, lineNo);
            // Expected value: unique flag (empty or "*"), order (empty, "+" or "-"), then at least
            // one column, e.g. "IX_ORT=*,+,ORT,PLZ".
            const QStringList fields = value.split(QLatin1Char(','));
            const QString unique = fields.value(0).trimmed();
            const QString order = fields.value(1).trimmed();
            bool ok = (unique.isEmpty() || unique == QLatin1String("*")) &&
                      (order.isEmpty() || order == QLatin1String("+") || order == QLatin1String("-")) &&
                      fields.size() > 2 && !fields[2].trimmed().isEmpty();
            // Checking stops at the first empty field, so fields after it are not checked as
            // names.
            for (qsizetype i = 2; ok && i < fields.size() && !fields[i].trimmed().isEmpty(); ++i)
                ok = isValidIdentifier(fields[i].trimmed());
            if (!ok)
                fail(lineNo, QStringLiteral("ungültige Indexdefinition \"%1\"").arg(line));
            // A later line for the same index name replaces table, text and origin.
            MetaObject& row = catalog_.findOrAppend(kind::Index, name);
            row.Tablename = table;
            row.RDB = line;
            row.Herkunft = where;
        }
    }

    MetaCatalog& catalog_;
    QString fileName_;
};

} // namespace

void loadMetaText(MetaCatalog& catalog, const QString& fileName, const QString& text)
{
    // The file name only labels origins and error messages.
    Reader(catalog, fileName).read(text);
}

void loadMetaFile(MetaCatalog& catalog, const QString& path, const ProtocolSink& protocol)
{
    const QString fileName = QFileInfo(path).fileName();
    // The protocol sink is optional and is told of each file before it is read.
    if (protocol)
        protocol(QLatin1Char(' ') + fileName, 1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("Metadatendatei '%1' kann nicht gelesen werden: %2").arg(path, file.errorString()));
    loadMetaText(catalog, fileName, codec::fromWin1252(file.readAll()));
}

QStringList metaFileNames(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    // The suffix is compared without case, so "a.meta" and "B.META" both count; QDir::Files leaves
    // out directories.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files))
        if (fi.suffix().compare(QLatin1String("META"), Qt::CaseInsensitive) == 0)
            names << fi.fileName();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString ua = a.toUpper();
        const QString ub = b.toUpper();
        // Sorted without case; names that differ only in case fall back to a case-sensitive order,
        // so the load order is fixed.
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

void loadMetaFolder(MetaCatalog& catalog, const QString& folder, const ProtocolSink& protocol)
{
    // File order matters: for statements and indices the later file wins, for shared table columns
    // the earlier one.
    for (const QString& name : metaFileNames(folder))
        loadMetaFile(catalog, QDir(folder).filePath(name), protocol);
}

} // namespace vamo::reorg
