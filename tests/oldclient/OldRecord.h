#pragma once
// Old-generation records for tests and the demo old client: values placed by the name of a layout entry (text in
// the old code page, blank-padded to the entry's length) or raw at a byte position. Every byte remembers that it
// was written; a later write that would change such a byte is refused, so two entries that share bytes must agree.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

namespace vamo::test {

class OldRecord {
public:
    enum class Align { Left, Right };

    explicit OldRecord(int length);

    // The value of an entry of a layout section; text longer than the entry is refused (EVamo).
    OldRecord& set(const QString& section, const QString& name, const QString& text, Align align = Align::Left);
    // A number right-aligned with a decimal comma (no decimals when 0).
    OldRecord& number(const QString& section, const QString& name, double value, int decimals = 2);
    // Bytes at a 1-based position, text in the old code page.
    OldRecord& raw(int position, const QString& text);
    // A date as DDMMYY at a position.
    OldRecord& ddmmyy(int position, const QDate& date);
    // A record number (chain pointer) right-aligned in `width` bytes.
    OldRecord& pointer(int position, int width, int recordNo);
    // Period blocks: one right-aligned number per period, `width` bytes each, from the position.
    OldRecord& periods(int position, int width, const QVector<double>& values, int decimals = 2);

    const QByteArray& bytes() const { return data_; }
    int length() const { return int(data_.size()); }

private:
    void put(int position, const QByteArray& bytes, const QString& what);

    QByteArray data_;
    QVector<bool> written_;
};

// Right-aligned number text with a decimal comma.
QString oldNumberText(double value, int decimals, int width);

} // namespace vamo::test
