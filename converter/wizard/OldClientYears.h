#pragma once
// The old client in a source folder: its base record (record 1 of KBASI020.DAT) and the chain of its fiscal
// years. Each year's base record links to the folders of other years (characters 619-658 and 249-288); links are
// stored as the old program wrote them (drive letter, backslashes) and are resolved against the chosen folder,
// every name without regard to case.
#include "converter/run/ConversionRun.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vamo::converter {

struct OldClientHeader {
    enum class State { Missing, Unreadable, Blank, Found } state = State::Missing;
    QString name1, name2, street, town;
    int number = 0;
    QString path;   // the folder's KBASI020.DAT
    QString reason; // why an Unreadable or Blank file cannot give a client
};

// The message of a chosen folder whose KBASI020.DAT is there but gives no client: the file, why, and what it means.
QString DamagedOldClientText(const OldClientHeader& header);

// CheckOldClientFolder: KBASI020.DAT of the folder and what its base record tells.
OldClientHeader ReadOldClientHeader(const QString& folder);

// The folder a year link names: the link as it stands when it holds KBASI020.DAT, else the link below the chosen
// folder's root and then below each of its parent folders in turn; empty when none holds the file.
QString ResolveYearLink(const QString& chosenFolder, const QString& link);

// The fiscal years of the chain starting at the folder, ascending by year (Index not yet set). The first year
// found for a calendar year counts. A link back to a folder already read ends that chain with a protocol line; a
// KBASI020.DAT that is there but cannot be read (cut short, empty, a blank header record) ends it with lines that
// name the file and the years missing because of it, and the file is added to `damagedFiles`. checkCancel may
// raise to stop the reading.
std::vector<FiscalYearRow> ReadOldClientYears(const QString& folder, const std::function<void(const QString&)>& log,
                                              const std::function<void()>& checkCancel = {},
                                              QStringList* damagedFiles = nullptr);

} // namespace vamo::converter
