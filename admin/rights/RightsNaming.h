#pragma once
// Names the rights administration proposes or derives: the name of a new operator group and the number of a new
// operator typed as free text.
#include <QString>

namespace vamo::rights {

// The name proposed for a new group after the last group in order: "GRUPPE1" after ADMIN (or when there is no
// group), else the alphanumeric successor of the last name, upper-cased (GRUPPE1 gives GRUPPE2, GRUPPE9 GRUPPF0).
QString proposedGroupName(const QString& lastGroup);

// The operator number of a typed answer: its first 5 characters, upper-cased, with every character that may not
// stand in a file name (\ / : * ? " < > |) removed ("Abteilung Nord" gives ABTEI, "a/b:c" gives ABC).
QString operatorNumberFromAnswer(const QString& answer);

} // namespace vamo::rights
