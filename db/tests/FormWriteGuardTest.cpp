// A form's own writing statements pass the form's write check (its rights level and the program's logon row). This
// test reads the sources of the forms of masterdata, postings, allocation, exchange, shell and admin (every file there,
// outside the tests, that defines a member of a class derived from TsForm), lists every statement in them that writes
// and fails on one that is neither behind the check nor on the reviewed list below.
//
// A statement that writes is an SQL text (adjacent literals read as one) with INSERT INTO, UPDATE … SET, UPDATE OR
// INSERT, DELETE FROM or MERGE INTO, one whose table is put in at run time ("delete from " + table), or an EXECUTE
// PROCEDURE of a procedure that writes: one of db/MetaDaten whose body writes or executes a procedure that does, or
// one the metadata do not know.
//
// Behind the check: the function holding the statement calls requireFormWrite or execFormWrite, or a function of the
// same file that does; or every function of the file that calls it (at least one) is behind the check. A statement
// kept in a constant is behind the check when every function naming the constant is.
#include "SourceScan.h"

#include "admin/tests/metadaten/MetaDatenModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace vamo::test::source;

namespace {

// A function whose writes are not the form's writes of its user's, or are governed elsewhere.
struct ReviewedWriter {
    const char* file;
    const char* function; // the function holding the statement (or naming its constant)
    const char* reason;
};

const ReviewedWriter kReviewed[] = {
    {"masterdata/pattern/TMasterForm.cpp", "DropCreated",
     "removes the row the form itself inserted for a new key, when it is left unchanged (no AENDDATUM)"},
    {"postings/plan/TKPeriodenPlanung.cpp", "writePeriods",
     "writes the periods only in the transaction of the presets' post, which the table's gate governs"},
    {"allocation/definitions/TFVerrechnung.cpp", "beforePost",
     "the activity prices go in the transaction of the definition's post, which the table's gate governs"},
    {"allocation/definitions/DefinitionCopy.cpp", "copyDefinition",
     "the copy dialog's copy, which TStammKopieren::copyMasterRecord starts after the form's write check"},
    {"exchange/import/TKDatenImport.cpp", "Services",
     "the history row of an import run, whose level the form asks where the run starts"},
};

const char* const kFolders[] = {"masterdata", "postings", "allocation", "exchange", "shell", "admin"};

bool skippedPath(const QStringList& parts)
{
    return std::any_of(parts.begin(), parts.end() - 1, [](const QString& part) {
        return part == QLatin1String("tests") || part.startsWith(u'.') || part.startsWith(QLatin1String("build"));
    });
}

// The classes derived from TsForm, by the class heads of the headers below the folders (and the framework's).
QSet<QString> formClasses(const QString& root)
{
    static const QRegularExpression head(QStringLiteral("\\bclass\\s+(?:\\w+\\s+)?(\\w+)\\s*(?:final\\s*)?:([^{;]*)\\{"));
    static const QRegularExpression base(QStringLiteral("\\bpublic\\s+([\\w:]+)"));
    std::map<QString, QStringList> bases;
    QStringList folders{QStringLiteral("framework")};
    for (const char* f : kFolders)
        folders << QLatin1String(f);
    for (const QString& folder : folders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (skippedPath(QDir(root).relativeFilePath(path).split(u'/')))
                continue;
            const QString code = splitCpp(readText(path)).code;
            for (auto m = head.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch h = m.next();
                for (auto b = base.globalMatch(h.captured(2)); b.hasNext();)
                    bases[h.captured(1)] << b.next().captured(1).section(QStringLiteral("::"), -1);
            }
        }
    }
    QSet<QString> forms{QStringLiteral("TsForm")};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, list] : bases)
            if (!forms.contains(name) && std::any_of(list.begin(), list.end(), [&](const QString& b) { return forms.contains(b); })) {
                forms.insert(name);
                grew = true;
            }
    }
    forms.remove(QStringLiteral("TsForm"));
    return forms;
}

