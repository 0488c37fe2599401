/*
 * Parses a dataset filter text into a tree of Node objects and tests it against the dataset's
 * current field values. The constructor parses at once with a recursive-descent Parser, in which
 * 'or' binds loosest, then 'and', then 'not', with parentheses for grouping, and throws
 * EDatabaseError on any syntax error. Bind resolves each field name in the tree to a TField of the
 * dataset and must run before Evaluate, which dereferences those pointers. Evaluate reads each
 * field's Value on every call and converts constants with toFieldValue, so constants follow the
 * FieldValues rules.
 */
#include "framework/data/FilterExpression.h"

#include "framework/data/DataSet.h"
#include "framework/data/FieldValues.h"

using namespace vamo::data;

// One tree node. And and Or use both children, Not uses only left, and Compare holds a field name,
// an operator, and either a constant or a second field name.
struct TFilterExpression::Node {
    enum Kind { And, Or, Not, Compare, Constant } kind = Constant;
    std::unique_ptr<Node> left, right;
    // Compare
    QString op;
    QString fieldName, otherFieldName; // otherFieldName: comparison of two fields
    // Set by Bind to fields of the dataset; they stay null until Bind has run.
    const TField* field = nullptr;
    const TField* other = nullptr;
    QVariant constant; // null for NULL
    bool constIsText = false;
    bool boolValue = false; // Constant
};

namespace {

struct Token {
    enum Type { End, Name, Text, Number, Op, LParen, RParen } type = End;
    QString text;
};

class Parser {
public:
    // The first token is read here, so tok_ always holds the next token not yet consumed.
    explicit Parser(const QString& s) : s_(s) { next(); }

    std::unique_ptr<TFilterExpression::Node> parse()
    {
        auto n = parseOr();
        // Tokens left over after a complete expression, as in "a = 1 b", are a syntax error.
        if (tok_.type != Token::End)
            fail();
        return n;
    }

private:
    using Node = TFilterExpression::Node;

    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Fehler im Filterausdruck: %1").arg(s_));
    }

    bool keyword(const char* kw) const
    {
        return tok_.type == Token::Name && tok_.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    void next()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
        tok_ = Token();
        if (pos_ >= s_.size())
            return;
        const QChar c = s_[pos_];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tok_.type = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
            ++pos_;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            tok_.type = Token::Text;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size())
                    fail();
                // A quoted text ends at the same quote character; a doubled quote inside stands
                // for one, so 'it''s' reads as it's. A text with no closing quote fails.
                if (s_[pos_] == c) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
                        tok_.text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                tok_.text += s_[pos_++];
            }
        } else if (c == QLatin1Char('[')) {
            // A bracketed name may hold blanks and any character except ']', as in [Order Date].
            const int end = s_.indexOf(QLatin1Char(']'), pos_);
            if (end < 0)
                fail();
            tok_.type = Token::Name;
            tok_.text = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
        } else if (QStringLiteral("=<>!").contains(c)) {
            tok_.type = Token::Op;
            tok_.text = c;
            ++pos_;
            // An operator may take one following '=', and '<' may take a following '>'. Then '!='
            // is rewritten to '<>' and a lone '!' is refused.
            if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('=') || (c == QLatin1Char('<') && s_[pos_] == QLatin1Char('>')))) {
                tok_.text += s_[pos_];
                ++pos_;
            }
            if (tok_.text == QLatin1String("!"))
                fail();
            if (tok_.text == QLatin1String("!="))
                tok_.text = QStringLiteral("<>");
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            tok_.type = Token::Number;
            int start = pos_++;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.')))
                ++pos_;
            tok_.text = s_.mid(start, pos_ - start);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            tok_.type = Token::Name;
            int start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_') || s_[pos_] == QLatin1Char('$')))
                ++pos_;
            tok_.text = s_.mid(start, pos_ - start);
        } else {
            fail();
        }
    }

    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Left-associative: "a or b or c" builds Or(Or(a, b), c). parseAnd chains in the same way at a
    // tighter level.
    std::unique_ptr<Node> parseOr()
    {
        auto n = parseAnd();
        while (keyword("or")) {
            next();
            n = binary(Node::Or, std::move(n), parseAnd());
        }
        return n;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto n = parseNot();
        while (keyword("and")) {
            next();
            n = binary(Node::And, std::move(n), parseNot());
        }
        return n;
    }

    std::unique_ptr<Node> parseNot()
    {
        // 'not' applies only to the next not, parenthesised group or comparison, so "not a = 1 and
        // b = 2" negates just the first comparison.
        if (keyword("not")) {
            next();
            return binary(Node::Not, parseNot(), nullptr);
        }
        if (tok_.type == Token::LParen) {
            next();
            auto n = parseOr();
            if (tok_.type != Token::RParen)
                fail();
            next();
            return n;
        }
        return parseComparison();
    }

    // An operand: a field name, or a constant (text, number, NULL, TRUE, FALSE).
    struct Operand {
        bool isField = false;
        QString name;
        QVariant value;
        bool isText = false;
    };

    Operand operand()
    {
        Operand o;
        if (tok_.type == Token::Text) {
            o.value = tok_.text;
            o.isText = true;
        } else if (tok_.type == Token::Number) {
            bool ok = false;
            const double d = tok_.text.toDouble(&ok);
            if (!ok)
                fail();
            o.value = d;
        } else if (keyword("null")) {
            o.value = QVariant();
        } else if (keyword("true") || keyword("false")) {
            o.value = keyword("true");
        } else if (tok_.type == Token::Name) {
            o.isField = true;
            o.name = tok_.text;
        } else {
            fail();
        }
        next();
        return o;
    }

    std::unique_ptr<Node> parseComparison()
    {
        Operand l = operand();
        auto n = std::make_unique<Node>();
        n->kind = Node::Compare;
        // IS [NOT] NULL needs a field on its left. It becomes '=' or '<>' against a null constant,
        // which evalNode treats as a null test.
        if (keyword("is")) { // Name IS [NOT] NULL
            next();
            bool negate = false;
            if (keyword("not")) {
                negate = true;
                next();
            }
            if (!keyword("null") || !l.isField)
                fail();
            next();
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            n->fieldName = l.name;
            return n;
        }
        if (tok_.type != Token::Op)
            fail();
        QString op = tok_.text;
        next();
        Operand r = operand();
        // A constant on the left is swapped to the right and the ordering operator is mirrored, so
        // "5 < Qty" becomes "Qty > 5". A comparison of two constants is refused.
        if (!l.isField) { // constant op field: mirror
            if (!r.isField)
                fail();
            std::swap(l, r);
            if (op == QLatin1String("<")) op = QStringLiteral(">");
            else if (op == QLatin1String(">")) op = QStringLiteral("<");
            else if (op == QLatin1String("<=")) op = QStringLiteral(">=");
            else if (op == QLatin1String(">=")) op = QStringLiteral("<=");
        }
        n->op = op;
        n->fieldName = l.name;
        if (r.isField)
            n->otherFieldName = r.name;
        n->constant = r.value;
        n->constIsText = r.isText;
        return n;
    }

    QString s_;
    int pos_ = 0;
    Token tok_;
};

