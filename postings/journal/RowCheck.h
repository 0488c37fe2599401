#pragma once
// The row check of a manual posting: the lines of what is missing, and the message that lists them.
#include <QString>
#include <QStringList>

namespace vamo::postings::journal {

// The values of a journal row the check reads.
struct PostingRow {
    QString herkunft;
    QString ktnr;
    double koartnr = 0;
    int monat = 0;
    QString gktnr;
    double betrag = 0;
};

// The message lines (translated) of every failed check, in the order of the checks; empty when the row passes.
QStringList rowCheckLines(const PostingRow& row);

// Origins that need a counter account.
bool needsCounterAccount(const QString& herkunft);

} // namespace vamo::postings::journal
