#pragma once
// The lookups of postcodes, banks, countries, tax offices and labour offices: lists in Lexikon/<Dialog>.csv (";"
// separated, a header line, windows-1252), looked up in the client folder, the data root and the shipped files.
// The call: Dialog, Start (masked lines <column>=<value> that preselect a row), Return (masked lines
// <target>=<column>), Left and Top (where the list opens). The reply: one line <target>=<value> per Return line,
// the values masked as the program masks texts.
#include "plugins/common/PluginText.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::lookup {

struct LookupTable {
    QStringList header;
    QList<QStringList> rows;
    int column(const QString& name) const; // without regard to case; -1 when missing
};

LookupTable parseLookupCsv(QByteArrayView bytes);

using Pairs = QList<std::pair<QString, QString>>;

struct LookupRequest {
    QString dialog; // one of the five names, upper-cased
    Pairs start;
    Pairs ret;
    std::optional<QPoint> position;
};

// Nothing when the Dialog is none of POSTLEITZAHLEN, BANKEN, LÄNDER, FINANZAMT, ARBEITSAMT.
std::optional<LookupRequest> parseLookupRequest(const vamo::plugin::Params& params);

// The list file of the dialog: <client>/Lexikon, <data root>/Lexikon, <shipped>/Lexikon; empty when none has it.
QString lookupFile(const QString& dialog, const QString& clientFolder);

// The first row matching every start value that names a column; -1 when there is none or nothing to match.
int startRow(const LookupTable& table, const Pairs& start);

// The reply for a row.
QByteArray lookupReply(const LookupTable& table, int row, const Pairs& ret);

// A value masked to stay on its line (CR LF as 0xFF 0xFF, "'" as 0xFE, '"' as 0xFB).
QString maskSpecial(const QString& text);

} // namespace vamo::lookup
