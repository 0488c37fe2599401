#pragma once
// The statements that give a numbered table the additional fields its number range defines: ALTER TABLE ... ADD
// for a new column, ALTER COLUMN ... TYPE for an existing one. Names come from the definition a user typed, so
// the table must be one of the database's tables, the field name a plain identifier that is no reserved word,
// the type one of the field domains, and a column of the shipped structure (db/MetaDaten) is never touched.
// Pure: the catalogue facts are passed in.
#include <QSet>
#include <QString>
#include <vector>

namespace vamo::numberranges {

struct FieldStep {
    QString table;
    QString field;
    QString type;
    QString sql;     // the statement; empty when refused
    QString refusal; // why the field is not reorganised; empty when it is
};

// What is known of the table: whether the database has it, its columns and the columns the shipped structure
// declares (all names upper case).
struct TableFacts {
    bool exists = false;
    QSet<QString> liveColumns;
    QSet<QString> declaredColumns;
};

// [A-Z][A-Z0-9_]{0,30} and no reserved word (compared in upper case).
bool isAdditionalFieldName(const QString& name);

// One step per field of the definition, in its order.
std::vector<FieldStep> planFieldSteps(const QString& table, const QString& definition, const TableFacts& facts);

} // namespace vamo::numberranges
