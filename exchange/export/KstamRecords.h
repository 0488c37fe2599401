#pragma once
// The records of the old-generation master file KSTAM020.DAT as the interface-file export writes them: 256 bytes
// each, OEM code page, one record per cost centre ("K"), cost object ("T") and cost type ("A"), and the lines of
// KSTKOART.VKN (the cost types booked per account key). Pure: the rows come from the caller.
#include "framework/data/DataTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vamo::exchange::kstam {

inline constexpr int kRecordLength = 256;

// A column's span in a record (1-based, inclusive).
struct KstamSpan {
    QString column;
    int from;
    int to;
};

enum class KstamKind { CostCentre, CostObject, CostType };

// The kind letter and the columns of a kind's records, in the order they are placed.
char kindLetter(KstamKind kind);
const std::vector<KstamSpan>& kindSpans(KstamKind kind);

// The bytes of one value and how they are placed: floating-point numbers with "." and no thousands separator and
// integers right-aligned, all other values converted to the OEM code page and left-aligned. Null gives no bytes.
struct PlacedValue {
    QByteArray bytes;
    bool right = false;
};
PlacedValue placedValue(TFieldType type, const QVariant& value);

// Writes the value into the span of the record: a left-aligned value too long keeps its first bytes, a
// right-aligned one its last; the rest of the span stays blank.
void placeInto(QByteArray& record, int from, int to, const PlacedValue& value);

// A blank record (the header record, and the start of every master record).
QByteArray blankRecord();

// One master record from the row's values by column name (names upper-case) and field types.
struct KstamColumn {
    QString name;
    TFieldType type;
};
QByteArray masterRecord(KstamKind kind, const std::vector<KstamColumn>& columns, const QVariantList& values);

// The same for many rows of one select: the spans are matched with the columns once.
class KstamRecordLayout {
public:
    KstamRecordLayout(KstamKind kind, const std::vector<KstamColumn>& columns);
    QByteArray record(const QVariantList& values) const;

private:
    struct Placed {
        int column;
        TFieldType type;
        int from, to;
    };
    KstamKind kind_;
    std::vector<Placed> placed_;
};

// Whether a row is left out of the file, by its status columns (cost centres and cost objects: KZSPERREN 1 delete
// flag, 2 blocked; cost types: KONTENART 6 blocked, KZMORVA "N" not from the financial accounting). The dates of
// validity do not leave a row out.
bool skipsRow(KstamKind kind, const QString& kzsperren, const QString& kontenart, const QString& kzmorva);

// KSTKOART.VKN: one line per account key in the order of its first appearance, "key=" and the cost-type texts
// joined by ";"; lines end with CR LF.
class VknLines {
public:
    void add(const QString& ktnr, const QString& koartText);
    QByteArray text() const; // windows-1252
    int count() const { return int(keys_.size()); }

private:
    QStringList keys_;
    QHash<QString, int> index_;
    std::vector<QStringList> types_;
};

// The statement that lists the booked cost types per account key.
QString vknStatement();

} // namespace vamo::exchange::kstam
