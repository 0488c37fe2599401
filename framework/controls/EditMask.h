#pragma once
// The edit masks of stored designs in their own syntax ("!09/09/0000;1;_"): the mask, whether the literal
// characters belong to the text ("1", the default) and the character that marks empty positions ("_").
// Mask characters: 0 digit, 9 digit or blank, # digit, sign or blank, L letter, l letter or blank, A letter or
// digit, a letter, digit or blank, C any character, c any or blank; > upper case, < lower case, <> neither from
// there on; ! keeps blanks in front; \ makes the next character a literal; / and : are the date and time
// separators; _ is a literal blank; anything else is a literal.
// The mask runs on a QLineEdit as its input mask (typing, cursor movement); this class gives that input mask
// and turns the edit text back into the text the program reads.
#include <QChar>
#include <QString>
#include <vector>

namespace vamo::controls {

class VclEditMask {
public:
    struct Position {
        bool literal = false;
        QChar ch;           // the literal, or the mask character
        bool required = false;
    };

    VclEditMask() = default;
    // Date and time separators replace "/" and ":".
    VclEditMask(const QString& mask, QChar dateSeparator, QChar timeSeparator);

    bool isEmpty() const { return positions_.empty(); }
    bool saveLiterals() const { return saveLiterals_; }
    QChar blank() const { return blank_; }
    const std::vector<Position>& positions() const { return positions_; }

    // The QLineEdit input mask with the same meaning ("90.90.9999;_").
    QString qtInputMask() const;
    // The edit text of an empty edit ("__.__.____").
    QString emptyEditText() const;
    // The text the program reads from an edit text: blanks become spaces; without saveLiterals the literals are
    // left out.
    QString text(const QString& editText) const;
    // True when every required position of the edit text holds a character.
    bool isComplete(const QString& editText) const;
    // True when the edit text holds nothing but literals and blanks.
    bool isBlank(const QString& editText) const;

private:
    std::vector<Position> positions_;
    std::vector<int> caseChange_; // per position: 0 none, 1 upper, 2 lower, 3 off (before that position)
    bool saveLiterals_ = true;
    QChar blank_ = QLatin1Char('_');
};

} // namespace vamo::controls
