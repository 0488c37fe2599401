// Actual postings (K_BUCH, K_IDENTBUCH) stay out of closed months. This test reads every shipped metadata file
// (db/MetaDaten/*.meta, object by object, comments left out) and every C++ source outside the test and bench folders,
// lists every statement that inserts, updates or deletes postings, and fails on one that is neither behind the
// closing date read from the database nor a writer of the list below, which touch closed months by their task.
//
// A statement is an SQL text naming K_BUCH or K_IDENTBUCH after INSERT INTO, UPDATE or DELETE FROM (adjacent C++
// literals read as one); in a C++ file that names one of the two tables in a literal, also such a statement whose
// table is put in at run time ("delete from %1", "delete from " + table); and one of the two tables given to an object
// that writes it (a journal's table, a batch insert). Plan lines (K_AUTOBUCH) are no postings.
//
// Behind the closing date: in SQL the procedure or trigger reads K_BASIS.ABGERECHBIS itself; in C++ the function
// holding the statement calls a reader of the chain below, which begins with datamodule::RefreshClosingDate (each
// further reader calls an earlier one), or the statement runs only inside a function that does (a statement kept in a
// constant, run by the import run), named with the statement.
#include "SourceScan.h"

#include "admin/tests/metadaten/MetaDatenModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

using namespace vamo::test::source;

