#pragma once
// The record layouts of the previous generation's data files: a text of sections "[NAME.Beginn]" ..
// "[NAME.Ende]" whose entries NAME=TYPE,START,END,LENGTH,DESCRIPTION say where a value lies in an old record
// (1-based byte position and length) and which column of the client database (or which staging field) it becomes.
// The converter reads old records through them; the interface-file export writes its master file by them.
//
// Only the type code, the start and the length are read; end and description are for the reader of the text.
// An entry without a start or with a length of 0 or less names a column that takes part in the statements but
// is never filled from a record.
//
// The conversions of an old field follow its type code in five directions: the staging field's type, the
// statement parameter (FillParamsFromRecord, RecordExists), the protocol's key text, the staging value and the
// staging value back into a parameter. Text fields are IBM850 bytes and become windows-1252 text.
#include "framework/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vamo::exchange {

// The built-in layout text, line by line (saved it is CR LF text).
const QStringList& OldFileLayoutLines();

enum class OldFieldKind { Char, Mfe, Short, Long, Float, LfdDat, Date, Memo, KstNr, KtrNr, KstKtr, Unknown };

struct OldFieldType {
    OldFieldKind kind = OldFieldKind::Unknown;
    int width = 0; // CHARn and MFEn: at most n bytes are taken; KSTKTR: 13
    QString code;  // as the layout wrote it
};

// "BRQ_" is removed wherever it stands; CHAR and MFE are recognised by their first letters without regard to case
// and carry their width; every other code must match exactly.
OldFieldType oldFieldType(const QString& code);

// A failure of a field conversion (an unknown type code, a staging date that is no date).
class EOldField : public EVamo {
public:
    using EVamo::EVamo;
};

struct LayoutEntry {
    QString name; // target column or staging field
    QString type; // type code as written
    int start = 0;
    int length = 0;
    bool hasStart() const { return start > 0; }
    // Filled from an old record.
    bool positioned() const { return start > 0 && length > 0; }
};

// The fields of an entry's value: leading blanks and control characters skipped, a field ends at a comma or at a
// character of code 32 or less, blanks behind it skipped and one comma there consumed with the blanks behind it.
QStringList splitLayoutFields(const QString& value);
LayoutEntry parseLayoutEntry(const QString& line);

// The lines strictly between "[name.Beginn]" and "[name.Ende]" (whole lines, without regard to case); empty when
// the text has no such section.
QStringList layoutSectionLines(const QStringList& text, const QString& name);

class LayoutSection {
public:
    LayoutSection() = default;
    explicit LayoutSection(const QStringList& lines);
    static LayoutSection load(const QString& name, const QStringList& text = OldFileLayoutLines());

    const std::vector<LayoutEntry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }
    // The first entry of that name (without regard to case), or nullptr.
    const LayoutEntry* find(const QString& name) const;
    QStringList names() const;

private:
    std::vector<LayoutEntry> entries_;
};

// The bytes of an entry in a record: from its start, its length, but at most the width of a CHAR or MFE type;
// what lies beyond the record is missing.
QByteArray entryBytes(const QByteArray& record, const LayoutEntry& entry);

// Old code-page text of a record as windows-1252 text (byte for byte).
QString oemText(const QByteArray& bytes);

// The result of converting an old field into a statement parameter.
struct OldParam {
    QVariant value;   // a null QVariant is NULL
    bool blob = false; // MEMO: the text goes into a blob parameter
    QString warning;  // a protocol line for a value that was not taken over (bad date, number out of range)
};

// The numeric preset of a parameter before it is filled (SHORT, LONG, LFDDAT 0; FLOAT 0.0); nothing for others.
QVariant oldFieldPreset(const OldFieldType& type);

// Old record to statement parameter (FillParamsFromRecord). Raises EOldField for an unknown type.
OldParam oldFieldParam(const QByteArray& record, const LayoutEntry& entry);
// The same with the entry's type worked out before (a reader of many records parses the type code once).
OldParam oldFieldParam(const QByteArray& record, const LayoutEntry& entry, const OldFieldType& type);
// Old record to the key text of the protocol (RecordKeyText). Raises EOldField for an unknown type and MEMO.
QString oldFieldKeyText(const QByteArray& record, const LayoutEntry& entry);
// Old record to a staging value (RecordToMemTable). Raises EOldField for an unknown type and MEMO.
QVariant oldFieldStagingValue(const QByteArray& record, const LayoutEntry& entry);
// Staging value to a parameter (MemTableToParams). Raises EOldField for an unknown type and for a date that
// cannot be converted ("Datum Umwandlungs-Fehler Feldname :" + name); a SHORT beyond 16 bits gives 0 and a line.
OldParam stagingToParam(const QVariant& value, const LayoutEntry& entry);

// Old dates: day.month.year with an optional time; two-digit years below 71 are 20xx, others 19xx; an impossible
// date (31.02.1995) is invalid.
QDateTime parseOldDate(const QString& text);
// "MM.YYYY" -> month + 12 * year as decimal text (03.1995 gives 23943).
QString LfdDatToMonthNumber(const QString& text);
bool IsLeapYear(int year);
int DaysInMonthOf(int year, int month);
// Tolerant number of an old text: trimmed, the first "," read as ".", empty gives 0.
double oldNumber(const QString& text);

} // namespace vamo::exchange
