/*
 * Thin wrappers that bind the framework's field splitting and integer reading to the menu text's
 * rules, plus field quoting and reading the level of a rights value.
 */
#include "admin/menu/MenuFields.h"

#include "framework/core/Helpers.h"

namespace vamo::menu {

QStringList splitFields(const QString& value)
{
    return sSplitFields(value, u',', false);
}

QString quoteField(const QString& field)
{
    QString doubled = field;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

int leadingInt(const QString& text)
{
    return sStrToInt(text);
}

int strictInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int levelOfValue(const QString& value)
{
    // Without a comma lastIndexOf gives -1, so mid(0) takes the whole value: "3" gives 3.
    const qsizetype comma = value.lastIndexOf(u',');
    return leadingInt(value.mid(comma + 1).trimmed());
}

} // namespace vamo::menu