// The procedures of db/MetaDaten that write: their body writes, or executes (or selects from) one that does.
QSet<QString> writingProcedures(QSet<QString>& known)
{
    static const QRegularExpression writes(
        QStringLiteral("\\b(?:INSERT\\s+INTO|UPDATE\\s+OR\\s+INSERT|UPDATE\\s+\\w+\\s+SET|DELETE\\s+FROM|MERGE\\s+INTO)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression calls(QStringLiteral("\\b(?:EXECUTE\\s+PROCEDURE|FROM)\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    std::map<QString, QString> bodies;
    const vamo::reorg::MetaCatalog catalog = vamo::metadaten::loadMetaDaten();
    for (const vamo::reorg::MetaObject& o : catalog.rows())
        if (o.Typ == QLatin1String("PROCEDURE") && !o.RDB.isEmpty())
            bodies[o.Name] = o.RDB;
    QSet<QString> out;
    for (const auto& [name, body] : bodies) {
        known.insert(name);
        if (writes.match(body).hasMatch())
            out.insert(name);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, body] : bodies) {
            if (out.contains(name))
                continue;
            for (auto c = calls.globalMatch(body); c.hasNext();)
                if (out.contains(c.next().captured(1).toUpper())) {
                    out.insert(name);
                    grew = true;
                    break;
                }
        }
    }
    return out;
}

struct Procedures {
    QSet<QString> known;
    QSet<QString> writing;
};

// Whether an SQL text writes.
bool writes(const QString& sql, const Procedures& procedures)
{
    static const QRegularExpression direct(
        QStringLiteral("\\b(?:INSERT\\s+INTO\\s+[\\w%\"]|UPDATE\\s+OR\\s+INSERT\\s+INTO|UPDATE\\s+[\\w%\"]+\\s+SET\\b|"
                       "DELETE\\s+FROM\\s+[\\w%\"]|MERGE\\s+INTO)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression runTime(QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression execute(QStringLiteral("\\bEXECUTE\\s+PROCEDURE\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (direct.match(sql).hasMatch() || runTime.match(sql).hasMatch())
        return true;
    for (auto m = execute.globalMatch(sql); m.hasNext();) {
        const QString name = m.next().captured(1).toUpper();
        if (procedures.writing.contains(name) || !procedures.known.contains(name))
            return true;
    }
    return false;
}

// An outermost block of the code that is not a namespace's: a function's body (or a class's), with the name before
// its parameters (or the class's name).
struct Block {
    qsizetype start = 0;
    qsizetype end = 0;
    QString name;
};

std::vector<Block> outerBlocks(const QString& code)
{
    static const QRegularExpression namespaceHead(QStringLiteral("(?:\\bnamespace\\b[\\w\\s:]*|\\bextern\\s*)$"));
    static const QRegularExpression classHead(QStringLiteral("\\b(?:class|struct)\\s+([\\w:]+)"));
    static const QRegularExpression nameBefore(QStringLiteral("([\\w~]+)\\s*$"));
    std::vector<Block> out;
    std::vector<std::pair<qsizetype, bool>> open;
    qsizetype outer = -1;
    QString name;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] == u'{') {
            qsizetype b = i - 1;
            while (b >= 0 && code[b] != u';' && code[b] != u'{' && code[b] != u'}')
                --b;
            const QString head = code.mid(b + 1, i - b - 1).trimmed();
            const bool ns = namespaceHead.match(head).hasMatch();
            open.emplace_back(i, ns);
            if (!ns && outer < 0) {
                outer = i;
                const qsizetype paren = head.indexOf(u'(');
                if (const QRegularExpressionMatch c = classHead.match(head); c.hasMatch() && (paren < 0 || c.capturedStart() < paren))
                    name = c.captured(1).section(QStringLiteral("::"), -1);
                else
                    name = paren < 0 ? QString() : nameBefore.match(head.left(paren)).captured(1);
            }
        } else if (code[i] == u'}' && !open.empty()) {
            const auto [start, ns] = open.back();
            open.pop_back();
            if (!ns && start == outer) {
                out.push_back({start, i, name});
                outer = -1;
            }
        }
    }
    return out;
}

bool callsName(const QString& body, const QString& name)
{
    return !name.isEmpty() && QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(name)).match(body).hasMatch();
}

struct Finding {
    QString file;
    int line = 0;
    QString function; // the function holding it; for a constant, the one function naming it (else the constant)
    QString text;
    bool behindCheck = false;
};

// Whether the source defines a member of a form class (outside any function).
bool isFormSource(const QString& code, const QSet<QString>& forms)
{
    static const QRegularExpression member(QStringLiteral("\\b(\\w+)::~?\\w"));
    for (auto m = member.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch h = m.next();
        if (forms.contains(h.captured(1)) && !enclosingBody(code, h.capturedStart()))
            return true;
    }
    return false;
}

