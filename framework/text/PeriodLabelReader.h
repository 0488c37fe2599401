#pragma once
// Reading a period label "PP (MM.YYYY)" back into its key. Pure text work on Qt Core only, so that the report
// plug-in compiles this very file and reads the labels the program shows as the program does (the program's
// period helpers, shell/ktools/Periods.h, give these names too).
#include <QString>
#include <QStringView>

namespace vamo::text {

// The integer at the beginning of a text (leading blanks and a sign allowed); 0 when there is none.
int leadingInt(QStringView text);
// "MM.YYYY" of a period label: the text between the parentheses, or "13." and the year for a period above 12;
// empty without both parentheses.
QString PeriodLabelToMonthYear(const QString& label);
// The `monat` key of a period label (period 13 gives YYYY13); 0 for a text without parentheses.
int PeriodLabelToMonat(const QString& label);

} // namespace vamo::text
