// Month ranges are built by one helper: BRQ_VAMO_MONATSBEREICH in SQL, ktools::monthRange in C++ (db/README.md,
// "Month ranges"). This test reads the SQL of every shipped metadata file (db/MetaDaten/*.meta, comments left out)
// and every string literal of the C++ sources outside the test folders, and fails on a compare of a month key
// (>=, <=, <, >, BETWEEN) that is neither the helper's test nor a reviewed place of the list below. A month key is
// any name that holds one, however it is named: MONAT or any name ending in MONAT (VONMONAT, :vonmonat), the keys
// given to BRQ_VAMO_MONATSBEREICH and returned by it (VON, BIS, MV, MB, M13), a name given a key built as
// "year * 100 + month" (ABGM), selected INTO from a month column (M) or copied from a key, and, in turn, every name
// compared with a key. The C++ code itself (literals and comments left out) fails on a compare of a key with
// another value (validity checks against a small number such as "monat > 0" pass); a key there is a name holding
// "monat" or ending in "mon" (bismon, vonMon), or one given such a name's value. Keys compare in the order of time
// or through ktools::monthRange. A reviewed place names one line.
// The helper's test is "((MONAT >= :MV AND MONAT <= :MB AND <not a 13 key>) OR MONAT = :M13 OR (MONAT >= :M13V AND
// MONAT <= :M13B AND <a 13 key>))" on the helper's five results; ktools::monthRange writes its text at run time.
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "SourceScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <QSet>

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
     "BRQ_VAMO_ILH_KOSTEN: MLO = CASE WHEN COALESCE(M13, 0) > 0 AND (M13 < VON OR VON > BIS) THEN M13 ELSE VON END;",
     "the lower index bound of a base: the smaller of its first calendar month and its 13 key"},
    {"db/MetaDaten/vamo_verrechnung.meta",
     "BRQ_VAMO_ILH_KOSTEN: MHI = CASE WHEN COALESCE(M13, 0) > BIS OR VON > BIS THEN COALESCE(M13, 0) ELSE BIS END;",
     "the upper index bound of a base: the larger of its last calendar month and its 13 key"},
    {"db/MetaDaten/vamo_verrechnung.meta", "BRQ_VAMO_ILH_LAUF: IF (((M - FLOOR(M / 100) * 100) <> 13 AND M <= ABGM)",
     "a run refuses a closed month: a calendar month against the closed calendar month, a 13 key by its fiscal "
     "year's last month ENDE"},
    {"db/MetaDaten/vamo_trigger.meta", "BRQ_VAMO_VERRECH_BD: IF ((ENDE IS NULL AND M > ABGM) OR (ENDE IS NOT NULL AND ABGM <= ENDE))",
     "a definition with postings in an open month is not deleted: a calendar month (ENDE NULL) against the closed "
     "calendar month, a 13 key by its fiscal year's last month ENDE"},
    {"db/MetaDaten/vamo_hilfsprozeduren.meta", "BRQ_VAMO_MONATSBEREICH: IF (Y * 100 + SM < RVON) THEN",
     "the helper: the first fiscal-year start at or after the range's first calendar month"},
    {"db/MetaDaten/vamo_hilfsprozeduren.meta", "BRQ_VAMO_MONATSBEREICH: IF (LETZTENDE >= RBIS) THEN",
     "the helper: the last fiscal-year end before the range's last calendar month"},
    {"db/MetaDaten/vamo_hilfsprozeduren.meta", "BRQ_VAMO_MONATSBEREICH: IF (ERSTENDE <= LETZTENDE) THEN",
     "the helper: whether a fiscal year lies inside the range before its last month"},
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
    const vamo::test::source::CppSource split = vamo::test::source::splitCpp(src);
    std::vector<SqlText> out;
    int line = 1;
    qsizetype counted = 0;
    for (const vamo::test::source::Literal& literal : split.literals) {
        line += int(QStringView(src).mid(counted, literal.offset - counted).count(u'\n'));
        counted = literal.offset;
        out.push_back({line, literal.text});
    }
    return {out, split.code};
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

