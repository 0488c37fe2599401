// Month ranges are built by one helper: BRQ_VAMO_MONATSBEREICH in SQL, ktools::monthRange in C++ (db/README.md,
// "Month ranges"). This test reads the SQL of every shipped metadata file (db/MetaDaten/*.meta, comments left out)
// and every string literal of the C++ sources outside the test folders, and fails on a compare of a MONAT column
// (>=, <=, <, >, BETWEEN) that is neither the helper's test nor a reviewed place of the list below. Compares of
// month numbers in C++ code itself (validity checks such as "monat % 100 > 13") are no SQL and are not read.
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
    {"db/MetaDaten/vamo_verrechnung.meta", "AND B.KOSTENDEF = :SCODE AND B.MONAT >= :VON AND B.MONAT <= :BIS",
     "the calendar months of the fiscal year before a month (RVORVON..RVORBIS of BRQ_VAMO_ILH_BEREICH), 13 keys "
     "left out: no closing key belongs there"},
    {"postings/closing/PostingDeletion.cpp", "where monat <= :bismon",
     "the month closing deletes every posting up to the bound: an order of keys"},
    {"postings/closing/PostingDeletion.cpp", "where monat < :bismon and monat <= :lastmon",
     "the year-end deletes the postings before the bound, not past the last month of the bound's fiscal year: an "
     "order of keys"},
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

// The string literals of a C++ source, comments and character literals skipped (raw strings included).
std::vector<SqlText> cppLiterals(const QString& src)
{
    std::vector<SqlText> out;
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
            i = e < 0 ? n : e;
            continue;
        }
        if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            qsizetype e = src.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            countLines(i, e);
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
            i = j + 1;
            continue;
        }
        if (c == u'\'' && !(i > 0 && src[i - 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'' && src[j] != u'\n')
                j += src[j] == u'\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c == u'\n')
            ++line;
        ++i;
    }
    return out;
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

const QString kColumn = QStringLiteral("(?:\\w+\\.)?MONAT(?:\\s*\\+\\s*0)?");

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
        QStringLiteral("(?<![:\\w])%1\\s*(?:>=|<=|<(?!>)|>|(?:NOT\\s+)?BETWEEN\\b)"
                       "|(?:>=|<=|(?<![<])>|<(?![>=]))\\s*(?:\\w+\\.)?MONAT\\b(?!\\s*\\()")
            .arg(kColumn),
        QRegularExpression::CaseInsensitiveOption);
    return compare.match(sql).hasMatch();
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
        const QStringList lines = withoutHelperTests(metaSql(content)).split(u'\n');
        for (int i = 0; i < lines.size(); ++i)
            if (comparesMonths(lines[i]))
                out.push_back({rel, i + 1, lines[i].simplified()});
        return out;
    }
    for (const SqlText& literal : cppLiterals(content))
        if (comparesMonths(withoutHelperTests(literal.text)))
            out.push_back({rel, literal.line, literal.text.simplified()});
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
        {"IF (VONMONAT > BISMONAT) THEN", false},
        {"select max(monat) from k_buch", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparesMonths(withoutHelperTests(QString::fromLatin1(c.sql))), c.plain) << c.sql;
}

TEST(MonthRangeGuard, EveryMonthCompareInShippedSqlIsTheHelperOrAReviewedPlace)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/db/MetaDaten")).isDir()) << root.toStdString();
    const QStringList files = scannedFiles(root);
    ASSERT_GT(files.size(), 100);
    QStringList unreviewed;
    std::set<const ReviewedPlace*> used;
    for (const QString& path : files)
        for (const Finding& f : findingsOf(root, path)) {
            if (const ReviewedPlace* p = reviewedPlaceOf(f))
                used.insert(p);
            else
                unreviewed << QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.text.left(200));
        }
    EXPECT_TRUE(unreviewed.isEmpty()) << "month keys compared plainly; use BRQ_VAMO_MONATSBEREICH or "
                                         "ktools::monthRange, or review the place:\n"
                                      << unreviewed.join(u'\n').toStdString();
    for (const ReviewedPlace& p : kReviewed)
        EXPECT_TRUE(used.count(&p)) << "the reviewed place is gone: " << p.file << ": " << p.fragment;
}
