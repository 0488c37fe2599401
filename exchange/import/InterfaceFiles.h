#pragma once
// The fixed-record interface files of other programs: BRQVAMO.STD (postings, 512-byte records) and BRQLART.STD
// (ident postings, 110- or 512-byte records). The files are written in code page 850 and decoded from it. Each
// record becomes one row of text columns of fixed widths; blank records are skipped.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TDataSet;
class TMemTable;

namespace vamo::exchange::import {

struct InterfaceColumn {
    QString name;
    int width;
};

// The target columns in their order.
const std::vector<InterfaceColumn>& postingInterfaceColumns();
const std::vector<InterfaceColumn>& identInterfaceColumns();

// The values of one record, one per column of the lists above. Raises EConvertError (naming the column) for a
// document date that is no date and for a number that is none or whose text does not fit its column. Amounts may
// carry thousands separators ("1.234,56" and "1,234.56" are 1234.56); separators that do not group by three are
// refused.
QStringList postingRecordValues(const QByteArray& record);
// The same with the year two-digit years lie within fifty years of (the reader takes this year once per file).
QStringList postingRecordValues(const QByteArray& record, int thisYear);
QStringList identRecordValues(const QByteArray& record, int recordLength);

// The text a number is written as (the process decimal separator, no thousands separator).
QString numberText(double value);

// Reads the file into the target (redefined with the columns above) and fills the mapping table (one row per
// column: Quelle and Ziel the name, autolen the width). Raises EVamo when the file cannot be opened or a record
// cannot be read (the message names the record, counted from 1, and the column); the bad record is not stored, the
// rows read before stay in the target.
void readPostingInterfaceFile(const QString& fileName, TDataSet& target, TMemTable& mapping);
void readIdentInterfaceFile(const QString& fileName, int recordLength, TDataSet& target, TMemTable& mapping);

} // namespace vamo::exchange::import
