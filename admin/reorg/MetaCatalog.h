#pragma once
// The object table of the reorganisation: one row per database object with its target text (from the metadata
// files) and its live text (from the database), found by kind and name without regard to case.
#include <QString>
#include <QStringList>
#include <QHash>
#include <deque>
#include <vector>

namespace vamo::reorg {

// The object kinds. VIEW is ours: a view is created after the tables and dropped and recreated when it changes.
namespace kind {
inline const QString Table = QStringLiteral("TABLE");
inline const QString Index = QStringLiteral("INDEX");
inline const QString Domain = QStringLiteral("DOMAIN");
inline const QString Generator = QStringLiteral("GENERATOR");
inline const QString Exception = QStringLiteral("EXCEPTION");
inline const QString Function = QStringLiteral("FUNCTION");
inline const QString Procedure = QStringLiteral("PROCEDURE");
inline const QString Trigger = QStringLiteral("TRIGGER");
inline const QString View = QStringLiteral("VIEW");
} // namespace kind

struct MetaObject {
    QString Typ;       // kind, upper case
    QString Name;      // object name, upper case
    QString Tablename; // for INDEX: its table
    bool Changed = false;
    QString RDB;      // target text from the metadata files; empty when no file defines the object
    QString IB;       // live text from the database; empty when the database lacks the object
    QString Alter;    // procedures: the empty-body statement; after the compare, a table's change list
    QString Herkunft; // origin of the target text: file name + "/Zeile:" + line, at most 40 characters
};

class MetaCatalog {
public:
    // Kind and name trimmed and upper-cased; finds or appends the row; sets Tablename (upper case), IB (trimmed)
    // and Alter.
    MetaObject& addLiveObject(const QString& kind, const QString& name, const QString& tablename,
                              const QString& alterText, const QString& text);
    // Kind and name trimmed and upper-cased; finds or appends the row; sets RDB (trimmed) and Herkunft (first 40
    // characters). Tablename is not touched.
    MetaObject& addMetaObject(const QString& kind, const QString& name, const QString& origin, const QString& text);

    MetaObject* find(const QString& kind, const QString& name);
    const MetaObject* find(const QString& kind, const QString& name) const;
    // A new row has Changed false and the kind and name trimmed and upper-cased.
    MetaObject& findOrAppend(const QString& kind, const QString& name);

    // The rows in the order they were added.
    const std::deque<MetaObject>& rows() const { return rows_; }
    std::deque<MetaObject>& rows() { return rows_; }
    // The rows ordered by kind, then name; and by name, then kind.
    std::vector<const MetaObject*> byKindAndName() const;
    std::vector<const MetaObject*> byNameAndKind() const;
    std::vector<MetaObject*> byKindAndName();

    void clear();
    size_t size() const { return rows_.size(); }

private:
    static QString key(const QString& kind, const QString& name);
    std::deque<MetaObject> rows_;
    QHash<QString, size_t> index_;
};

// Splits a stored text into its lines (CR LF, LF or CR).
QStringList textLines(const QString& text);

} // namespace vamo::reorg