// The writing statements of a form source.
std::vector<Finding> findingsOf(const QString& rel, const QString& src, const Procedures& procedures)
{
    static const QRegularExpression check(QStringLiteral("\\b(?:requireFormWrite|execFormWrite)\\s*\\("));
    static const QRegularExpression constantName(QStringLiteral("(\\w+)\\s*=\\s*(?:QStringLiteral\\s*\\(|QLatin1String\\s*\\()?\\s*$"));
    const CppSource s = splitCpp(src);
    const std::vector<Block> blocks = outerBlocks(s.code);
    const auto bodyOf = [&](const Block& b) { return s.code.mid(b.start, b.end - b.start + 1); };
    // The functions that check, themselves or through another of the file.
    std::vector<bool> checking(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        checking[i] = check.match(bodyOf(blocks[i])).hasMatch();
    std::vector<bool> covered = checking;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (covered[i])
                continue;
            const QString body = bodyOf(blocks[i]);
            // Calls a checking function of the file.
            bool viaCallee = false;
            for (size_t k = 0; k < blocks.size() && !viaCallee; ++k)
                viaCallee = k != i && checking[k] && callsName(body, blocks[k].name);
            // Every caller of the file is covered.
            int callers = 0;
            bool allCovered = true;
            for (size_t k = 0; k < blocks.size(); ++k)
                if (k != i && blocks[k].name != blocks[i].name && callsName(bodyOf(blocks[k]), blocks[i].name)) {
                    ++callers;
                    allCovered = allCovered && covered[k];
                }
            if (viaCallee || (callers > 0 && allCovered)) {
                covered[i] = true;
                checking[i] = checking[i] || viaCallee;
                grew = true;
            }
        }
    }
    std::vector<Finding> out;
    for (const Literal& st : statementTexts(s)) {
        if (!writes(st.text, procedures))
            continue;
        Finding f{rel, lineAt(src, st.offset), {}, st.text.simplified(), false};
        const auto in = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return st.offset > b.start && st.offset < b.end; });
        if (in != blocks.end()) {
            f.function = in->name;
            f.behindCheck = covered[size_t(in - blocks.begin())];
        } else {
            // A constant: the functions naming it.
            qsizetype b = st.offset - 1;
            while (b >= 0 && s.code[b] != u';' && s.code[b] != u'{' && s.code[b] != u'}')
                --b;
            const QString name = constantName.match(s.code.mid(b + 1, st.offset - b - 1)).captured(1);
            QStringList users;
            bool allCovered = true;
            for (size_t k = 0; k < blocks.size(); ++k)
                if (!name.isEmpty() && QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)).match(bodyOf(blocks[k])).hasMatch()) {
                    users << blocks[k].name;
                    allCovered = allCovered && covered[k];
                }
            f.function = users.size() == 1 ? users.front() : name;
            f.behindCheck = !users.isEmpty() && allCovered;
        }
        out.push_back(f);
    }
    return out;
}

Procedures procedures()
{
    Procedures p;
    p.writing = writingProcedures(p.known);
    return p;
}

} // namespace