// A month column in the helper's test: MONAT or any name ending in MONAT, optionally qualified by a table alias
// and written "+ 0".
const QString kColumn = QStringLiteral("(?::|\\w+\\.)?\\w*MONAT(?:\\s*\\+\\s*0)?");

void blank(QString& text, const QRegularExpression& re)
{
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const QRegularExpressionMatch x = it.next();
        spans.emplace_back(x.capturedStart(), x.capturedLength());
    }
    for (const auto& [start, length] : spans)
        for (qsizetype k = start; k < start + length; ++k)
            if (text[k] != u'\n')
                text[k] = u' ';
}

// The helper's test blanked out: "((c >= :MV AND c <= :MB AND <not a 13 key>) OR c = :M13 OR (c >= :M13V AND
// c <= :M13B AND <a 13 key>))", a 13 key tested as "(c - FLOOR(c / 100) * 100)" or "MOD(c, 100)".
QString withoutHelperTests(QString text)
{
    const QString m = kColumn;
    const QString bound = QStringLiteral(":?\\w+");
    const QString remainder = QStringLiteral("(?:\\(\\s*%1\\s*-\\s*FLOOR\\s*\\(\\s*%1\\s*/\\s*100\\s*\\)\\s*\\*\\s*100\\s*\\)"
                                             "|MOD\\s*\\(\\s*%1\\s*,\\s*100\\s*\\))")
                                  .arg(m);
    static const QRegularExpression helper(
        QStringLiteral("\\(\\s*\\(\\s*%1\\s*>=\\s*%2\\s+AND\\s+%1\\s*<=\\s*%2\\s+AND\\s+%3\\s*<>\\s*13\\s*\\)\\s*"
                       "OR\\s+%1\\s*=\\s*%2\\s+"
                       "OR\\s+\\(\\s*%1\\s*>=\\s*%2\\s+AND\\s+%1\\s*<=\\s*%2\\s+AND\\s+%3\\s*=\\s*13\\s*\\)\\s*\\)")
            .arg(m, bound, remainder),
        QRegularExpression::CaseInsensitiveOption);
    blank(text, helper);
    return text;
}

const QSet<QString>& sqlWords()
{
    static const QSet<QString> words{"AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "END", "NULL", "IS", "CASE", "IN",
                                     "WHERE", "SELECT", "BEGIN", "IF", "DO", "AS", "ON", "SET", "FROM", "INTO"};
    return words;
}

