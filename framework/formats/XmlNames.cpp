/*
 * Tests element and attribute names against the XML name rules on UTF-16 text, and turns a failing
 * name into a file error that points at the reader's position.
 */
#include "framework/formats/XmlNames.h"

#include "framework/core/Errors.h"

#include <QXmlStreamReader>

namespace vamo::exchange {

namespace {

// The characters allowed first in a name, as inclusive code point ranges.
bool isNameStart(char32_t c)
{
    return c == U':' || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= U'a' && c <= U'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

bool isXmlName(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    // Walks UTF-16 units and joins a high surrogate with the following low one into one code point
    // before testing, so characters above U+FFFF can pass, while a lone surrogate of either kind
    // rejects the name. Only the first code point gets the stricter start test: "a1" passes, "1a"
    // fails.
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= name.size() || !name[i + 1].isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
        if (!(first ? isNameStart(c) : isNameChar(c)))
            return false;
        first = false;
    }
    return true;
}

void checkXmlNames(const QXmlStreamReader& xml, const QString& source)
{
    // The lambda always throws, so the first bad name ends the check; the element's own name is
    // tested before its attributes.
    const auto refuse = [&](const QString& what) {
        throw EFileError(QStringLiteral("XML-Datei '%1': %2 (Zeile %3, Spalte %4)")
                             .arg(source, what)
                             .arg(xml.lineNumber())
                             .arg(xml.columnNumber()));
    };
    if (!isXmlName(xml.qualifiedName()))
        refuse(QStringLiteral("\"%1\" ist kein gültiger Elementname").arg(xml.qualifiedName()));
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (!isXmlName(a.qualifiedName()))
            refuse(QStringLiteral("\"%1\" ist kein gültiger Attributname").arg(a.qualifiedName()));
}

} // namespace vamo::exchange
