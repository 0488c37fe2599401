#pragma once
// The vocabulary of the data-set layer: states, field types, data events, locate options, bookmarks and the
// exceptions. The names and identifiers are those the stored form designs and the callers use.
#include "framework/core/Errors.h"
#include "framework/db/DatabaseError.h"

#include <QFlags>
#include <QString>
#include <QtGlobal>
#include <cstdint>

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

// Edit, insert or set-key: the states in which field values may be written.
inline bool inEditModes(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftTimeStamp,
    ftFMTBcd,
    ftWideMemo
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// The notifications a data set sends to its data sources and they to their data links. The meaning of the
// info argument depends on the event: deFieldChange and deRecordChange carry the changed field (TField*, or
// null for the whole record), deDataSetScroll the distance the cursor moved, deFocusControl a TField** (the
// link that takes the focus clears it), deDisabledStateChange 1 when controls are enabled again, 0 when they
// are disabled.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deFocusControl,
    deDisabledStateChange
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// What an OnPostError, OnEditError or OnDeleteError handler decides: raise the error, end silently, or try
// the operation again.
enum TDataAction { daFail, daAbort, daRetry };

enum TGetMode { gmCurrent, gmNext, gmPrior };

// A position in a data set that survives inserts, deletes and re-sorting of other records. A default
// constructed bookmark points nowhere.
struct TBookmark {
    quint64 id = 0;
    bool isNull() const { return id == 0; }
    bool operator==(const TBookmark&) const = default;
};

// A failure of a data-set operation (closed data set, unknown field, required field empty, ...) is an
// EDatabaseError, the same class the database layer throws, so OnPostError and friends see both.

// A value that cannot be stored in a data-set text (it contains one of the format's separators).
class EDataSetTextError : public EVamo {
public:
    using EVamo::EVamo;
};

// The silent abort: ends the current operation without a message. An event handler throws it (through Abort())
// to refuse an insert, an edit, a post, a delete or a scroll; the data set keeps its state.
class EAbort : public EVamo {
public:
    EAbort() : EVamo(QString()) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// Field types by group.
bool isStringType(TFieldType type);   // string, fixed char, wide string
bool isIntegerType(TFieldType type);  // smallint, integer, word, auto-increment, large integer
bool isFloatType(TFieldType type);    // float, currency, BCD, FMT BCD
bool isDateTimeType(TFieldType type); // date, time, date-time, time stamp
bool isBlobType(TFieldType type);     // blob, memo, graphic, formatted memo, wide memo
bool isMemoType(TFieldType type);     // memo, formatted memo, wide memo

// The identifier of a field type as stored form designs write it ("ftString"), and back (ftUnknown for an
// unknown identifier; compared without regard to case).
QString fieldTypeName(TFieldType type);
TFieldType fieldTypeFromName(const QString& name);
