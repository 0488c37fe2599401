#pragma once
// The tokens of a statement text, as the structure compare sees them: words upper-cased, strings in double
// quotes whatever their delimiter, operators; blanks, line breaks and comments ("/* */", "//", "{ }") left out.
// Two texts that differ only in letter case, layout or comments give the same tokens.
#include <QStringList>
#include <QStringView>

namespace vamo::reorg {

QStringList Tokenize(QStringView text);

} // namespace vamo::reorg
