// The statement service of the paged table (ExecSql, ExecStatement), its numbered insert and the lookup protocol
// of the key edits and the navigation bar.
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/FieldValues.h"
#include "framework/data/NameLists.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TsForm.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/NumberRange.h"
#include "framework/table/TsTable.h"

#include <QRegularExpression>
#include <ibase.h>

using namespace vamo::table;
using vamo::data::splitNames;

namespace {

// ExecSql hands blob columns back as they are and turns every other column into text; the column's
// SQL type decides which.
bool isBlobValue(const TsStatement::ColumnType& c) { return c.sqlType == SQL_BLOB; }

// The value of the i-th element of a value list, or the value itself when it is no list.
QVariant element(const QVariant& values, int i)
{
    // A QVariantList or QStringList answers its i-th entry, or an invalid QVariant past its end; a
    // single value serves index 0 only, so names "A;B" with the value 5 bind A to 5 and B to an
    // invalid QVariant.
    if (values.typeId() == QMetaType::QVariantList || values.typeId() == QMetaType::QStringList)
        return values.toList().value(i);
    return i == 0 ? values : QVariant();
}

QString firstWord(const QString& sql)
{
    // Takes the leading letters after trimming: "  select* from T" gives "select", while "(select
    // ...)" gives an empty word because '(' is no letter.
    const QString t = sql.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t[end].isLetter())
        ++end;
    return t.left(end);
}

// Compares the whole text without regard to case: "ZQFINDKEY" matches "zqFindkey", but
// "zqFindkeyX" does not.
bool keyword(const QString& text, const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// Whether a field holds the key value (converted to the field's type).
bool holds(const TField& f, const QVariant& value)
{
    // A key value that cannot be converted to the field's type throws EVamo and counts as not
    // held, so Lookup goes on to query the database.
    try {
        const QVariant v = vamo::data::toFieldValue(f.DataType(), 0, value);
        return vamo::data::compareFieldValues(f.DataType(), f.Value(), v) == 0;
    } catch (const EVamo&) {
        return false;
    }
}

} // namespace

QVariant TsCustomTable::ExecSql(const QString& sql, const QString& names, const QVariant& values)
{
    CheckDatabase();
    const WaitCursor wait;
    // The names are upper-cased and each statement parameter is looked up in them exactly; its
    // place there picks the value's element: names "b;a" with values [1, 2] bind A to 2 and B to
    // 1.
    const QStringList order = names.toUpper().split(QLatin1Char(';'));
    QVariant result;
    Writer().run([&](TsTransaction& tr) {
        TsStatement st(*db_, sql);
        const QStringList params = st.ParamNames();
        for (int p = 0; p < params.size(); ++p) {
            // Without names nothing is bound: splitting an empty text yields one empty name that
            // would otherwise be looked up.
            const qsizetype i = names.isEmpty() ? -1 : order.indexOf(params[p]);
            if (i >= 0)
                st.SetParam(p, element(values, int(i)));
        }
        st.Execute(tr);
        // The first word decides whether a row is returned; any other statement, or a select
        // without rows, leaves the result an invalid QVariant.
        if (keyword(firstWord(sql), "select") && st.Next()) {
            QStringList columns;
            QVariantList row;
            for (int c = 0; c < st.ColumnCount(); ++c)
                columns << st.ColumnName(c);
            row << columns.join(QLatin1Char(';'));
            for (int c = 0; c < st.ColumnCount(); ++c)
                row << (isBlobValue(st.ColumnTypeOf(c)) ? st.Value(c) : QVariant(vamo::data::variantText(st.Value(c))));
            result = row;
        }
        // Only a select has an open cursor to close.
        if (st.IsSelect())
            st.Close();
    });
    return result;
}

void TsCustomTable::ExecStatement()
{
    CheckDatabase();
    // The SQL lines are joined with line breaks; a parameter with no entry of that name in params_
    // stays unbound.
    const QString sql = sql_.join(QLatin1Char('\n'));
    Writer().run([&](TsTransaction& tr) {
        TsStatement st(*db_, sql);
        for (const QString& name : st.ParamNames())
            if (const TParam* p = params_.FindParam(name))
                st.SetParam(name, p->Value);
        st.Execute(tr);
        if (st.IsSelect())
            st.Close();
    });
}

