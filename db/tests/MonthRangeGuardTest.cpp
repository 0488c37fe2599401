// Month ranges are built by one helper: BRQ_VAMO_MONATSBEREICH in SQL, ktools::monthRange in C++ (db/README.md,
// "Month ranges"). This test reads the SQL of every shipped metadata file (db/MetaDaten/*.meta, comments left out)
// and every string literal of the C++ sources outside the test folders, and fails on a compare of a MONAT column
// (>=, <=, <, >, BETWEEN) that is neither the helper's test nor a reviewed place of the list below; a month key is
// MONAT or any name ending in MONAT (VONMONAT, BISMONAT, :vonmonat). The C++ code itself (literals and comments
// left out) fails on a compare of a variable whose name holds "monat" with another value (validity checks against
// a small number such as "monat > 0" pass): keys compare in the order of time or through ktools::monthRange. A
// reviewed place names one line.
// The helper's test is "((MONAT >= :RVON AND MONAT <= :RBIS AND <not a 13 key>) OR MONAT = :RM13)", optionally
// behind the index bounds "MONAT >= :VON AND MONAT <= :BIS AND"; ktools::monthRange writes its text at run time.
#include "admin/tests/metadaten/MetaDatenModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// A place that compares month keys plainly on purpose.
struct ReviewedPlace {
    const char* file;     // path from the source tree's root
    const char* fragment; // a piece of the line (SQL of a .meta file) or string literal (C++) holding the compare
    const char* reason;
};

