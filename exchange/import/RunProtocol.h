#pragma once
// What the run forms (the import run, the job management) share for their protocol and history pages: the run
// history read from its BRQDEF row into an attachment list, the protocol memo that appends only the lines it does
// not show yet, and the protocol's print-out.
#include <QString>
#include <QStringList>

class QTextEdit;
class QWidget;
class TMemTable;

namespace vamo::exchange::import {

// Fills `list` from a data-set text; an empty text gives the empty attachment list.
void loadAttachmentList(TMemTable& list, const QString& text);
// The history of runs kept as a data-set text in column M1 of the BRQDEF row (`satzart`, `ind1`), positioned on
// its last entry.
void loadRunHistory(TMemTable& list, const QString& satzart, const QString& ind1);

// A protocol shown in a memo: lines the memo already shows stay, only the new ones are appended; a protocol
// shorter than what is shown (a new run) starts the memo anew.
class ProtocolMemo {
public:
    void show(QTextEdit& memo, const QStringList& lines);
    void reset() { shown_ = 0; }

private:
    qsizetype shown_ = 0;
};

// Prints the memo with the title "<caption>: <client> (<operator>)", one copy, the margins of the run forms.
void printProtocol(const QWidget& form, QTextEdit& memo);

} // namespace vamo::exchange::import