// --- numbered insert

bool TsCustomTable::InsertWithNumber(const QString& keyField, QString& number, bool checkRange)
{
    // Only a single key field can take a drawn number; a field list answers false before any
    // rights check or question.
    if (keyField.contains(QLatin1Char(',')) || keyField.contains(QLatin1Char(';')))
        return false;
    // The insert statement below passes no Append: the rights of the form are asked here, before any question.
    CheckWriteAllowed(vamo::data::WriteKind::Insert);
    if (BeforeInsert)
        BeforeInsert(*this);
    // This refusal comes after the rights check and the BeforeInsert event, so both run even when
    // no insert follows.
    if (!WriteOption || !InsertOption) {
        if (ShowMessages)
            sMessageDlg(QStringLiteral("!O"), QStringLiteral("Warnung"), QStringLiteral("Kein Neuanlage möglich !"),
                        QStringLiteral("stable_2533"), {});
        return false;
    }
    // With ShowMessages off no question is asked and the insert goes ahead.
    if (ShowMessages && sMessageDlg(QStringLiteral("?JN"), QStringLiteral("Abfrage"),
                                    QStringLiteral("Neuen Datensatz anlegen?"), QStringLiteral("stable_2537"), {}) != mrYes)
        return false;
    CheckDatabase();
    const QString key = keyField.trimmed();
    // The type comes from the field object, else from its field definition; with neither, or
    // without a main table, the key fields are reported wrong.
    TFieldType type = ftUnknown;
    if (const TField* f = FindField(key))
        type = f->DataType();
    else if (const int d = FieldDefs().IndexOf(key); d >= 0)
        type = FieldDefs()[d].DataType;
    if (type == ftUnknown || mainTable_.isEmpty())
        throw EVamo(sTranslate(QStringLiteral("KeyFields falsch"), QStringLiteral("sTable_2546")));

    NumberedInsert::Request request;
    request.mainTable = mainTable_;
    request.keyField = key;
    request.keyType = type;
    request.satzarten = SatzartNames();
    request.satzartValues = SatzartValues();
    // Default field lines may end in any line-ending style; empty lines are dropped.
    request.defaultFields = Defaultfields.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    request.checkRange = checkRange;
    NumberedInsert insert(*db_);
    // AfterInsert fires from inside the numbered insert, although the memory table gets no row.
    insert.afterInsert = [this] {
        if (AfterInsert)
            AfterInsert(*this);
    };
    // With a caller's transaction attached the row and the drawn number stand or fall with the caller's save.
    return insert.insert(request, number, caller_ ? &caller_->transaction() : nullptr);
}

// --- lookup protocol

