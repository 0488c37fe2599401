#pragma once
// The delete check of the master forms: before a record is deleted, the links that still hang on it are listed
// (each a translated text, formatted with its count where it has one) and the operator is asked whether to delete
// it anyway. The parts are declared by the form; how a part is counted is given by the caller.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vamo::masterdata {

struct DeleteLink {
    QString text;          // "Zuschläge (%d)\n"
    QString key;           // translation key
    QString countField;    // a count column of the row: the part shows when it is above 0 (with that count)
    QString presentField;  // a text column of the row: the part shows when it is not empty
    QStringList countQueries; // "select count(*) as Anz ..." with the row's key bound: the part's count is their sum
};

// The collected text: every part whose count (given by countOf) is above 0, translated and, when the text takes
// a number, formatted with the count; in the order of the parts.
QString deleteCheckText(const std::vector<DeleteLink>& links, const std::function<int(const DeleteLink&)>& countOf);

// The links every master record has: the five allocation counts and the attachments.
std::vector<DeleteLink> allocationDeleteLinks(const QString& unitKey);

} // namespace vamo::masterdata