// Walks the whole tree and sets field, and other when a second name is present, on each comparison
// node; a null child ends that branch.
void bindNode(TFilterExpression::Node* n, const TDataSet& ds)
{
    if (!n)
        return;
    if (n->kind == TFilterExpression::Node::Compare) {
        n->field = &ds.FieldByName(n->fieldName);
        n->other = n->otherFieldName.isEmpty() ? nullptr : &ds.FieldByName(n->otherFieldName);
    }
    bindNode(n->left.get(), ds);
    bindNode(n->right.get(), ds);
}

// Turns a three-way result into the operator's answer; the final case covers '>='.
bool compareResult(const QString& op, int c)
{
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    return c >= 0;
}

bool evalNode(const TFilterExpression::Node* n, TFilterOptions options)
{
    using Node = TFilterExpression::Node;
    switch (n->kind) {
    // And and Or short-circuit, so the right side is not evaluated once the left side decides.
    case Node::And: return evalNode(n->left.get(), options) && evalNode(n->right.get(), options);
    case Node::Or: return evalNode(n->left.get(), options) || evalNode(n->right.get(), options);
    case Node::Not: return !evalNode(n->left.get(), options);
    case Node::Constant: return n->boolValue;
    case Node::Compare: break;
    }
    const TField& f = *n->field;
    const QVariant value = f.Value();
    const bool ci = options.testFlag(foCaseInsensitive);
    // Field against field: a null on either side makes every operator false, '<>' included. The
    // second value is converted to the first field's type, and a value that will not convert gives
    // false instead of throwing.
    if (n->other) {
        const QVariant v2 = n->other->Value();
        if (value.isNull() || v2.isNull())
            return false;
        QVariant conv;
        try {
            conv = toFieldValue(f.DataType(), 0, v2);
        } catch (const EVamo&) {
            return false;
        }
        return compareResult(n->op, compareFieldValues(f.DataType(), value, conv, ci));
    }
    // A null constant supports only '=' (is null) and '<>' (is not null); any ordering against
    // NULL is false.
    if (n->constant.isNull()) {
        if (n->op == QLatin1String("="))
            return value.isNull();
        if (n->op == QLatin1String("<>"))
            return !value.isNull();
        return false;
    }
    // Otherwise a null field value fails every comparison with a constant.
    if (value.isNull())
        return false;
    if ((isStringType(f.DataType()) || isMemoType(f.DataType())) && n->constIsText) {
        QString c = n->constant.toString();
        // A trailing '*' on a text constant with '=' or '<>' means a prefix match unless
        // foNoPartialCompare is set: Name = 'Sch*' matches every value that starts with "Sch", and
        // '<>' matches the others.
        if ((n->op == QLatin1String("=") || n->op == QLatin1String("<>")) && c.endsWith(QLatin1Char('*'))
            && !options.testFlag(foNoPartialCompare)) {
            c.chop(1);
            const bool starts = value.toString().startsWith(c, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return n->op == QLatin1String("=") ? starts : !starts;
        }
        return compareResult(n->op, compareFieldValues(f.DataType(), value, c, ci));
    }
    // A constant that will not convert to the field's storage type, such as 'abc' against an
    // integer field, makes the comparison false rather than raising.
    QVariant conv;
    try {
        // Numbers in filter texts use "."; a text constant is read in the process formats.
        conv = toFieldValue(f.DataType(), 0, n->constant);
    } catch (const EVamo&) {
        return false;
    }
    return compareResult(n->op, compareFieldValues(f.DataType(), value, conv, ci));
}

} // namespace

// Parsing runs during construction, so an invalid text throws before the object exists; the tree
// still needs Bind before Evaluate.
TFilterExpression::TFilterExpression(const QString& text) : root_(Parser(text).parse()) {}
TFilterExpression::~TFilterExpression() = default;

void TFilterExpression::Bind(const TDataSet& dataSet) { bindNode(root_.get(), dataSet); }

bool TFilterExpression::Evaluate(TFilterOptions options) const { return evalNode(root_.get(), options); }
