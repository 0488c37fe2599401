#pragma once
// The code lists the cost-accounting forms show in their combo boxes, kept as named lists of the settings object
// and rebuilt at every client opening. Each entry is the code followed by its translated text; ComboCode reads
// the code back.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vamo::datamodule {

// The lists in the order they are built: name and entries (texts translated).
std::vector<std::pair<QString, QStringList>> BuildValueLists();

} // namespace vamo::datamodule
