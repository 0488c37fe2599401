/*
 * gtest finds these PrintTo overloads when it reports a failing QString or QStringList and shows
 * the values as quoted UTF-8 text.
 */
#pragma once
// Readable test failure output for Qt strings.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (const QString& s : list)
        *os << '"' << s.toStdString() << "\" ";
    *os << ']';
}
