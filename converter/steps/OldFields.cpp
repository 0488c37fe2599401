#include "converter/steps/OldFields.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"

#include <limits>

namespace vamo::converter {

OldFields::OldFields(const QString& section) : section_(exchange::LayoutSection::load(section)), name_(section) {}

const exchange::LayoutEntry& OldFields::entry(const QString& name) const
{
    const exchange::LayoutEntry* e = section_.find(name);
    if (!e || !e->positioned())
        throw EVamo(QStringLiteral("Feld %1 fehlt im Satzaufbau %2").arg(name, name_));
    return *e;
}

QString OldFields::text(const QByteArray& record, const QString& name) const { return block(record, name).trimmed(); }

QString OldFields::block(const QByteArray& record, const QString& name) const
{
    return exchange::oemText(exchange::entryBytes(record, entry(name)));
}

double OldFields::number(const QByteArray& record, const QString& name) const { return sStrToFloatEx(text(record, name)); }

int OldFields::integer(const QByteArray& record, const QString& name) const { return sStrToInt(text(record, name)); }

int OldFields::shortInteger(const QByteArray& record, const QString& name, QString& warning) const
{
    warning.clear();
    const QString t = text(record, name);
    const int v = sStrToInt(t);
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
        warning = QStringLiteral(" => Fehlerhafte Zahl nicht übernommen ") + name + QStringLiteral(" = ") + t;
        return 0;
    }
    return v;
}

QString OldFields::account(const QByteArray& record, const QString& name) const
{
    return exchange::oldFieldStagingValue(record, entry(name)).toString().trimmed();
}

QString recordText(const QByteArray& record, int from, int to)
{
    return exchange::oemText(record.mid(from - 1, to - from + 1));
}

} // namespace vamo::converter
