#pragma once
// The shipped client database structure (db/MetaDaten) as the reorganisation reads it, for the tests of the
// structure itself.
#include "admin/reorg/MetaCatalog.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::metadaten {

// The folder db/MetaDaten of the source tree: below VAMO_SOURCE_DIR when set, else found upwards from the test
// executable's folder. Empty when it cannot be found.
QString metaDatenFolder();

// Every metadata file of the folder read into one catalog (throws what the reader throws).
reorg::MetaCatalog loadMetaDaten();

// One column of a TABLE object: name and its definition (a domain name or a type text).
struct Column {
    QString name;
    QString definition;
};
std::vector<Column> tableColumns(const reorg::MetaObject& table);

// The fields of an INDEX object's line ("NAME=[*],+|-,F1,F2,...") and whether it is unique.
QStringList indexFields(const reorg::MetaObject& index);
bool isUniqueIndex(const reorg::MetaObject& index);

// The words Firebird 3 reserves; in SQL dialect 1 an identifier cannot be quoted, so none of them may name an
// object, a column or a parameter.
const QSet<QString>& firebird3ReservedWords();

} // namespace vamo::metadaten
