#pragma once
// Errors reported by the database engine or server: the SQL code, the engine error codes (gds codes, in the order
// the server sent them) and the server's own text.
#include "framework/core/Errors.h"

#include <QList>
#include <QString>

class EDatabaseError : public EVamo {
public:
    EDatabaseError(const QString& text, int sqlCode = 0, QList<long> gdsCodes = {})
        : EVamo(text), sqlCode_(sqlCode), gdsCodes_(std::move(gdsCodes)) {}

    int sqlCode() const noexcept { return sqlCode_; }
    const QList<long>& gdsCodes() const noexcept { return gdsCodes_; }
    // The first engine error code, 0 when there is none.
    long gdsCode() const noexcept { return gdsCodes_.isEmpty() ? 0 : gdsCodes_.first(); }
    bool hasGdsCode(long code) const noexcept { return gdsCodes_.contains(code); }

private:
    int sqlCode_;
    QList<long> gdsCodes_;
};

// Engine error codes the connection logic reacts to.
namespace vamo::db::gds {
constexpr long ioError = 335544344;         // file not found / cannot be opened
constexpr long loginRefused = 335544472;    // user name and password are not defined
constexpr long networkError = 335544721;    // unable to complete network request to host
constexpr long serverUnavailable = 335544792; // the local protocol found no server
constexpr long lockTimeout = 335544336;     // deadlock
constexpr long stringTruncation = 335544914;
} // namespace vamo::db::gds
