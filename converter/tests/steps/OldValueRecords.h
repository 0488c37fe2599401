#pragma once
// Old records of the value and definition files for the step tests: cost records (KKOST020), quantity records
// (KLART020), allocation definitions and account-assignment keys (KTABL020) with their positions (KPOSI020) and
// filters (FILTER.DAT), and the 13 period amounts of a period block.
#include "tests/oldclient/OldClientFiles.h"

#include <QString>
#include <QVector>
#include <initializer_list>
#include <utility>

namespace vamo::converter::test {

using vamo::test::OldRecord;

// 13 period amounts, the given ones set.
inline QVector<double> periods(std::initializer_list<std::pair<int, double>> values)
{
    QVector<double> v(13, 0.0);
    for (const auto& [p, x] : values)
        v[p - 1] = x;
    return v;
}

inline OldRecord cost(int year, const QString& origin, const QString& account, double costType)
{
    const QString K = QStringLiteral("ALT_KOST");
    OldRecord r(1300);
    r.set(K, "JAHR", QString::number(year)).set(K, "KTNR", account).number(K, "KOARTNR", costType, 2).set(K, "HERKUNFT", origin);
    return r;
}

inline OldRecord quantity(int year, const QString& kind, const QString& sender, int activity, const QString& receiver)
{
    const QString M = QStringLiteral("ALT_MENGEN");
    OldRecord r(512);
    r.set(M, "JAHR", QString::number(year)).set(M, "SATZART", kind).set(M, "KTNR", sender)
        .set(M, "LEISTNR", QString::number(activity), OldRecord::Align::Right);
    if (!receiver.isEmpty())
        r.set(M, "EMPFKTNR", receiver);
    return r;
}

// A definition of a kind with the record number (from 2) of its first position.
inline OldRecord definition(const QString& section, char kind, const QString& account, double costType,
                            const QString& base, int firstPosition = 0)
{
    OldRecord r(256);
    r.raw(1, QString(QLatin1Char(kind)))
        .set(section, "KTNR", account)
        .number(section, "KOARTNR", costType, 2)
        .set(section, "KZAUFTEIL", base);
    if (firstPosition)
        r.pointer(245, 6, firstPosition);
    return r;
}

inline OldRecord key(int no, const QString& name, int firstPosition)
{
    OldRecord r(256);
    r.raw(1, "K").set("VERR_KONTIER", "KONTIERNR", QString::number(no), OldRecord::Align::Right)
        .set("VERR_KONTIER", "BEZEICH", name).set("VERR_KONTIER", "KZAUFTEIL", "P");
    if (firstPosition)
        r.pointer(245, 6, firstPosition);
    return r;
}

inline OldRecord position(const QString& receiver, double plan, double actual, int next = 0,
                          const QString& sender = {}, double costType = 0)
{
    OldRecord r(128);
    r.set("ALT_POSI", "EMPKTNR", receiver).number("ALT_POSI", "WERT1", plan).number("ALT_POSI", "WERT2", actual);
    if (!sender.isEmpty())
        r.set("ALT_POSI", "KTNR", sender).number("ALT_POSI", "KOARTNR", costType, 2);
    if (next)
        r.pointer(117, 6, next);
    return r;
}

inline OldRecord filter(char kind, const QString& account, double costType)
{
    OldRecord r(400);
    r.raw(1, QString(QLatin1Char(kind)))
        .set("VERR_FILTER", "KTNR", account)
        .number("VERR_FILTER", "KOARTNR", costType, 2)
        .set("VERR_FILTER", "KSTFILTER", "1000-1999")
        .set("VERR_FILTER", "KZKST", "E");
    return r;
}

} // namespace vamo::converter::test
