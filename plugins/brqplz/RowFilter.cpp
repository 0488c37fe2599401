/*
 * Turns a filter text into a tree and applies it to rows with three-valued logic. tokens splits
 * the text, and Parser reads it by recursive descent: OR over AND over NOT, parentheses and tests.
 * Parser resolves each column name against the table header while parsing, so an unknown column
 * fails the whole parse. Each Node evaluates to True, False or Unknown, where an empty trimmed
 * field is NULL and makes comparisons Unknown. accepts keeps a row only on True, and filteredTable
 * copies the accepted rows under the same header.
 */
#include "plugins/brqplz/RowFilter.h"

#include <QRegularExpression>
#include <vector>

namespace vamo::lookup {

namespace {

// Unknown is the result of a test on a NULL value; it passes up through NOT, AND and OR, and a row
// whose condition ends Unknown is never accepted.
enum class Tri { False, True, Unknown };

Tri tri(bool b) { return b ? Tri::True : Tri::False; }

// NOT of Unknown stays Unknown, so "NOT LAND = 'DE'" drops a row with an empty LAND just as "LAND
// = 'DE'" does.
Tri negate(Tri t) { return t == Tri::Unknown ? t : tri(t == Tri::False); }

struct Token {
    enum Kind { Word, Text, Number, Symbol, End } kind = End;
    QString text;
};

// Splits the condition into words, quoted texts, numbers and symbols; nothing for an unterminated text or a
// character the conditions do not use.
std::optional<std::vector<Token>> tokens(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size())
                    return std::nullopt;
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({Token::Text, text});
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            qsizetype end = i + 1;
            while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
                ++end;
            out.push_back({Token::Number, s.mid(i, end - i)});
            i = end;
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = i + 1;
            // Dots stay inside a word, so alias.COLUMN is one token; value() keeps the part after
            // the last dot.
            while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_' || s[end] == u'$' || s[end] == u'.'))
                ++end;
            out.push_back({Token::Word, s.mid(i, end - i)});
            i = end;
        } else {
            static const QStringList two{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                         QStringLiteral(">=")};
            // Two-character operators are tried first so "<=" is not split into "<" and "=".
            const QString pair = s.mid(i, 2);
            if (two.contains(pair)) {
                out.push_back({Token::Symbol, pair});
                i += 2;
            } else if (QStringLiteral("=<>(),").contains(c)) {
                out.push_back({Token::Symbol, QString(c)});
                ++i;
            } else {
                // Any other character, such as ';', refuses the whole text, so "ORT = 'A'; delete"
                // yields nothing.
                return std::nullopt;
            }
        }
    }
    // The End token lets peek() always read a token past the last one without a bounds check.
    out.push_back({Token::End, {}});
    return out;
}

// A value of a test: a column, a literal or UPPER of a value.
struct Value {
    enum Kind { Column, Literal, Number, Upper } kind = Literal;
    int column = -1;
    QString text;
    std::shared_ptr<const Value> inner;

