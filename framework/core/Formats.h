#pragma once
// The process-wide formats. They are fixed at start-up rather than taken from the machine's locale: every
// conversion of numbers, dates and times to text and back in both programs uses them.
#include <QChar>
#include <QString>

struct Formats {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    int CurrencyDecimals = 2;
    // Amounts in currency form: "1.234,50 €", negative "-1.234,50 €".
    QString CurrencyString = QStringLiteral("\u20AC");
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    // Qt format strings of the short and long date and time forms.
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QString LongDateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
};
