#pragma once
// Small operations on data sets that the rights administration's pages share.
#include "framework/data/DataSet.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace vamo::rights {

// True while the data set is in edit or insert state.
bool isEditing(const TDataSet* ds);

// Appends a row with the texts and writes it at once; a refused write leaves no row being inserted.
void appendWritten(TDataSet& ds, const QList<std::pair<QString, QString>>& values);

// Runs the body on every record (until it answers false), then returns to the record that was current.
void forEachRecord(TDataSet& ds, const std::function<bool()>& body);

} // namespace vamo::rights
