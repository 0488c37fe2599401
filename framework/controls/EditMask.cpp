/*
 * Parses a stored mask into one entry per position (a literal, or an input character with its
 * required flag), plus a per-position case marker taken from the "<", ">" or "<>" just before it.
 * qtInputMask turns those entries back into QLineEdit syntax. text, isComplete and isBlank read an
 * edit text character by character against the same entries, so character k of the edit text
 * belongs to position k. A default-constructed mask has no positions: qtInputMask gives an empty
 * mask and text gives an empty string.
 */
#include "framework/controls/EditMask.h"

namespace vamo::controls {

namespace {

// Mask characters that stand for an input position; the second member tells whether the position is required.
bool inputChar(QChar c, bool& required)
{
    // Upper-case letters and "0" are required positions, while "9", "#" and the lower-case letters
    // may stay blank.
    switch (c.unicode()) {
    case '0': case 'L': case 'A': case 'C':
        required = true;
        return true;
    case '9': case '#': case 'l': case 'a': case 'c':
        required = false;
        return true;
    default:
        return false;
    }
}

// The Qt input-mask character of an input position.
QChar qtChar(QChar c)
{
    // Qt swaps the roles of "0" and "9": here "0" is a required digit and becomes Qt "9", and "9"
    // is an optional digit and becomes Qt "0"; "c" falls to the default "x".
    switch (c.unicode()) {
    case '0': return QLatin1Char('9');
    case '9': return QLatin1Char('0');
    case '#': return QLatin1Char('#');
    case 'L': return QLatin1Char('A');
    case 'l': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');
    case 'a': return QLatin1Char('n');
    case 'C': return QLatin1Char('X');
    default: return QLatin1Char('x');
    }
}

// Literal characters that Qt would read as mask syntax; qtInputMask puts a backslash before them
// so they stay literal.
bool qtMeta(QChar c) { return QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\;").contains(c); }

} // namespace

VclEditMask::VclEditMask(const QString& mask, QChar dateSeparator, QChar timeSeparator)
{
    // The mask ends at the first ";" that no "\" escapes; the fields behind it are the literal flag and the
    // blank character.
    QString body;
    // An escaped pair is copied whole, so "\;" stays in the body instead of ending it. Example
    // "!09/09/0000;1;_": body "!09/09/0000", tail "1;_".
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        if (mask[i] == QLatin1Char('\\') && i + 1 < mask.size()) {
            body += mask[i];
            body += mask[++i];
            continue;
        }
        if (mask[i] == QLatin1Char(';'))
            break;
        body += mask[i];
    }
    if (i < mask.size()) {
        const QString tail = mask.mid(i + 1);
        const qsizetype semi = tail.indexOf(QLatin1Char(';'));
        const QString flag = semi < 0 ? tail : tail.left(semi);
        // Only a flag of "0" drops the literals from the text; a mask with no ";" keeps the
        // defaults (literals kept, blank "_").
        saveLiterals_ = flag.trimmed() != QLatin1String("0");
        // The blank character is taken only when a character follows the second ";".
        if (semi >= 0 && semi + 1 < tail.size())
            blank_ = tail[semi + 1];
    }

    // A case marker applies to the next stored position only and is then reset; "!" is dropped
    // because it has no matching meaning in Qt's mask.
    int pendingCase = 0;
    for (qsizetype k = 0; k < body.size(); ++k) {
        const QChar c = body[k];
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('>')) {
            pendingCase = 1;
            continue;
        }
        if (c == QLatin1Char('<')) {
            if (k + 1 < body.size() && body[k + 1] == QLatin1Char('>')) {
                pendingCase = 3;
                ++k;
            } else {
                pendingCase = 2;
            }
            continue;
        }
        Position p;
        bool required = false;
        // Escaped character: a literal even when it is a mask character, such as "\0".
        if (c == QLatin1Char('\\') && k + 1 < body.size()) {
            p.literal = true;
            p.ch = body[++k];
        } else if (inputChar(c, required)) {
            p.ch = c;
            p.required = required;
        } else {
            p.literal = true;
            // Example "!09/09/0000" with "." as date separator: ten positions, with literal "." at
            // positions 2 and 5.
            p.ch = c == QLatin1Char('/')   ? dateSeparator
                   : c == QLatin1Char(':') ? timeSeparator
                   : c == QLatin1Char('_') ? QLatin1Char(' ')
                                           : c;
        }
        positions_.push_back(p);
        caseChange_.push_back(pendingCase);
        pendingCase = 0;
    }
}

QString VclEditMask::qtInputMask() const
{
    if (positions_.empty())
        return {};
    QString out;
    for (size_t k = 0; k < positions_.size(); ++k) {
        // The marker goes in front of its position's character; marker 3 becomes Qt's "!", which
        // switches case conversion off.
        switch (caseChange_[k]) {
        case 1: out += QLatin1Char('>'); break;
        case 2: out += QLatin1Char('<'); break;
        case 3: out += QLatin1Char('!'); break;
        default: break;
        }
        const Position& p = positions_[k];
        if (p.literal) {
            if (qtMeta(p.ch))
                out += QLatin1Char('\\');
            out += p.ch;
        } else {
            out += qtChar(p.ch);
        }
    }
    // Qt reads the character after ";" as its blank. The example above gives "90.90.9999;_".
    out += QLatin1Char(';');
    out += blank_;
    return out;
}

QString VclEditMask::emptyEditText() const
{
    QString out;
    for (const Position& p : positions_)
        out += p.literal ? p.ch : blank_;
    return out;
}

QString VclEditMask::text(const QString& editText) const
{
    QString out;
    for (size_t k = 0; k < positions_.size(); ++k) {
        const Position& p = positions_[k];
        // An edit text shorter than the mask counts as blank in the missing positions, so those
        // positions come out as spaces.
        const QChar c = k < size_t(editText.size()) ? editText[qsizetype(k)] : blank_;
        if (p.literal) {
            if (saveLiterals_)
                out += p.ch;
        } else {
            out += c == blank_ ? QLatin1Char(' ') : c;
        }
    }
    return out;
}

bool VclEditMask::isComplete(const QString& editText) const
{
    for (size_t k = 0; k < positions_.size(); ++k) {
        const Position& p = positions_[k];
        // A required position fails when it is missing, blank or a space; literals are never
        // checked.
        if (!p.literal && p.required
            && (k >= size_t(editText.size()) || editText[qsizetype(k)] == blank_ || editText[qsizetype(k)] == QLatin1Char(' ')))
            return false;
    }
    return true;
}

bool VclEditMask::isBlank(const QString& editText) const
{
    // Only the overlap is checked: a shorter edit text counts as blank, and characters past the
    // last position are ignored.
    for (size_t k = 0; k < positions_.size() && k < size_t(editText.size()); ++k)
        if (!positions_[k].literal && editText[qsizetype(k)] != blank_ && editText[qsizetype(k)] != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace vamo::controls
