#include "admin/menu/MenuFields.h"

namespace vamo::menu {

QStringList splitFields(const QString& value)
{
    QStringList fields;
    if (value.isEmpty())
        return fields;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (true) {
        QString field;
        if (i < n && value[i] == u'"') {
            ++i;
            while (i < n) {
                if (value[i] == u'"') {
                    if (i + 1 < n && value[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += value[i++];
            }
        } else {
            while (i < n && value[i] != u',')
                field += value[i++];
        }
        fields << field;
        if (i >= n)
            break;
        if (value[i] == u',') {
            ++i;
            if (i >= n) { // a trailing comma adds one empty field
                fields << QString();
                break;
            }
        }
        // After a closing quote that is not followed by a comma the next field starts right there.
    }
    return fields;
}

QString quoteField(const QString& field)
{
    QString doubled = field;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

int leadingInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 2147483647LL)
            return 0; // out of range: no valid number
        ++i;
    }
    return int(negative ? -v : v);
}

int strictInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int levelOfValue(const QString& value)
{
    const qsizetype comma = value.lastIndexOf(u',');
    return leadingInt(value.mid(comma + 1).trimmed());
}

} // namespace vamo::menu
