#pragma once
// ";"-separated field-name lists and the key values that go with them (Locate, Lookup, FieldValues).
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vamo::data {

// The trimmed, non-empty names of a ";"-separated list.
inline QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The values for `count` names: a list (QVariantList, or QStringList for several names) gives one value per
// name; any other value stands for the only name.
inline QVariantList keyList(const QVariant& values, int count)
{
    if (values.typeId() == QMetaType::QVariantList) {
        QVariantList l = values.toList();
        if (count > 1 || l.size() == 1)
            return l;
    }
    if (values.typeId() == QMetaType::QStringList && count > 1) {
        QVariantList l;
        for (const QString& s : values.toStringList())
            l << s;
        return l;
    }
    return {values};
}

} // namespace vamo::data