TEST(FormWriteGuard, RecognisesWritingStatementsAndTheCheckBeforeThem)
{
    Procedures p;
    p.known = {QStringLiteral("P_WRITES"), QStringLiteral("P_READS")};
    p.writing = {QStringLiteral("P_WRITES")};
    struct Case {
        const char* source;
        int statements;
        int behind;
    };
    const Case cases[] = {
        {"void F::a() { db.exec(\"delete from KST where KSTNR = 1\"); }", 1, 0},
        {"void F::a() { requireFormWrite(this, WriteKind::Delete, db);\n  ask();\n  run(\"delete from KST\"); }", 1, 1},
        {"void F::a() { execFormWrite(this, WriteKind::Edit, db, QStringLiteral(\"update \"\n \"KST set A = 1\")); }", 1, 1},
        // A procedure that writes, one that reads, one the metadata do not know.
        {"void F::a() { x(\"execute procedure p_writes(1)\"); y(\"execute procedure P_READS(1)\"); "
         "z(\"execute procedure p_other\"); }",
         2, 0},
        // A table put in at run time; reads, comments and words in messages are none.
        {"void F::a() { x(QStringLiteral(\"delete from \") + table); }", 1, 0},
        {"void F::a() { x(\"select * from KST\"); y(\"Update\"); }\n// delete from KST\n", 0, 0},
        // The check in a function the statement's function calls, or in every caller of it.
        {"void F::guard() { requireFormWrite(this, k, db); }\nvoid F::save() { guard(); x(\"insert into KST (A) values (1)\"); }",
         1, 1},
        {"void F::write() { x(\"insert into KST (A) values (1)\"); }\n"
         "void F::save() { requireFormWrite(this, k, db); write(); }",
         1, 1},
        {"void F::write() { x(\"insert into KST (A) values (1)\"); }\n"
         "void F::save() { requireFormWrite(this, k, db); write(); }\nvoid F::other() { write(); }",
         1, 0},
        // A statement kept in a constant is judged by the functions naming it.
        {"const QString kDel = QStringLiteral(\"delete from KST where A = 1\");\n"
         "void F::a() { requireFormWrite(this, k, db); run(kDel); }",
         1, 1},
        {"const QString kDel = QStringLiteral(\"delete from KST where A = 1\");\nvoid F::a() { run(kDel); }", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::vector<Finding> f = findingsOf(QStringLiteral("x.cpp"), QString::fromLatin1(c.source), p);
        EXPECT_EQ(int(f.size()), c.statements);
        EXPECT_EQ(int(std::count_if(f.begin(), f.end(), [](const Finding& x) { return x.behindCheck; })), c.behind);
    }
    // A form source defines a member of a form class; a call of one does not make it one.
    const QSet<QString> forms{QStringLiteral("TKForm")};
    EXPECT_TRUE(isFormSource(QStringLiteral("void TKForm::Save() {}"), forms));
    EXPECT_TRUE(isFormSource(QStringLiteral("class TKForm::Services : public X { };"), forms));
    EXPECT_FALSE(isFormSource(QStringLiteral("void run() { TKForm::runKind(1); }"), forms));
    EXPECT_FALSE(isFormSource(QStringLiteral("void Store::Save() {}"), forms));
}

TEST(FormWriteGuard, EveryWritingStatementOfAFormIsBehindItsWriteCheckOrReviewed)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/db/MetaDaten")).isDir()) << root.toStdString();
    const QSet<QString> forms = formClasses(root);
    ASSERT_TRUE(forms.contains(QStringLiteral("TKKostenstellen")) && forms.contains(QStringLiteral("TFILVBearbeitung")))
        << QStringList(forms.values()).join(u',').toStdString();
    const Procedures p = procedures();
    ASSERT_TRUE(p.writing.contains(QStringLiteral("BRQ_VAMO_INSERT_LART_SENDER")));
    int formSources = 0;
    int behind = 0;
    QStringList unguarded;
    std::map<const ReviewedWriter*, QStringList> used;
    for (const char* folder : kFolders) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            if (skippedPath(rel.split(u'/')))
                continue;
            const QString src = readText(path);
            if (!isFormSource(splitCpp(src).code, forms))
                continue;
            ++formSources;
            for (const Finding& f : findingsOf(rel, src, p)) {
                const QString where = QStringLiteral("%1:%2: %3: %4").arg(f.file).arg(f.line).arg(f.function, f.text.left(160));
                const ReviewedWriter* reviewed = nullptr;
                for (const ReviewedWriter& r : kReviewed)
                    if (!reviewed && f.file == QLatin1String(r.file) && f.function == QLatin1String(r.function))
                        reviewed = &r;
                if (reviewed)
                    used[reviewed] << where;
                if (f.behindCheck)
                    ++behind;
                else if (!reviewed)
                    unguarded << where;
            }
        }
    }
    EXPECT_GT(formSources, 50);
    EXPECT_GT(behind, 10);
    EXPECT_TRUE(unguarded.isEmpty()) << "statements of forms that write past the form's write check (requireFormWrite "
                                        "or execFormWrite in the function or its callers), nor reviewed:\n"
                                     << unguarded.join(u'\n').toStdString();
    for (const ReviewedWriter& r : kReviewed)
        EXPECT_TRUE(used.count(&r)) << "the reviewed writer is gone: " << r.file << ": " << r.function;
}