const ReviewedPlace kReviewed[] = {
    {"db/MetaDaten/vamo_verrechnung.meta", "IF (MONAT >= ENDE) THEN",
     "a run steps along the calendar months up to its last one (BRQ_VAMO_ILH_NAECHST): an order of keys"},
    {"db/MetaDaten/vamo_verrechnung.meta", "A.MONAT + 0 BETWEEN :MLO AND :MHI",
     "index bounds around the whole range; the helper's test on the same line set follows"},
    {"db/MetaDaten/vamo_verrechnung.meta",
     "BRQ_VAMO_ILH_VORHER: AND B.KOSTENDEF = :SCODE AND B.MONAT >= :VON AND B.MONAT <= :BIS",
     "the calendar months of the fiscal year before a month (RVORVON..RVORBIS of BRQ_VAMO_ILH_BEREICH), 13 keys "
     "left out: no closing key belongs there"},
    {"db/MetaDaten/vamo_verrechnung.meta",
     "BRQ_VAMO_ILH_VORKONTO: AND B.KOSTENDEF = :SCODE AND B.MONAT >= :VON AND B.MONAT <= :BIS",
     "the same calendar months of the fiscal year before a month, on one receiver"},
    {"db/MetaDaten/vamo_verrechnung.meta", "OR BISMONAT IS NULL OR VONMONAT > BISMONAT OR",
     "the run refuses a reversed range; its bounds are periods of the run form's fiscal year, whose keys (its "
     "closing key last) ascend in the order of time"},
    {"postings/closing/PostingDeletion.cpp", "Select count(*) anz from k_buch where monat <= :bismon",
     "the month closing deletes every posting up to the bound: an order of keys (count of the postings)"},
    {"postings/closing/PostingDeletion.cpp", "Select * from k_buch where monat <= :bismon",
     "the month closing's postings up to the bound, read for the archive"},
    {"postings/closing/PostingDeletion.cpp", "delete from k_buch where monat <= :bismon",
     "the month closing's deletion of the postings up to the bound"},
    {"postings/closing/PostingDeletion.cpp", "Select count(*) anz from k_identbuch where monat <= :bismon",
     "the month closing's count of the ident postings up to the bound"},
    {"postings/closing/PostingDeletion.cpp", "Select * from k_identbuch where monat <= :bismon",
     "the month closing's ident postings up to the bound, read for the archive"},
    {"postings/closing/PostingDeletion.cpp", "delete from k_identbuch where monat <= :bismon",
     "the month closing's deletion of the ident postings up to the bound"},
    {"postings/closing/PostingDeletion.cpp", "Select count(*) anz from k_buch where monat < :bismon and monat <= :lastmon",
     "the year-end deletes the postings before the bound, not past the last month of the bound's fiscal year: an "
     "order of keys (count of the postings)"},
    {"postings/closing/PostingDeletion.cpp", "Select * from k_buch where monat < :bismon and monat <= :lastmon",
     "the year-end's postings before the bound, read for the archive"},
    {"postings/closing/PostingDeletion.cpp", "delete from k_buch where monat < :bismon and monat <= :lastmon",
     "the year-end's deletion of the postings before the bound"},
    {"postings/closing/PostingDeletion.cpp",
     "Select count(*) anz from k_identbuch where monat < :bismon and monat <= :lastmon",
     "the year-end's count of the ident postings before the bound"},
    {"postings/closing/PostingDeletion.cpp", "Select * from k_identbuch where monat < :bismon and monat <= :lastmon",
     "the year-end's ident postings before the bound, read for the archive"},
    {"postings/closing/PostingDeletion.cpp", "delete from k_identbuch where monat < :bismon and monat <= :lastmon",
     "the year-end's deletion of the ident postings before the bound"},
    {"postings/closing/ClosingMonth.cpp", "if (closed < fy.startMonat) {",
     "the month of a closing date (a calendar month, never a closing key) before the fiscal year's first month"},
    {"postings/closing/ClosingMonth.cpp", "} else if (closed >= fy.endMonat) {",
     "the month of a closing date at or after the fiscal year's last month"},
    {"postings/journal/DateCompletion.cpp", "if (m > fy.endMonat)",
     "the month of a typed date (a calendar month) after the fiscal year's last month"},
    {"postings/journal/DateCompletion.cpp", "return m < fy.startMonat && aktper != 13",
     "the month of a typed date before the fiscal year's first month"},
    {"shell/ktools/FiscalYear.cpp", "if (g < fy.startMonat)",
     "the month of the closing date (a calendar month) before the fiscal year's first month"},
    {"shell/ktools/FiscalYear.cpp", "if (g < fy.endMonat)",
     "the month of the closing date before the fiscal year's last month"},
    {"postings/ident/IdentRules.cpp", "if (row.monat < 190001)",
     "a validity check of the row's key: one before 1900 is no month"},
    {"postings/journal/RowCheck.cpp", "if (row.monat < 190001)",
     "a validity check of the row's key: one before 1900 is no month"},
    {"postings/journal/JournalInfo.cpp", "if (p.monat > 190000) {",
     "a validity check of the row's key before it is shown as a period"},
    {"shell/ktools/MonthRange.cpp", "if (firstStart < r.fromMonat)",
     "the helper: the first fiscal-year start at or after the range's first calendar month"},
    {"shell/ktools/MonthRange.cpp", "if (lastEnd >= r.toMonat)",
     "the helper: the last fiscal-year end before the range's last calendar month"},
    {"shell/ktools/MonthRange.cpp", "return monat >= fromMonat && monat <= toMonat;",
     "the helper's own test of a calendar month"},
    {"shell/ktools/MonthRange.cpp", "monat >= innerClosingFrom && monat <= innerClosingTo",
     "the helper's own test of a closing key among the closing keys inside the range"},
    {"bench/bab_ref/BabRefBench.cpp", "where monat >= 202501 and monat <= 202512",
     "the raw reference the sheet procedure is timed against, over the twelve calendar months of the bench's "
     "January year: no closing key lies between them"},
    {"bench/bab_sheet/BabSheetBench.cpp", "where monat >= 202501 and monat <= 202512",
     "the raw reference the sheet is timed against, over the twelve calendar months of the bench's January year"},
    {"bench/plan_quantities_bench.cpp", "where MONAT >= :von and MONAT <= :bis",
     "the raw reference read of the bench's January year 202401..202413 (its own closing key is its last key)"},
};