namespace {

// The readers of the closing date: the first reads it from the database, every further one calls an earlier one.
struct Reader {
    const char* name;
    const char* file; // where it is defined
};

const Reader kReaders[] = {
    {"RefreshClosingDate", "shell/datamodule/ClosingDate.cpp"},
    {"LockClosingDate", "shell/datamodule/ClosingDate.cpp"},
    {"closedMonths", "exchange/import/ClientImport.cpp"},
    {"keepOutOfClosedMonths", "exchange/import/ImportRun.cpp"},
    {"closedMonthAllowed", "postings/journal/JournalData.cpp"},
};

// A writer that touches closed months by its task.
struct ReviewedWriter {
    const char* file;     // path from the source tree's root
    const char* fragment; // a piece of the statement
    const char* reason;
};

const ReviewedWriter kReviewed[] = {
    {"postings/closing/PostingDeletion.cpp", "delete from %1 where %2",
     "the month closing and the year-end delete the postings and ident postings of the months they close (every key "
     "up to them in time order), after exporting them"},
    {"converter/steps/PostingConversion.cpp", "insert into K_BUCH",
     "the converter carries the old system's postings of every month into the new client"},
    {"converter/steps/PostingConversion.cpp", "insert into K_IDENTBUCH",
     "the converter carries the old system's ident postings of every month into the new client"},
    {"admin/newclient/DemoData.cpp", "insert into K_BUCH",
     "the demo postings of a client being created, before any month of it is closed"},
    {"admin/newclient/DemoData.cpp", "insert into K_IDENTBUCH",
     "the demo ident postings of a client being created, before any month of it is closed"},
    {"shell/datamodule/TDM_Vamo.cpp", "update K_BUCH set KTNR = KTNR",
     "the adjustment of an old database's structure at logon: every posting takes its account key from its old "
     "columns; no amount, date or month changes"},
    {"shell/datamodule/TDM_Vamo.cpp", "delete from K_BUCH",
     "the same adjustment removes the postings that have no account at all"},
    {"shell/datamodule/TDM_Vamo.cpp", "update K_IDENTBUCH set KTNR = KTNR",
     "the same adjustment of the ident postings' account keys"},
    {"masterdata/kostenstellen/AccountDelete.cpp", "delete from %1 where %2",
     "deleting an account removes the rows of every table that refer to it, postings of every month included, after "
     "the operator confirmed their counts"},
    {"masterdata/kostenstellen/AccountDelete.cpp", "update %1 set %2 where %3",
     "the same deletion's release of references (never a posting table: those are deleted)"},
};

// A statement that runs only inside a function that reads the closing date.
struct CheckedElsewhere {
    const char* file;
    const char* fragment;
    const char* guardFile;
    const char* guardFunction;
    const char* reason;
};

const CheckedElsewhere kCheckedElsewhere[] = {
    {"postings/journal/JournalData.cpp", "c.table = QStringLiteral(\"K_BUCH\"", "postings/journal/JournalData.cpp",
     "postSql",
     "the cost journal's table: every row it stores, new or changed, is checked against the closing date read under "
     "its lock in the store's transaction (a deletion goes ahead in any month)"},
    {"postings/ident/IdentRules.cpp", "c.table = QStringLiteral(\"K_IDENTBUCH\"", "postings/journal/JournalData.cpp",
     "postSql", "the ident journal's table, stored by the same journal data"},
    {"exchange/import/PostingImport.cpp", "batch_.emplace(env_.tr, QStringLiteral(\"K_BUCH\"",
     "exchange/import/ImportRun.cpp", "RunImport", "the posting import's batch insert, run by the import run after its period check"},
    {"exchange/import/PostingImport.cpp", "insert into k_buch", "exchange/import/ImportRun.cpp", "RunImport",
     "the posting import's insert, run by the import run after its period check"},
    {"exchange/import/IdentImport.cpp", "insert into k_identbuch", "exchange/import/ImportRun.cpp", "RunImport",
     "the ident import's insert, run by the import run after its period check"},
    {"exchange/import/ClientImport.cpp", "delete from", "exchange/import/ImportRun.cpp", "RunImport",
     "the deletion of an import's earlier postings, over the months the import run's period check left"},
};

const QString kPostingTables = QStringLiteral("(?:K_BUCH|K_IDENTBUCH)");

// Whether an SQL text inserts, updates or deletes postings.
bool writesPostings(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:INSERT\\s+INTO|UPDATE(?:\\s+OR\\s+INSERT\\s+INTO)?|DELETE\\s+FROM|MERGE\\s+INTO)\\s+%1\\b")
            .arg(kPostingTables),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Whether an SQL text writes a table put in at run time ("delete from %1", "insert into " + table).
bool writesATableOfRunTime(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s*(?:%\\d+\\b|$)"), QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

bool namesAPostingTable(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(kPostingTables), QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

bool callsAReader(const QString& body)
{
    for (const Reader& r : kReaders)
        if (QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(QLatin1String(r.name))).match(body).hasMatch())
            return true;
    return false;
}

struct Finding {
    QString file;
    int line = 0;
    QString text;
    bool behindReader = false;
};

// The statements of a C++ source that write postings.
std::vector<Finding> cppFindings(const QString& rel, const QString& src)
{
    const CppSource s = splitCpp(src);
    bool namesTable = false;
    for (const Literal& l : s.literals)
        namesTable = namesTable || namesAPostingTable(l.text);
    std::vector<Finding> out;
    if (!namesTable)
        return out;
    const auto behindReader = [&s](qsizetype at) {
        const auto body = enclosingBody(s.code, at);
        return body && callsAReader(s.code.mid(body->first, body->second - body->first + 1));
    };
    for (const Literal& st : statementTexts(s)) {
        if (!writesPostings(st.text) && !writesATableOfRunTime(st.text))
            continue;
        out.push_back({rel, lineAt(src, st.offset), st.text.simplified(), behindReader(st.offset)});
    }
    // A posting table given to an object that writes it: a journal's table, a batch insert.
    static const QRegularExpression table(QStringLiteral("^\\s*%1\\s*$").arg(kPostingTables), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression writer(
        QStringLiteral("(?:\\.table\\s*=\\s*(?:QStringLiteral\\s*\\(\\s*)?$|(?:TsBatchInsert|\\bbatch\\w*\\s*\\.\\s*emplace)\\b)"));
    for (const Literal& l : s.literals) {
        if (!table.match(l.text).hasMatch())
            continue;
        qsizetype b = l.offset - 1;
        while (b >= 0 && s.code[b] != u';' && s.code[b] != u'{' && s.code[b] != u'}')
            --b;
        const QString prefix = s.code.mid(b + 1, l.offset - b - 1).simplified();
        if (writer.match(prefix).hasMatch())
            out.push_back({rel, lineAt(src, l.offset), prefix + u'"' + l.text + u'"', behindReader(l.offset)});
    }
    return out;
}

// A metadata file's SQL with its comments blanked (lines kept).
QString metaSql(QString text)
{
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression iniComment(QStringLiteral("^\\s*;[^\\n]*"), QRegularExpression::MultilineOption);
    for (const QRegularExpression* re : {&block, &iniComment}) {
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        for (QRegularExpressionMatchIterator it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            spans.emplace_back(m.capturedStart(), m.capturedLength());
        }
        for (const auto& [start, length] : spans)
            for (qsizetype k = start; k < start + length; ++k)
                if (text[k] != u'\n')
                    text[k] = u' ';
    }
    return text;
}

// The statements of a metadata file that write postings, named with their procedure or trigger; behind the closing
// date when that object reads ABGERECHBIS.
std::vector<Finding> metaFindings(const QString& rel, const QString& content)
{
    static const QRegularExpression object(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+ALTER\\s+)?(?:PROCEDURE|VIEW|TRIGGER)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression statement(
        QStringLiteral("\\b(?:INSERT\\s+INTO|UPDATE(?:\\s+OR\\s+INSERT\\s+INTO)?|DELETE\\s+FROM|MERGE\\s+INTO)\\s+%1\\b[^;]*")
            .arg(kPostingTables),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression readsClosingDate(QStringLiteral("\\bABGERECHBIS\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString sql = metaSql(content);
    std::vector<std::pair<qsizetype, QString>> objects;
    for (QRegularExpressionMatchIterator it = object.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        objects.emplace_back(m.capturedStart(), m.captured(1).toUpper());
    }
    std::vector<Finding> out;
    for (size_t i = 0; i < objects.size(); ++i) {
        const qsizetype from = objects[i].first;
        const qsizetype to = i + 1 < objects.size() ? objects[i + 1].first : sql.size();
        const QString text = sql.mid(from, to - from);
        const bool behind = readsClosingDate.match(text).hasMatch();
        for (QRegularExpressionMatchIterator it = statement.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.push_back({rel, lineAt(sql, from + m.capturedStart()), objects[i].second + QStringLiteral(": ")
                                                                           + m.captured().simplified().left(160),
                           behind});
        }
    }
    return out;
}

QStringList scannedFiles(const QString& root)
{
    QStringList files;
    for (const QString& meta : QDir(root + QStringLiteral("/db/MetaDaten")).entryList({QStringLiteral("*.meta")}, QDir::Files))
        files << root + QStringLiteral("/db/MetaDaten/") + meta;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QStringList parts = QDir(root).relativeFilePath(path).split(u'/');
        // The tests and the benches fill their own databases.
        const bool skipped = parts.first() == QLatin1String("bench") || std::any_of(parts.begin(), parts.end() - 1, [](const QString& part) {
            return part == QLatin1String("tests") || part.startsWith(u'.') || part.startsWith(QLatin1String("build"));
        });
        if (!skipped)
            files << path;
    }
    files.sort();
    return files;
}

std::vector<Finding> findingsOf(const QString& root, const QString& path)
{
    const QString rel = QDir(root).relativeFilePath(path);
    const QString content = readText(path);
    return path.endsWith(QStringLiteral(".meta"), Qt::CaseInsensitive) ? metaFindings(rel, content) : cppFindings(rel, content);
}

} // namespace

TEST(ClosedMonthWriterGuard, RecognisesWritersAndTheReaderBeforeThem)
{
    struct Case {
        const char* source;
        int statements;
        int behind;
    };
    const Case cases[] = {
        {"void f() { exec(\"delete from K_BUCH where importnr = 1\"); }", 1, 0},
        {"void f(Tr& tr) { RefreshClosingDate(tr, defs); exec(\"insert into k_identbuch (A) values (1)\"); }", 1, 1},
        {"namespace a { namespace { void f() { if (!keepOutOfClosedMonths(m, n)) return;\n"
         "  exec(QStringLiteral(\"update \"\n \"K_BUCH set BETRAG = 1\")); } } }",
         1, 1},
        // The reader in another function does not count.
        {"void g() { RefreshClosingDate(db, defs); }\nvoid f() { exec(\"UPDATE K_BUCH SET X = 1\"); }", 1, 0},
        // A table put in at run time, in a file naming a posting table.
        {"const char* t = \"k_buch\";\nvoid f() { exec(QStringLiteral(\"delete from \") + t + \" where x\"); }", 1, 0},
        {"void f() { exec(QStringLiteral(\"delete from %1 where x\").arg(t)); }", 0, 0},
        // Plan lines, reads and names of other tables are none.
        {"void f() { exec(\"delete from K_AUTOBUCH where KOSTENDEF = 'PLAN'\"); exec(\"select * from K_BUCH\"); "
         "exec(\"update K_BUCH_X set A = 1\"); }",
         0, 0},
        // Comments are no statements.
        {"// delete from K_BUCH\nvoid f() {}", 0, 0},
        // A posting table given to a journal or a batch insert.
        {"Config costs() { Config c; c.table = QStringLiteral(\"K_BUCH\"); return c; }", 1, 0},
        {"void f(Tr& tr) { closedMonthAllowed(); batch_.emplace(tr, QStringLiteral(\"k_identbuch\"), cols); }", 1, 1},
        {"void f() { if (t.compare(QLatin1String(\"K_BUCH\")) == 0) return; }", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Finding> f = cppFindings(QStringLiteral("x.cpp"), QString::fromLatin1(c.source));
        EXPECT_EQ(int(f.size()), c.statements) << c.source;
        EXPECT_EQ(int(std::count_if(f.begin(), f.end(), [](const Finding& x) { return x.behindReader; })), c.behind)
            << c.source;
    }
    const QString meta = QStringLiteral(
        "CREATE PROCEDURE P1 AS BEGIN SELECT ABGERECHBIS FROM K_BASIS INTO :A; DELETE FROM K_BUCH WHERE X = 1; END\n"
        "CREATE TRIGGER T1 FOR KST AS BEGIN /* DELETE FROM K_BUCH */ UPDATE K_IDENTBUCH SET KTNR = NEW.KTNR; END\n");
    const std::vector<Finding> f = metaFindings(QStringLiteral("x.meta"), meta);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f[0].behindReader);
    EXPECT_TRUE(f[0].text.startsWith(QStringLiteral("P1: DELETE FROM K_BUCH")));
    EXPECT_FALSE(f[1].behindReader);
    EXPECT_TRUE(f[1].text.startsWith(QStringLiteral("T1: UPDATE K_IDENTBUCH")));
}

TEST(ClosedMonthWriterGuard, EveryReaderReadsTheClosingDateFromTheDatabase)
{
    const QString root = sourceRoot();
    for (size_t i = 0; i < std::size(kReaders); ++i) {
        const Reader& r = kReaders[i];
        const QString code = splitCpp(readText(root + u'/' + QLatin1String(r.file))).code;
        const std::optional<QString> body = functionBody(code, QLatin1String(r.name));
        ASSERT_TRUE(body) << "no reader " << r.name << " in " << r.file;
        if (i == 0) {
            // The first reads K_BASIS itself (its statement is a literal: the raw source holds it).
            const QString src = readText(root + u'/' + QLatin1String(r.file));
            EXPECT_TRUE(src.contains(QStringLiteral("ABGERECHBIS"), Qt::CaseInsensitive)) << r.file;
            continue;
        }
        bool callsEarlier = false;
        for (size_t k = 0; k < i; ++k)
            callsEarlier = callsEarlier
                           || QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(QLatin1String(kReaders[k].name))).match(*body).hasMatch();
        EXPECT_TRUE(callsEarlier) << r.name << " in " << r.file << " calls no earlier reader";
    }
}

TEST(ClosedMonthWriterGuard, EveryWriterOfPostingsIsBehindTheClosingDateOrAReviewedWriter)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/db/MetaDaten")).isDir()) << root.toStdString();
    const QStringList files = scannedFiles(root);
    ASSERT_GT(files.size(), 100);
    QStringList unguarded;
    std::map<const void*, QStringList> used;
    int behind = 0;
    for (const QString& path : files)
        for (const Finding& f : findingsOf(root, path)) {
            const QString where = QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.text.left(200));
            const auto matches = [&f](const char* file, const char* fragment) {
                return f.file == QLatin1String(file) && f.text.contains(QLatin1String(fragment), Qt::CaseInsensitive);
            };
            const ReviewedWriter* reviewed = nullptr;
            for (const ReviewedWriter& r : kReviewed)
                if (!reviewed && matches(r.file, r.fragment))
                    reviewed = &r;
            const CheckedElsewhere* elsewhere = nullptr;
            for (const CheckedElsewhere& e : kCheckedElsewhere)
                if (!elsewhere && matches(e.file, e.fragment))
                    elsewhere = &e;
            if (reviewed)
                used[reviewed] << where;
            if (elsewhere)
                used[elsewhere] << where;
            if (f.behindReader)
                ++behind;
            else if (!reviewed && !elsewhere)
                unguarded << where;
        }
    EXPECT_GT(behind, 0);
    EXPECT_TRUE(unguarded.isEmpty()) << "postings written without the closing date read from the database "
                                        "(datamodule::RefreshClosingDate in the writer's function, or "
                                        "K_BASIS.ABGERECHBIS in the procedure), nor reviewed:\n"
                                     << unguarded.join(u'\n').toStdString();
    for (const ReviewedWriter& r : kReviewed) {
        EXPECT_TRUE(used.count(&r)) << "the reviewed writer is gone: " << r.file << ": " << r.fragment;
        EXPECT_LE(used[&r].size(), 1) << "the reviewed writer names more than one statement: " << r.fragment << "\n"
                                      << used[&r].join(u'\n').toStdString();
    }
    for (const CheckedElsewhere& e : kCheckedElsewhere) {
        EXPECT_TRUE(used.count(&e)) << "the statement is gone: " << e.file << ": " << e.fragment;
        EXPECT_LE(used[&e].size(), 1) << "the entry names more than one statement: " << e.fragment << "\n"
                                      << used[&e].join(u'\n').toStdString();
        const QString code = splitCpp(readText(root + u'/' + QLatin1String(e.guardFile))).code;
        const std::optional<QString> body = functionBody(code, QLatin1String(e.guardFunction));
        ASSERT_TRUE(body) << "no " << e.guardFunction << " in " << e.guardFile;
        EXPECT_TRUE(callsAReader(*body)) << e.guardFunction << " in " << e.guardFile
                                         << " no longer reads the closing date before " << e.file;
    }
}
