#pragma once
// Errors reported by the database engine or server: the SQL code, the engine error codes (gds codes, in the order
// the server sent them) and the text. The text is the server's own, except where the program words the failure
// for the operator (a conflict with another operator's work): then the server's text is kept as engineText.
#include "framework/core/Errors.h"

#include <QList>
#include <QString>

class EDatabaseError : public EVamo {
public:
    EDatabaseError(const QString& text, int sqlCode = 0, QList<long> gdsCodes = {}, QString engineText = {},
                   QString engineObject = {})
        : EVamo(text), sqlCode_(sqlCode), gdsCodes_(std::move(gdsCodes)),
          engineText_(engineText.isEmpty() ? text : std::move(engineText)), engineObject_(std::move(engineObject))
    {
    }

    int sqlCode() const noexcept { return sqlCode_; }
    const QList<long>& gdsCodes() const noexcept { return gdsCodes_; }
    // The first engine error code, 0 when there is none.
    long gdsCode() const noexcept { return gdsCodes_.isEmpty() ? 0 : gdsCodes_.first(); }
    bool hasGdsCode(long code) const noexcept { return gdsCodes_.contains(code); }
    // The server's own text (the text itself unless the program worded the failure).
    const QString& engineText() const noexcept { return engineText_; }
    // The object the engine names as the place of a key violation: the table of a violated key constraint, the
    // index of a violated unique index; empty for other errors.
    const QString& engineObject() const noexcept { return engineObject_; }

private:
    int sqlCode_;
    QList<long> gdsCodes_;
    QString engineText_;
    QString engineObject_;
};

// Engine error codes the connection logic reacts to.
namespace vamo::db::gds {
constexpr long ioError = 335544344;         // file not found / cannot be opened
constexpr long loginRefused = 335544472;    // user name and password are not defined
constexpr long networkError = 335544721;    // unable to complete network request to host
constexpr long serverUnavailable = 335544792; // the local protocol found no server
constexpr long lockTimeout = 335544336;     // deadlock
constexpr long lockConflict = 335544345;    // lock conflict on no wait transaction
constexpr long noDup = 335544349;           // attempt to store duplicate value in unique index
constexpr long updateConflict = 335544451;  // update conflicts with concurrent update
constexpr long lockWaitTimeout = 335544510; // lock time-out on wait transaction
constexpr long uniqueKeyViolation = 335544665; // violation of PRIMARY or UNIQUE KEY constraint
constexpr long readConflict = 335545096;    // read conflicts with concurrent update
constexpr long stringTruncation = 335544914;
} // namespace vamo::db::gds