QString sourceRoot()
{
    QDir dir(vamo::metadaten::metaDatenFolder());
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

// A piece of SQL text and the line of the file it begins on.
struct SqlText {
    int line = 1;
    QString text;
};

// A C++ source split: its string literals (raw strings included), and its code with comments and literals blanked
// (lines kept).
struct CppSource {
    std::vector<SqlText> literals;
    QString code;
};

CppSource splitCpp(const QString& src)
{
    std::vector<SqlText> out;
    QString code = src;
    const auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < code.size(); ++k)
            if (code[k] != u'\n')
                code[k] = u' ';
    };
    int line = 1;
    const qsizetype n = src.size();
    const auto countLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (src[k] == u'\n')
                ++line;
    };
    static const QRegularExpression rawStart(QStringLiteral("\\G(?:u8|u|U|L)?R\"([^(\\s]{0,16})\\("));
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
            const qsizetype e = src.indexOf(u'\n', i);
            blank(i, e < 0 ? n : e);
            i = e < 0 ? n : e;
            continue;
        }
        if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            qsizetype e = src.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            countLines(i, e);
            blank(i, e);
            i = e;
            continue;
        }
        if ((c == u'R' || c == u'u' || c == u'U' || c == u'L') && (i == 0 || !(src[i - 1].isLetterOrNumber() || src[i - 1] == u'_'))) {
            const QRegularExpressionMatch m = rawStart.match(src, i);
            if (m.hasMatch()) {
                const QString close = QLatin1Char(')') + m.captured(1) + QLatin1Char('"');
                const qsizetype s = m.capturedEnd(0);
                qsizetype e = src.indexOf(close, s);
                if (e < 0)
                    e = n;
                out.push_back({line, src.mid(s, e - s)});
                countLines(i, e);
                blank(i, e + close.size());
                i = e + close.size();
                continue;
            }
        }
        if (c == u'"') {
            QString text;
            qsizetype j = i + 1;
            while (j < n && src[j] != u'"' && src[j] != u'\n') {
                if (src[j] == u'\\' && j + 1 < n) {
                    text += src.mid(j, 2);
                    j += 2;
                } else {
                    text += src[j++];
                }
            }
            out.push_back({line, text});
            blank(i, j + 1);
            i = j + 1;
            continue;
        }
        if (c == u'\'' && !(i > 0 && src[i - 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'' && src[j] != u'\n')
                j += src[j] == u'\\' ? 2 : 1;
            blank(i, j + 1);
            i = j + 1;
            continue;
        }
        if (c == u'\n')
            ++line;
        ++i;
    }
    return {out, code};
}