QVariant TsCustomTable::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& keywordText)
{
    const QString kw = keywordText.trimmed();
    // For zqSQL the key fields are the statement; a list value carries the parameter names in
    // element 0 and their values after it.
    if (keyword(kw, "zqSQL")) {
        if (keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList) {
            const QVariantList list = keyValues.toList();
            return ExecSql(keyFields, list.value(0).toString(), QVariant(list.mid(1)));
        }
        return ExecSql(keyFields);
    }
    // An empty key-fields text falls back to the table's effective key fields.
    const QString fieldsText = keyFields.trimmed().isEmpty() ? keyFields_ : keyFields;
    const QStringList fields = splitNames(fieldsText);
    if (mainTable_.isEmpty() || fields.isEmpty()) {
        if (ShowMessages)
            sMessageDlg(QStringLiteral("!O"), QString(), QStringLiteral("Kein Lookup möglich !"),
                        QStringLiteral("stable_2144"), {});
        return false;
    }
    const bool find = kw.startsWith(QLatin1String("zqFind"), Qt::CaseInsensitive);
    const bool findKey = keyword(kw, "zqFindkey");
    const bool findEdit = keyword(kw, "zqFindEdit");
    const QVariantList given = vamo::data::keyList(keyValues, int(fields.size()));
    const QString firstText = vamo::data::variantText(given.value(0));

    // zqFindEdit on a single field without a value draws a new number from the range, keeps it as
    // LastNumber and locates the new row.
    if (findEdit && fields.size() == 1 && firstText.isEmpty()) {
        QString number;
        if (!InsertWithNumber(fields.join(QLatin1Char(';')), number, true))
            return false;
        lastNumber_ = number;
        return Locate(fieldsText, number);
    }

    // The current record already holds the key when every field exists and holds its value; the
    // find keywords then need no query.
    bool current = Active() && RecordCount() > 0 && CurrentPosition() >= 0;
    for (int i = 0; i < fields.size() && current; ++i) {
        const TField* f = FindField(fields[i]);
        current = f && holds(*f, given.value(i));
    }
    if (find && current) {
        if (findEdit)
            Edit();
        return true;
    }

    QStringList columns = fields;
    // Any other keyword also names the columns to select, so that the query reads them along with
    // the key.
    if (!find)
        columns << splitNames(kw);
    QStringList conditions;
    for (int i = 0; i < fields.size(); ++i)
        conditions << fields[i] + QStringLiteral(" = :P$$$") + QString::number(i);
    for (const QString& s : SatzartNames())
        conditions << s + QStringLiteral(" = :") + s;
    // Every name spliced into the statement must be a plain SQL identifier, or the lookup throws
    // before any SQL runs.
    for (const QString& name : columns + SatzartNames())
        if (!isSqlIdentifier(name))
            throw EVamo(QStringLiteral("Ungültiger Name \"%1\"").arg(name));
    const QString sql = QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                        mainTable_ + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    const QVariantList converted = ConvertLocateValues(fields, keyValues);
    bool exists = false;
    // Running in the writer puts the query in an attached caller's transaction, so rows that
    // caller has inserted but not yet committed are found.
    Writer().run([&](TsTransaction& tr) {
        TsStatement st(*db_, sql);
        for (const QString& name : st.ParamNames()) {
            if (name.startsWith(QLatin1String("P$$$")))
                st.SetParam(name, converted.value(name.mid(4, 2).toInt()));
            else if (const TParam* p = satzarten_.FindParam(name))
                st.SetParam(name, p->Value);
        }
        st.Execute(tr);
        exists = st.Next();
        st.Close();
    });

    bool answer = false;
    if (exists) {
        // A found row is located for zqFindkey and zqFindEdit; any other keyword only answers that
        // it exists.
        answer = (findKey || findEdit) ? Locate(fieldsText, keyValues) : true;
    } else if (findEdit && fields.size() == 1) {
        QString number = firstText;
        if (InsertWithNumber(fields.front(), number, false))
            answer = Locate(fieldsText, number);
    }
    if (findEdit && answer)
        Edit();
    return answer;
}

// --- the shared question

namespace {

// The rights level of the form that owns the data set (0 when no form does).
int ownerFormRecht(const TDataSet& dataSet)
{
    // The nearest widget among the parents decides the rights level.
    for (const QObject* o = dataSet.parent(); o; o = o->parent())
        if (o->isWidgetType())
            return vamo::forms::formRecht(static_cast<const QWidget*>(o));
    return 0;
}

bool inEditStates(const TDataSet& dataSet)
{
    const TDataSetState s = dataSet.State();
    // dsSetKey counts as changed too, so a key being entered is also asked about.
    return s == dsEdit || s == dsInsert || s == dsSetKey;
}

} // namespace

bool AskSaveChanges(TDataSet& dataSet)
{
    if (!inEditStates(dataSet))
        return true;
    // A form whose rights level is read only (above 2) stores nothing: what was changed in it is thrown away unasked.
    if (ownerFormRecht(dataSet) > 2) {
        dataSet.Cancel();
        return true;
    }
    // "?JNA" offers Yes, No and Cancel.
    const int answer = sMessageDlg(QStringLiteral("?JNA"), QStringLiteral("Abfrage"),
                                   QStringLiteral("Daten wurden geändert. Speichern?"), QStringLiteral("stable_2356"), {});
    // The question may have taken the focus from a control whose input went into the record meanwhile; a record no
    // longer in edit has nothing left to save or throw away.
    switch (answer) {
    case mrYes:
        // Post only while the record is still in edit.
        if (inEditStates(dataSet))
            dataSet.Post();
        return true;
    case mrNo:
        dataSet.Cancel();
        return true;
    default:
        // Cancel or any other answer leaves the record as it is, still in edit, and answers false.
        return false;
    }
}
