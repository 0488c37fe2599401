/*
 * Builds fixed-length records byte by byte. set and number look up a layout entry's start and
 * length, pad the text to that length and pass it on; raw, ddmmyy, pointer and periods write at a
 * given 1-based position. All writes end in put, which checks the bounds and refuses to change any
 * byte already written.
 */
#include "tests/oldclient/OldRecord.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/formats/OldFileLayout.h"

namespace vamo::test {

OldRecord::OldRecord(int length) : data_(length, ' '), written_(length, false) {}

void OldRecord::put(int position, const QByteArray& bytes, const QString& what)
{
    // Positions are 1-based; e.g. in a record of length 10, 3 bytes at position 9 would end at
    // byte 11 and are refused.
    if (position < 1 || position - 1 + bytes.size() > data_.size())
        throw EVamo(QStringLiteral("%1: Bytes %2-%3 liegen nicht im Satz der Länge %4")
                        .arg(what)
                        .arg(position)
                        .arg(position + bytes.size() - 1)
                        .arg(data_.size()));
    // All bytes are checked before any is written, so a refused write leaves the record unchanged.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const qsizetype at = position - 1 + i;
        // Writing the same value again is allowed, so overlapping entries only have to agree.
        if (written_[at] && data_[at] != bytes[i])
            throw EVamo(QStringLiteral("%1: Byte %2 ist schon mit einem anderen Wert belegt").arg(what).arg(at + 1));
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        data_[position - 1 + i] = bytes[i];
        written_[position - 1 + i] = true;
    }
}

OldRecord& OldRecord::set(const QString& section, const QString& name, const QString& text, Align align)
{
    const exchange::LayoutSection s = exchange::LayoutSection::load(section);
    const exchange::LayoutEntry* e = s.find(name);
    const QString what = section + QLatin1Char('.') + name;
    if (!e || !e->positioned())
        throw EVamo(what + QStringLiteral(": kein Feld mit Position"));
    if (text.size() > e->length)
        throw EVamo(what + QStringLiteral(": Text länger als %1").arg(e->length));
    // Justifying only widens the text; the length check above keeps it from exceeding the entry.
    const QString padded = align == Align::Left ? text.leftJustified(e->length) : text.rightJustified(e->length);
    put(e->start, codec::toIbm850(padded), what);
    return *this;
}

QString oldNumberText(double value, int decimals, int width)
{
    // E.g. 1234.5 with 2 decimals and width 10 gives "   1234,50"; a width of 0 adds no padding.
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text.rightJustified(width);
}

OldRecord& OldRecord::number(const QString& section, const QString& name, double value, int decimals)
{
    // Width 0 here because set pads the text to the entry's length itself.
    return set(section, name, oldNumberText(value, decimals, 0), Align::Right);
}

OldRecord& OldRecord::raw(int position, const QString& text)
{
    put(position, codec::toIbm850(text), QStringLiteral("Position %1").arg(position));
    return *this;
}

OldRecord& OldRecord::ddmmyy(int position, const QDate& date)
{
    return raw(position, date.toString(QStringLiteral("ddMMyy")));
}

OldRecord& OldRecord::pointer(int position, int width, int recordNo)
{
    return raw(position, QString::number(recordNo).rightJustified(width));
}

OldRecord& OldRecord::periods(int position, int width, const QVector<double>& values, int decimals)
{
    for (int i = 0; i < values.size(); ++i)
        raw(position + i * width, oldNumberText(values[i], decimals, width));
    return *this;
}

} // namespace vamo::test