// The names of an SQL text (one procedure, view or trigger, or one statement of the C++ code) that hold month keys:
// see the head of this file. Names are upper case.
QSet<QString> monthKeyNames(const QString& sql)
{
    QSet<QString> keys;
    const auto addNames = [&keys](const QString& text) {
        static const QRegularExpression name(QStringLiteral("(?<![\\w.])(?::|\\w+\\.)?([A-Za-z_]\\w*)"));
        for (QRegularExpressionMatchIterator it = name.globalMatch(text); it.hasNext();)
            keys.insert(it.next().captured(1).toUpper());
    };
    static const QRegularExpression named(QStringLiteral("\\b(\\w*MONAT)\\b(?!\\s*\\()"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = named.globalMatch(sql); it.hasNext();)
        keys.insert(it.next().captured(1).toUpper());
    static const QRegularExpression helper(
        QStringLiteral("BRQ_VAMO_MONATSBEREICH\\s*\\(([^)]*)\\)\\s*RETURNING_VALUES([^;]*);"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = helper.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        addNames(m.captured(1));
        addNames(m.captured(2));
    }
    // An assignment (a statement's start, or after THEN, ELSE, DO) whose value holds "... * 100 + ...".
    static const QRegularExpression built(
        QStringLiteral("(?:^|;|\\bBEGIN|\\bTHEN|\\bELSE|\\bDO)\\s*([A-Za-z_]\\w*)\\s*=\\s*[^;=<>]*?\\*\\s*100\\s*\\+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = built.globalMatch(sql); it.hasNext();)
        keys.insert(it.next().captured(1).toUpper());
    // SELECT ... INTO: a target whose item names a month key.
    static const QRegularExpression select(
        QStringLiteral("\\bSELECT\\s+(?:FIRST\\s+\\d+\\s+)?(?:DISTINCT\\s+)?([^;]*?)\\s+FROM\\b[^;]*?\\bINTO\\s+"
                       "(:\\w+(?:\\s*,\\s*:\\w+)*)"),
        QRegularExpression::CaseInsensitiveOption);
    // A compare of two operands, the second one read ahead so that matches may share it.
    static const QRegularExpression compare(
        QStringLiteral("(?<![\\w.:])(?::|\\w+\\.)?([A-Za-z_]\\w*)(?:\\s*\\+\\s*0)?\\s*(?:>=|<=|<>|=|<|>|BETWEEN\\b)\\s*"
                       "(?=(?::|\\w+\\.)?([A-Za-z_]\\w*)\\b(?!\\s*[(.]))"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype before = -1; before != keys.size();) {
        before = keys.size();
        for (QRegularExpressionMatchIterator it = select.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QStringList items;
            int depth = 0;
            QString item;
            for (const QChar c : m.captured(1)) {
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                if (c == u',' && depth == 0) {
                    items << item;
                    item.clear();
                } else {
                    item += c;
                }
            }
            items << item;
            const QStringList targets = m.captured(2).split(u',');
            if (items.size() != targets.size())
                continue;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const QString it2 = items[i].trimmed();
                if (it2.startsWith(QLatin1String("SUM"), Qt::CaseInsensitive)
                    || it2.startsWith(QLatin1String("COUNT"), Qt::CaseInsensitive))
                    continue;
                for (QRegularExpressionMatchIterator n = named.globalMatch(it2); n.hasNext();)
                    if (keys.contains(n.next().captured(1).toUpper())) {
                        keys.insert(targets[i].trimmed().mid(1).toUpper());
                        break;
                    }
            }
        }
        for (QRegularExpressionMatchIterator it = compare.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString a = m.captured(1).toUpper();
            const QString b = m.captured(2).toUpper();
            if (sqlWords().contains(a) || sqlWords().contains(b))
                continue;
            if (keys.contains(a))
                keys.insert(b);
            else if (keys.contains(b))
                keys.insert(a);
        }
    }
    return keys;
}

// Whether the SQL text compares a month key (one of `keys`) with >=, <=, <, > or BETWEEN, other than with a small
// number (a validity check such as "M13V > 0").
bool comparesMonths(const QString& sql, const QSet<QString>& keys)
{
    static const QRegularExpression compare(
        QStringLiteral("(?<![\\w.:])(?::|\\w+\\.)?(\\w+)(?:\\s*\\+\\s*0)?\\s*(>=|<=|<(?![>=])|(?<![<])>(?!=)|(?:NOT\\s+)?BETWEEN\\b)"
                       "\\s*(?=(?::|\\w+\\.)?(\\w+)\\b(?!\\s*[(.]))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression small(QStringLiteral("^\\d{1,3}$"));
    for (QRegularExpressionMatchIterator it = compare.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString a = m.captured(1).toUpper();
        const QString b = m.captured(3).toUpper();
        if (small.match(a).hasMatch() || small.match(b).hasMatch())
            continue;
        if (keys.contains(a) || keys.contains(b))
            return true;
    }
    // A compare whose other side is no name (an expression or a placeholder): the key beside the operator counts.
    static const QRegularExpression beside(
        QStringLiteral("(?<![\\w.:])(?::|\\w+\\.)?(\\w+)\\s*(?:\\+\\s*0\\s*)?(?:>=|<=|<(?![>=])|(?<![<])>(?!=)|(?:NOT\\s+)?BETWEEN\\b)(?!\\s*-?\\d{1,3}\\b)"
                       "|(?:>=|<=|(?<![<])>|<(?![>=]))\\s*(?::|\\w+\\.)?(\\w+)\\b(?!\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = beside.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString n = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper();
        if (keys.contains(n))
            return true;
    }
    return false;
}

bool comparesMonths(const QString& sql)
{
    return comparesMonths(withoutHelperTests(sql), monthKeyNames(sql));
}

// The names of a C++ source's code that hold month keys: a name with "monat" in it or ending in "mon" (monat,
// fromMonat, bismon), and a variable given such a name's value or a call of a function whose name ends in
// "Monat" (const int bis = range.toMonat; const int b = ktools::PeriodLabelToMonat(label)).
QSet<QString> monthKeyNamesInCode(const QString& code)
{
    QSet<QString> keys;
    static const QRegularExpression named(QStringLiteral("\\b(\\w*monat\\w*|\\w*mon)\\b(?!\\s*\\()"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = named.globalMatch(code); it.hasNext();)
        keys.insert(it.next().captured(1).toLower());
    static const QRegularExpression copy(
        QStringLiteral("\\b(\\w+)\\s*(?:=|\\{)\\s*(?:\\w+(?:\\.|->|::))*(\\w+)\\s*(\\((?:[^()]|\\([^()]*\\))*\\))?\\s*[;}]"));
    for (qsizetype before = -1; before != keys.size();) {
        before = keys.size();
        for (QRegularExpressionMatchIterator it = copy.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString from = m.captured(2).toLower();
            const bool call = !m.captured(3).isEmpty();
            // A function named "...Monat" gives a key (PeriodLabelToMonat), one of a year does not
            // (FiscalStartYearOfMonat).
            const bool keyCall = call && from.endsWith(QLatin1String("monat")) && !from.contains(QLatin1String("year"));
            if (keyCall || (!call && keys.contains(from)))
                keys.insert(m.captured(1).toLower());
        }
    }
    return keys;
}

// Whether a line of C++ code (literals and comments blanked) compares a variable holding a month key (see
// monthKeyNamesInCode) with <, <=, > or >= against anything but a small number (validity checks such as
// "monat > 0" compare no two keys). Keys compare in the order of time (ktools::monthOrder) or by
// ktools::monthRange, never plainly: on a July year 202413 comes before 202407.
bool comparesMonthsInCode(const QString& code, const QSet<QString>& keys)
{
    // The operand before the operator, and the one after it (read ahead, so that one compare gives both).
    static const QRegularExpression left(
        QStringLiteral("(?<![\\w.>])(?:\\w+(?:\\.|->))*(\\w+)\\b(?!\\s*\\()\\s+(?:<=|>=|<(?![<=])|>(?![>=]))"
                       "(?!\\s*-?\\d{1,3}\\b)\\s"));
    static const QRegularExpression right(
        QStringLiteral("\\s(?:<=|>=|<(?![<=])|>(?![>=]))\\s+(?=(?:\\w+(?:\\.|->))*(\\w+)\\b(?!\\s*[(.]|->))"));
    for (const QRegularExpression* re : {&left, &right})
        for (QRegularExpressionMatchIterator it = re->globalMatch(code); it.hasNext();)
            if (keys.contains(it.next().captured(1).toLower()))
                return true;
    return false;
}

bool comparesMonthsInCode(const QString& code)
{
    return comparesMonthsInCode(code, monthKeyNamesInCode(code));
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
        // a reviewed place names one line even where two procedures share its text. The month keys are the names
        // of that object.
        static const QRegularExpression object(
            QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+ALTER\\s+)?(?:PROCEDURE|VIEW|TRIGGER)\\s+(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        const QString sql = metaSql(content);
        const QStringList all = sql.split(u'\n');
        const QStringList lines = withoutHelperTests(sql).split(u'\n');
        QString name;
        QSet<QString> keys;
        for (int i = 0; i < lines.size(); ++i) {
            if (const QRegularExpressionMatch m = object.match(lines[i]); m.hasMatch()) {
                name = m.captured(1).toUpper();
                int end = i + 1;
                while (end < all.size() && !object.match(all[end]).hasMatch())
                    ++end;
                keys = monthKeyNames(all.mid(i, end - i).join(u'\n'));
            }
            if (comparesMonths(lines[i], keys))
                out.push_back({rel, i + 1, name + QStringLiteral(": ") + lines[i].simplified()});
        }
        return out;
    }
    const CppSource source = splitCpp(content);
    for (const SqlText& literal : source.literals)
        if (comparesMonths(literal.text))
            out.push_back({rel, literal.line, literal.text.simplified()});
    const QSet<QString> keys = monthKeyNamesInCode(source.code);
    const QStringList lines = source.code.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (comparesMonthsInCode(lines[i], keys))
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
        // The helper's test of one fiscal year's range alone leaves out the closing keys inside a longer range.
        {"WHERE ((MONAT >= :MV AND MONAT <= :MB AND (MONAT - FLOOR(MONAT / 100) * 100) <> 13) OR MONAT = :M13)", true},
        {"SUM(CASE WHEN (MONAT >= :MV AND MONAT <= :MB AND MOD(MONAT, 100) <> 13) OR MONAT = :M13 THEN ISTMENGE END)", true},
        {"WHERE ((MONAT >= :MV AND MONAT <= :MB AND (MONAT - FLOOR(MONAT / 100) * 100) <> 13) OR MONAT = :M13 "
         "OR (MONAT >= :M13V AND MONAT <= :M13B AND (MONAT - FLOOR(MONAT / 100) * 100) = 13))",
         false},
        {"WHERE KTNR = :KTNR AND ((MONAT + 0 >= :MV AND MONAT + 0 <= :MB AND (MONAT - FLOOR(MONAT / 100) * 100) <> 13) "
         "OR MONAT + 0 = :M13 OR (MONAT + 0 >= :M13V AND MONAT + 0 <= :M13B AND (MONAT - FLOOR(MONAT / 100) * 100) = 13))",
         false},
        {"WHERE ((A.MONAT >= :MV AND A.MONAT <= :MB AND MOD(A.MONAT, 100) <> 13) OR A.MONAT = :M13 "
         "OR (A.MONAT >= :M13V AND A.MONAT <= :M13B AND MOD(A.MONAT, 100) = 13)) AND A.MONAT <= :BIS",
         true},
        // Keys however named: the helper's arguments and results, a key built from a date, one selected into a name.
        {"EXECUTE PROCEDURE BRQ_VAMO_MONATSBEREICH (:VON, :BIS) RETURNING_VALUES :MV, :MB, :M13, :M13V, :M13B; "
         "IF (MV < VON) THEN MV = VON;",
         true},
        {"EXECUTE PROCEDURE BRQ_VAMO_MONATSBEREICH (:A, :B) RETURNING_VALUES :X, :Y, :Z, :P, :Q; IF (Z > 0) THEN",
         false},
        {"ABGM = EXTRACT(YEAR FROM ABG) * 100 + EXTRACT(MONTH FROM ABG); IF (ENDE IS NOT NULL AND ABGM <= ENDE) THEN",
         true},
        {"FOR SELECT DISTINCT MONAT FROM K_BUCH WHERE VERRECHNR = 1 INTO :M DO IF (M > GRENZE) THEN", true},
        {"M = VONMONAT; WHILE (M IS NOT NULL) DO IF (M <= X) THEN", true},
        {"WHERE MONAT = :M AND KTNR = :KTNR; IF (M > ENDE) THEN", true},
        {"WHERE KTNR = :KTNR AND POSNR > 1", false},
        {"where mod(monat, 100) <> 13 and monat = :monat", false},
        {"IF (VONMONAT > BISMONAT) THEN", true}, // an order of keys: 202413 comes before 202407 on a July year
        {"where :vonmonat <= k.monat", true},
        {"and t.bismonat >= :monat", true},
        {"where vonmonat = :vonmonat and bismonat = :bismonat", false},
        {"select max(monat) from k_buch", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparesMonths(QString::fromLatin1(c.sql)), c.plain) << c.sql;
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
        // Keys however named: ending in "mon", or given a key's value.
        {"const int bismon = ktools::PeriodLabelToMonat(label); if (bismon <= 0 || text.isEmpty())", false},
        {"if (bismon > last) {", true},
        {"const int b = ktools::PeriodLabelToMonat(label); if (a < b) {", true},
        {"const int bis = range.toMonat; if (m > bis) {", true},
        {"const int n = rows.size(); if (n > 5) {", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparesMonthsInCode(QString::fromLatin1(c.code)), c.plain) << c.code;
}

TEST(MonthRangeGuard, EveryMonthCompareInShippedSqlIsTheHelperOrAReviewedPlace)
{
    const QString root = vamo::test::source::sourceRoot();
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
