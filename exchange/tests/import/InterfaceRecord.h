#pragma once
// Builds records of the fixed-record interface files by position (1-based, as the file layouts number them).
#include "framework/core/Codec.h"

#include <QByteArray>
#include <QString>

namespace vamo::exchange::test {

class InterfaceRecord {
public:
    explicit InterfaceRecord(int length) : bytes_(length, ' '), length_(length) {}
    // Places the text (code page 850) from the position on.
    InterfaceRecord& at(int position, const QString& text)
    {
        const QByteArray b = codec::toIbm850(text);
        bytes_.replace(position - 1, b.size(), b);
        bytes_.truncate(length());
        return *this;
    }
    int length() const { return length_; }
    const QByteArray& bytes() const { return bytes_; }

    // A posting record with a valid document date (positions 18-23) and a cost type.
    static InterfaceRecord posting()
    {
        InterfaceRecord r(512);
        r.at(2, QStringLiteral("   4711")).at(18, QStringLiteral("310324"));
        return r;
    }

private:
    QByteArray bytes_;
    int length_;
};

} // namespace vamo::exchange::test
