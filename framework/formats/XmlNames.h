#pragma once
// XML names (element and attribute names) as the XML 1.0 grammar defines them: a name start character
// (letter, "_", ":" and the listed ranges) followed by name characters (also digits, "-", ".", U+00B7 and the
// combining ranges). Qt's stream reader lets some other names pass (control bytes, "$"); our readers refuse them so
// that a file reads here as it reads in any XML tool.
#include <QString>
#include <QStringView>

class QXmlStreamReader;

namespace vamo::exchange {

bool isXmlName(QStringView name);

// The reader stands on a start element: throws EFileError (naming the source, line and column) when the element's
// name or one of its attributes' names is no XML name.
void checkXmlNames(const QXmlStreamReader& xml, const QString& source);

} // namespace vamo::exchange
