#pragma once
// The fields of one layout section read straight from old records by name: text (old code page, trimmed),
// tolerant numbers, integers, account keys and raw blocks. The value steps read their records through it instead
// of staging every record first.
#include "framework/formats/OldFileLayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vamo::converter {

class OldFields {
public:
    explicit OldFields(const QString& section);

    // A field looked up once: a reader of many records resolves its fields before the loop and reads them by
    // these, sparing the lookup by name and the type code's parsing for every record.
    struct Field {
        const exchange::LayoutEntry* entry = nullptr;
        int offset = 0; // 0-based
        int length = 0; // at most the width of a CHAR or MFE type
    };
    // Raises EVamo for a name the section lacks or that has no place in a record.
    Field field(const QString& name) const;

    QString text(const QByteArray& record, const Field& field) const { return block(record, field).trimmed(); }
    QString block(const QByteArray& record, const Field& field) const;
    // The field's bytes as the record holds them (old code page), without a copy: period blocks are read from them.
    QByteArrayView bytes(const QByteArray& record, const Field& field) const;
    double number(const QByteArray& record, const Field& field) const;
    int integer(const QByteArray& record, const Field& field) const;
    int shortInteger(const QByteArray& record, const Field& field, QString& warning) const;
    QString account(const QByteArray& record, const Field& field) const;

    // Trimmed text.
    QString text(const QByteArray& record, const QString& name) const;
    // The bytes as text, untrimmed (period blocks).
    QString block(const QByteArray& record, const QString& name) const;
    // A tolerant number (thousands separators ignored); blank gives 0.
    double number(const QByteArray& record, const QString& name) const;
    int integer(const QByteArray& record, const QString& name) const;
    // An integer for a 16-bit column, checked as the channel checks one: a value beyond 16 bits gives 0 and the
    // protocol line " => Fehlerhafte Zahl nicht übernommen <name> = <text>" in `warning` (empty otherwise).
    int shortInteger(const QByteArray& record, const QString& name, QString& warning) const;
    // An account key: kind letter and trimmed number ("K1000", "TAUFTRAG1"); blank gives "".
    QString account(const QByteArray& record, const QString& name) const;

private:
    const exchange::LayoutEntry& entry(const QString& name) const;
    exchange::LayoutSection section_;
    QString name_;
};

// Characters from..to (1-based, inclusive) of a record as text of the old code page.
QString recordText(const QByteArray& record, int from, int to);

} // namespace vamo::converter
