/*
 * Reads named fields of a layout section from old fixed-length records. field() resolves a name
 * once into its entry, 0-based offset and effective length, and the Field overloads read by these.
 * Each name overload resolves the field again on every call and then delegates. block and bytes
 * clip to the record, so a short record gives short or empty values.
 */
#include "converter/steps/OldFields.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"

#include <algorithm>
#include <limits>

namespace vamo::converter {

// The section name is kept only for the message about a missing field.
OldFields::OldFields(const QString& section) : section_(exchange::LayoutSection::load(section)), name_(section) {}

const exchange::LayoutEntry& OldFields::entry(const QString& name) const
{
    const exchange::LayoutEntry* e = section_.find(name);
    if (!e || !e->positioned())
        throw EVamo(QStringLiteral("Feld %1 fehlt im Satzaufbau %2").arg(name, name_));
    return *e;
}

OldFields::Field OldFields::field(const QString& name) const
{
    const exchange::LayoutEntry& e = entry(name);
    // The length the layout's own rule takes from a record long enough for the entry.
    const int length = int(exchange::entryBytes(QByteArray(e.start - 1 + e.length, ' '), e).size());
    return {&e, e.start - 1, length};
}

QString OldFields::block(const QByteArray& record, const Field& field) const
{
    return exchange::oemText(record.mid(field.offset, field.length));
}

QByteArrayView OldFields::bytes(const QByteArray& record, const Field& field) const
{
    // For example, a 20-byte record with offset 15 and length 10 gives 5 bytes.
    if (field.offset >= record.size())
        return {};
    return QByteArrayView(record).sliced(field.offset, std::min<qsizetype>(field.length, record.size() - field.offset));
}

double OldFields::number(const QByteArray& record, const Field& field) const
{
    return sStrToFloatEx(text(record, field));
}

int OldFields::integer(const QByteArray& record, const Field& field) const { return sStrToInt(text(record, field)); }

int OldFields::shortInteger(const QByteArray& record, const Field& field, QString& warning) const
{
    // Cleared first, so an empty warning means the value was taken. For example, "40000" exceeds
    // 32767 and gives 0 with a warning.
    warning.clear();
    const QString t = text(record, field);
    const int v = sStrToInt(t);
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
        warning =
            QStringLiteral(" => Fehlerhafte Zahl nicht übernommen ") + field.entry->name + QStringLiteral(" = ") + t;
        return 0;
    }
    return v;
}

QString OldFields::account(const QByteArray& record, const Field& field) const
{
    return exchange::oldFieldStagingValue(record, *field.entry).toString().trimmed();
}

QString OldFields::text(const QByteArray& record, const QString& name) const { return text(record, field(name)); }

QString OldFields::block(const QByteArray& record, const QString& name) const { return block(record, field(name)); }

double OldFields::number(const QByteArray& record, const QString& name) const { return number(record, field(name)); }

int OldFields::integer(const QByteArray& record, const QString& name) const { return integer(record, field(name)); }

int OldFields::shortInteger(const QByteArray& record, const QString& name, QString& warning) const
{
    return shortInteger(record, field(name), warning);
}

QString OldFields::account(const QByteArray& record, const QString& name) const
{
    return account(record, field(name));
}

QString recordText(const QByteArray& record, int from, int to)
{
    return exchange::oemText(record.mid(from - 1, to - from + 1));
}

} // namespace vamo::converter