// A metadata file's text with its comments ("/* */" and ";" lines of the sections) blanked, lines kept.
QString metaSql(QString text)
{
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression iniComment(QStringLiteral("^\\s*;[^\\n]*"), QRegularExpression::MultilineOption);
    for (const QRegularExpression* re : {&block, &iniComment}) {
        QRegularExpressionMatchIterator it = re->globalMatch(text);
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        while (it.hasNext()) {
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

// A month key: the column MONAT, any column, variable or parameter whose name ends in MONAT (VONMONAT, BISMONAT,
// :vonmonat, RMONAT), optionally qualified by a table alias and written "+ 0".
const QString kColumn = QStringLiteral("(?::|\\w+\\.)?\\w*MONAT(?:\\s*\\+\\s*0)?");

// The helper's test (with its optional index bounds) blanked out.
QString withoutHelperTests(QString text)
{
    const QString m = kColumn;
    const QString bound = QStringLiteral(":?\\w+");
    const QString notClosing = QStringLiteral("(?:\\(\\s*%1\\s*-\\s*FLOOR\\s*\\(\\s*%1\\s*/\\s*100\\s*\\)\\s*\\*\\s*100\\s*\\)"
                                              "|MOD\\s*\\(\\s*%1\\s*,\\s*100\\s*\\))\\s*<>\\s*13")
                                   .arg(m);
    static const QRegularExpression helper(
        QStringLiteral("(?:%1\\s*>=\\s*%2\\s+AND\\s+%1\\s*<=\\s*%2\\s+AND\\s+\\(\\s*)?"
                       "\\(\\s*%1\\s*>=\\s*%2\\s+AND\\s+%1\\s*<=\\s*%2\\s+AND\\s+%3\\s*\\)\\s*OR\\s+%1\\s*=\\s*%2")
            .arg(m, bound, notClosing),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = helper.globalMatch(text);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const QRegularExpressionMatch x = it.next();
        spans.emplace_back(x.capturedStart(), x.capturedLength());
    }
    for (const auto& [start, length] : spans)
        for (qsizetype k = start; k < start + length; ++k)
            if (text[k] != u'\n')
                text[k] = u' ';
    return text;
}

// Whether the SQL text compares a MONAT column with >=, <=, <, > or BETWEEN.
bool comparesMonths(const QString& sql)
{
    static const QRegularExpression compare(
        QStringLiteral("(?<![:.\\w])%1\\s*(?:>=|<=|<(?!>)|>|(?:NOT\\s+)?BETWEEN\\b)"
                       "|(?:>=|<=|(?<![<])>|<(?![>=]))\\s*(?::|\\w+\\.)?\\w*MONAT\\b(?!\\s*\\()")
            .arg(kColumn),
        QRegularExpression::CaseInsensitiveOption);
    return compare.match(sql).hasMatch();
}

// Whether a line of C++ code (literals and comments blanked) compares a variable holding a month key (a name with
// "monat" in it: monat, fromMonat, r.toMonat) with <, <=, > or >= against anything but a small number (validity
// checks such as "monat > 0" compare no two keys). Keys compare in the order of time (ktools::monthOrder) or by
// ktools::monthRange, never plainly: on a July year 202413 comes before 202407.
bool comparesMonthsInCode(const QString& code)
{
    static const QRegularExpression compare(
        QStringLiteral("(?<![\\w.>])(?:\\w+(?:\\.|->))*\\w*monat\\w*\\b(?!\\s*\\()\\s+(?:<=|>=|<(?![<=])|>(?![>=]))"
                       "(?!\\s*-?\\d{1,3}\\b)\\s"
                       "|\\s(?:<=|>=|<(?![<=])|>(?![>=]))\\s+(?:\\w+(?:\\.|->))*\\w*monat\\w*\\b(?!\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    return compare.match(code).hasMatch();
}

struct Finding {
    QString file;
    int line = 0;
    QString text;
};

// The plain month compares of the SQL texts of one file.
std::vector<Finding> findingsOf(const QString& root, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString rel = QDir(root).relativeFilePath(path);
    const QString content = QString::fromLatin1(file.readAll());
    std::vector<Finding> out;
    if (path.endsWith(QStringLiteral(".meta"), Qt::CaseInsensitive)) {
        // A line is named with the procedure, view or trigger it belongs to ("BRQ_VAMO_ILH_VORKONTO: ..."), so that
        // a reviewed place names one line even where two procedures share its text.
        static const QRegularExpression object(
            QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+ALTER\\s+)?(?:PROCEDURE|VIEW|TRIGGER)\\s+(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        const QStringList lines = withoutHelperTests(metaSql(content)).split(u'\n');
        QString name;
        for (int i = 0; i < lines.size(); ++i) {
            if (const QRegularExpressionMatch m = object.match(lines[i]); m.hasMatch())
                name = m.captured(1).toUpper();
            if (comparesMonths(lines[i]))
                out.push_back({rel, i + 1, name + QStringLiteral(": ") + lines[i].simplified()});
        }
        return out;
    }
    const CppSource source = splitCpp(content);
    for (const SqlText& literal : source.literals)
        if (comparesMonths(withoutHelperTests(literal.text)))
            out.push_back({rel, literal.line, literal.text.simplified()});
    const QStringList lines = source.code.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (comparesMonthsInCode(lines[i]))
            out.push_back({rel, i + 1, lines[i].simplified()});
    return out;
}

// Every shipped metadata file and every C++ source outside the test folders and the build trees.
QStringList scannedFiles(const QString& root)
{
    QStringList files;
    for (const QString& meta : QDir(root + QStringLiteral("/db/MetaDaten")).entryList({QStringLiteral("*.meta")}, QDir::Files))
        files << root + QStringLiteral("/db/MetaDaten/") + meta;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QStringList parts = QDir(root).relativeFilePath(path).split(u'/');
        const bool skipped = std::any_of(parts.begin(), parts.end() - 1, [](const QString& part) {
            return part == QLatin1String("tests") || part.startsWith(u'.') || part.startsWith(QLatin1String("build"));
        });
        if (!skipped)
            files << path;
    }
    files.sort();
    return files;
}

const ReviewedPlace* reviewedPlaceOf(const Finding& f)
{
    for (const ReviewedPlace& p : kReviewed)
        if (f.file == QLatin1String(p.file) && f.text.contains(QLatin1String(p.fragment), Qt::CaseInsensitive))
            return &p;
    return nullptr;
}

} // namespace

TEST(MonthRangeGuard, RecognisesPlainComparesAndTheHelpersTest)
{
    struct Case {
        const char* sql;
        bool plain;
    };
    const Case cases[] = {
        {"select * from k_buch where monat >= :von and monat <= :bis", true},
        {"where a.monat + 0 >= :von", true},
        {"where b.monat >= :monat)", true},
        {"and :von <= monat", true},
        {"WHERE MONAT BETWEEN :VON AND :BIS", true},
        {"IF (MONAT >= ENDE) THEN", true},
        {"WHERE ((MONAT >= :MV AND MONAT <= :MB AND (MONAT - FLOOR(MONAT / 100) * 100) <> 13) OR MONAT = :M13)", false},
        {"WHERE KTNR = :KTNR AND MONAT + 0 >= :VON AND MONAT + 0 <= :BIS AND ((MONAT + 0 >= :MV AND MONAT + 0 <= :MB "
         "AND (MONAT - FLOOR(MONAT / 100) * 100) <> 13) OR MONAT + 0 = :M13)",
         false},
        {"SUM(CASE WHEN (MONAT >= :MV AND MONAT <= :MB AND MOD(MONAT, 100) <> 13) OR MONAT = :M13 THEN ISTMENGE END)", false},
        {"where mod(monat, 100) <> 13 and monat = :monat", false},
        {"IF (VONMONAT > BISMONAT) THEN", true}, // an order of keys: 202413 comes before 202407 on a July year
        {"where :vonmonat <= k.monat", true},
        {"and t.bismonat >= :monat", true},
        {"where vonmonat = :vonmonat and bismonat = :bismonat", false},
        {"select max(monat) from k_buch", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparesMonths(withoutHelperTests(QString::fromLatin1(c.sql))), c.plain) << c.sql;
}

TEST(MonthRangeGuard, RecognisesComparesOfMonthKeysInCode)
{
    struct Case {
        const char* code;
        bool plain;
    };
    const Case cases[] = {
        {"if (monat < from_ || monat > to_) {", true},
        {"if (monat < fromMonat || monat > toMonat) {", true},
        {"return a.fromMonat <= b;", true},
        {"if (lower >= r.toMonat)", true},
        {"if (monat > 0)", false},
        {"if (monat % 100 > 12)", false},
        {"const int m = monat / 100;", false},
        {"if (fromMonat == toMonat)", false},
        {"std::vector<int> monate;", false},
        {"std::optional<int> monat = first;", false},
        {"if (months.contains(monat))", false},
        {"monthOrder(a, s) < monthOrder(monat, s)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparesMonthsInCode(QString::fromLatin1(c.code)), c.plain) << c.code;
}

TEST(MonthRangeGuard, EveryMonthCompareInShippedSqlIsTheHelperOrAReviewedPlace)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/db/MetaDaten")).isDir()) << root.toStdString();
    const QStringList files = scannedFiles(root);
    ASSERT_GT(files.size(), 100);
    QStringList unreviewed;
    std::map<const ReviewedPlace*, QStringList> used;
    for (const QString& path : files)
        for (const Finding& f : findingsOf(root, path)) {
            const QString where = QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.text.left(200));
            if (const ReviewedPlace* p = reviewedPlaceOf(f))
                used[p] << where;
            else
                unreviewed << where;
        }
    EXPECT_TRUE(unreviewed.isEmpty()) << "month keys compared plainly; use BRQ_VAMO_MONATSBEREICH or "
                                         "ktools::monthRange (ktools::monthOrder for an order of keys), or review "
                                         "the place:\n"
                                      << unreviewed.join(u'\n').toStdString();
    for (const ReviewedPlace& p : kReviewed) {
        EXPECT_TRUE(used.count(&p)) << "the reviewed place is gone: " << p.file << ": " << p.fragment;
        // A reviewed place is one line: a fragment that fits several would let a new compare through unread.
        EXPECT_LE(used[&p].size(), 1) << "the reviewed place names more than one line: " << p.fragment << "\n"
                                      << used[&p].join(u'\n').toStdString();
    }
}
