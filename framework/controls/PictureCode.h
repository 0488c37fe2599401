#pragma once
// Picture codes of the data-aware edits: what the first letter of a code does to the edit (case, length,
// password), which typed characters it lets through, the edit mask it switches on for typing dates, and the
// default code of a field type.
#include "framework/data/DataTypes.h"

#include <QChar>
#include <QString>
#include <optional>

namespace vamo::controls {

enum class CharCase { Normal, Upper, Lower };
enum class TypingFilter { None, Allowed, Number };

struct PictureSetup {
    CharCase charCase = CharCase::Normal;
    int maxLength = 0;          // 0: no limit
    bool password = false;
    TypingFilter filter = TypingFilter::None;
    QString allowed;            // the characters of an A picture
    QString platformMask;       // the edit mask of an M picture (VCL syntax)
};

// What a picture code sets up.
PictureSetup pictureSetup(const QString& picture);

// A typed character passed through the picture's filter: the character to insert (possibly changed), or
// nothing when it is refused (the edit beeps). Characters below 32 always pass.
std::optional<QChar> filterTyped(const PictureSetup& setup, QChar typed, QChar decimalSeparator);

// The edit mask a date picture switches on while the edit has the focus ("D10", "D16", "D8"), else empty.
QString dateTypingMask(const QString& picture);

// The default picture code of a field type ("C%d" with the size for strings); empty for other types.
QString defaultPicture(TFieldType type, int size);

} // namespace vamo::controls
