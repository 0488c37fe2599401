#pragma once
// Reading the C++ sources of the tree for the guard tests that list statements of a kind: the sources split into
// their string literals and their code, the literals of one statement joined, and the function around a place.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vamo::test::source {

// The root of the source tree (above db/MetaDaten).
QString sourceRoot();

// A string literal of a C++ source: its text and where it begins.
struct Literal {
    qsizetype offset = 0;
    qsizetype end = 0; // one past its closing quote
    QString text;
};

// A C++ source split into its literals and its code with comments and literals blanked (offsets kept).
struct CppSource {
    std::vector<Literal> literals;
    QString code;
};

CppSource splitCpp(const QString& src);

// The literals of a source joined where only blanks, line breaks or a ")" "QStringLiteral(" pair part them, as the
// compiler (or the next piece of one statement) joins them.
std::vector<Literal> statementTexts(const CppSource& s);

// The span of the outermost block around a place of the code that is not a namespace's: the body of the function
// (or class) holding it. Nothing at namespace scope.
std::optional<std::pair<qsizetype, qsizetype>> enclosingBody(const QString& code, qsizetype at);

// The body of a function defined at namespace scope of a source (its name, maybe qualified, then its parameters and
// a block).
std::optional<QString> functionBody(const QString& code, const QString& name);

QString readText(const QString& path);

int lineAt(const QString& text, qsizetype offset);

} // namespace vamo::test::source