    // Column gives the trimmed field, or nothing when it is empty (NULL); Upper passes NULL
    // through; Literal and Number give their text.
    std::optional<QString> of(const QStringList& row) const
    {
        switch (kind) {
        case Column: {
            const QString v = row.value(column).trimmed();
            return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        }
        case Upper: {
            const auto v = inner->of(row);
            return v ? std::optional<QString>(v->toUpper()) : std::nullopt;
        }
        default:
            return text;
        }
    }
    // Only a number literal asks for numeric comparison; a column never does by itself, so "PLZ =
    // 1067" matches 01067 while "PLZ = '1067'" compares text and matches nothing.
    bool isNumber() const { return kind == Number; }
};

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Numeric only when asked and both sides convert: "01067" and "1067" both give 1067 and are equal.
// Otherwise the texts are ordered case-sensitively.
int compareValues(const QString& a, const QString& b, bool numeric)
{
    if (numeric) {
        const auto x = number(a);
        const auto y = number(b);
        if (x && y)
            return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    return QString::compare(a, b, Qt::CaseSensitive);
}

// '%' becomes ".*", '_' becomes '.', and everything else is escaped. Anchoring makes the pattern
// match the whole field, so "10%7" becomes "10.*7" and matches 10117 but not 10115.
QRegularExpression likePattern(const QString& pattern)
{
    QString re;
    for (const QChar c : pattern) {
        if (c == u'%')
            re += QStringLiteral(".*");
        else if (c == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re), QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

struct RowFilter::Node {
    enum Kind { Or, And, Not, Compare, Like, Starting, Containing, In, IsNull } kind = And;
    std::vector<std::shared_ptr<const Node>> children;
    QString op;
    Value left;
    std::vector<Value> right;
    bool negated = false;

    Tri eval(const QStringList& row) const
    {
        switch (kind) {
        // OR returns True at the first True child; otherwise it is Unknown if any child was
        // Unknown, else False. AND mirrors this with False.
        case Or: {
            Tri r = Tri::False;
            for (const auto& c : children) {
                const Tri t = c->eval(row);
                if (t == Tri::True)
                    return t;
                if (t == Tri::Unknown)
                    r = t;
            }
            return r;
        }
        case And: {
            Tri r = Tri::True;
            for (const auto& c : children) {
                const Tri t = c->eval(row);
                if (t == Tri::False)
                    return t;
                if (t == Tri::Unknown)
                    r = t;
            }
            return r;
        }
        case Not:
            return negate(children.front()->eval(row));
        case IsNull:
            // Never Unknown. IS NULL (negated false) is True when there is no value, and IS NOT
            // NULL is True when there is one.
            return tri(left.of(row).has_value() == negated);
        // A NULL left value gives Unknown. A match gives True, or False for NOT IN. With no match,
        // a NULL list item makes the result Unknown, so NOT IN cannot turn True over a NULL item.
        case In: {
            const auto a = left.of(row);
            if (!a)
                return Tri::Unknown;
            Tri r = Tri::False;
            for (const Value& v : right) {
                const auto b = v.of(row);
                if (!b)
                    r = Tri::Unknown;
                else if (compareValues(*a, *b, left.isNumber() || v.isNumber()) == 0)
                    return tri(!negated);
            }
            return negated ? negate(r) : r;
        }
        default:
            break;
        }
        // The remaining kinds have exactly one right value, which test() pushed.
        const auto a = left.of(row);
        const auto b = right.front().of(row);
        if (!a || !b)
            return Tri::Unknown;
        bool result = false;
        if (kind == Compare) {
            const int c = compareValues(*a, *b, left.isNumber() || right.front().isNumber());
            // Parsing leaves only =, <>, !=, <, <=, > and >= as operators, so the last branch is
            // >=.
            result = op == u"=" ? c == 0
                : (op == u"<>" || op == u"!=") ? c != 0
                : op == u"<" ? c < 0
                : op == u"<=" ? c <= 0
                : op == u">" ? c > 0
                              : c >= 0;
        } else if (kind == Like) {
            // The pattern is rebuilt for every row, and the match is case-sensitive.
            result = likePattern(*b).match(*a).hasMatch();
        } else if (kind == Starting) {
            result = a->startsWith(*b);
        } else { // Containing
            // Only CONTAINING ignores case; STARTING and LIKE do not.
            result = a->contains(*b, Qt::CaseInsensitive);
        }
        // negated flips only known results; Unknown returned above stays Unknown.
        return tri(result != negated);
    }
};

namespace {

using NodePtr = std::shared_ptr<const RowFilter::Node>;

class Parser {
public:
    Parser(std::vector<Token> tokens, const LookupTable& table) : t_(std::move(tokens)), table_(table) {}

    std::optional<NodePtr> parse()
    {
        auto n = condition();
        // The whole token list must be used up, so a trailing word or an unclosed "(ORT =
        // 'Berlin'" refuses the text.
        if (!n || t_[pos_].kind != Token::End)
            return std::nullopt;
        return n;
    }

private:
    const Token& peek() const { return t_[pos_]; }
    bool isWord(const char* w) const
    {
        return peek().kind == Token::Word && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char* s) const { return peek().kind == Token::Symbol && peek().text == QLatin1String(s); }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!isSymbol(s))
            return false;
        ++pos_;
        return true;
    }

    // With a single item, list returns that item unwrapped. With the keyword, it gathers all items
    // into one flat node. A keyword not followed by a readable item fails.
    std::optional<NodePtr> list(RowFilter::Node::Kind kind, std::optional<NodePtr> (Parser::*next)(), const char* word)
    {
        auto first = (this->*next)();
        if (!first)
            return std::nullopt;
        if (!isWord(word))
            return first;
        auto node = std::make_shared<RowFilter::Node>();
        node->kind = kind;
        node->children.push_back(*first);
        while (acceptWord(word)) {
            auto more = (this->*next)();
            if (!more)
                return std::nullopt;
            node->children.push_back(*more);
        }
        return node;
    }

    std::optional<NodePtr> condition() { return list(RowFilter::Node::Or, &Parser::term, "OR"); }
    std::optional<NodePtr> term() { return list(RowFilter::Node::And, &Parser::factor, "AND"); }

    std::optional<NodePtr> factor()
    {
        // NOT binds tighter than AND: "NOT a AND b" reads as (NOT a) AND b.
        if (acceptWord("NOT")) {
            auto inner = factor();
            if (!inner)
                return std::nullopt;
            auto node = std::make_shared<RowFilter::Node>();
            node->kind = RowFilter::Node::Not;
            node->children.push_back(*inner);
            return node;
        }
        if (acceptSymbol("(")) {
            auto inner = condition();
            if (!inner || !acceptSymbol(")"))
                return std::nullopt;
            return inner;
        }
        return test();
    }

    std::optional<Value> value()
    {
        const Token tok = peek();
        if (tok.kind == Token::Text) {
            ++pos_;
            return Value{Value::Literal, -1, tok.text, {}};
        }
        if (tok.kind == Token::Number) {
            ++pos_;
            return Value{Value::Number, -1, tok.text, {}};
        }
        if (tok.kind != Token::Word)
            return std::nullopt;
        ++pos_;
        // UPPER counts as the function only when "(" follows; otherwise the word is looked up as a
        // column.
        if ((tok.text.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0
             || tok.text.compare(QLatin1String("UPPERCASE"), Qt::CaseInsensitive) == 0)
            && acceptSymbol("(")) {
            auto inner = value();
            if (!inner || !acceptSymbol(")"))
                return std::nullopt;
            return Value{Value::Upper, -1, {}, std::make_shared<const Value>(*inner)};
        }
        // "p.LAND" becomes "LAND"; a name the header lacks fails the value and with it the whole
        // parse.
        const int column = table_.column(tok.text.section(u'.', -1));
        if (column < 0)
            return std::nullopt;
        return Value{Value::Column, column, {}, {}};
    }

    std::optional<NodePtr> test()
    {
        auto left = value();
        if (!left)
            return std::nullopt;
        auto node = std::make_shared<RowFilter::Node>();
        node->left = *left;
        if (acceptWord("IS")) {
            node->kind = RowFilter::Node::IsNull;
            node->negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                return std::nullopt;
            return node;
        }
        // Any symbol except parentheses and comma is taken as the comparison operator here.
        if (peek().kind == Token::Symbol && !isSymbol("(") && !isSymbol(")") && !isSymbol(",")) {
            node->kind = RowFilter::Node::Compare;
            node->op = peek().text;
            ++pos_;
        } else {
            // Reads the optional NOT before LIKE, STARTING, CONTAINING or IN; "between" matches
            // none of these and fails.
            node->negated = acceptWord("NOT");
            if (acceptWord("LIKE")) {
                node->kind = RowFilter::Node::Like;
            } else if (acceptWord("STARTING")) {
                // WITH is optional.
                acceptWord("WITH");
                node->kind = RowFilter::Node::Starting;
            } else if (acceptWord("CONTAINING")) {
                node->kind = RowFilter::Node::Containing;
            } else if (acceptWord("IN")) {
                node->kind = RowFilter::Node::In;
                if (!acceptSymbol("("))
                    return std::nullopt;
                // IN needs at least one value inside the parentheses.
                do {
                    auto v = value();
                    if (!v)
                        return std::nullopt;
                    node->right.push_back(*v);
                } while (acceptSymbol(","));
                if (!acceptSymbol(")"))
                    return std::nullopt;
                return node;
            } else {
                return std::nullopt;
            }
        }
        auto right = value();
        if (!right)
            return std::nullopt;
        node->right.push_back(*right);
        return node;
    }

    std::vector<Token> t_;
    const LookupTable& table_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<RowFilter> RowFilter::parse(const QString& text, const LookupTable& table)
{
    RowFilter filter;
    // An empty or blank text leaves root_ null, which accepts every row.
    if (text.trimmed().isEmpty())
        return filter;
    auto toks = tokens(text);
    if (!toks)
        return std::nullopt;
    auto root = Parser(std::move(*toks), table).parse();
    if (!root)
        return std::nullopt;
    filter.root_ = *root;
    return filter;
}

// A null root accepts every row; otherwise only True counts, so False and Unknown both drop the
// row.
bool RowFilter::accepts(const QStringList& row) const { return !root_ || root_->eval(row) == Tri::True; }

LookupTable filteredTable(const LookupTable& table, const RowFilter& filter)
{
    LookupTable out;
    out.header = table.header;
    for (const QStringList& row : table.rows)
        if (filter.accepts(row))
            out.rows.append(row);
    return out;
}

} // namespace vamo::lookup
