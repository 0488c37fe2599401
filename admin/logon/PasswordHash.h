#pragma once
// Operator passwords: stored in USERTABLE.PASSWORT as Argon2id hashes in libsodium's string form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), never as recoverable text.
#include <QString>

namespace vamo::logon {

// A new salted Argon2id hash of the password (its UTF-8 bytes). Throws EVamo when no memory is available.
QString HashOperatorPassword(const QString& password);

// True when the password matches the stored value. The stored value must be an Argon2id hash; the one exception is
// an empty stored value (an operator created without a password), which only the empty password matches. Anything
// else (a value of the old scrambled form, a damaged hash) matches nothing.
bool VerifyOperatorPassword(const QString& password, const QString& stored);

// True when the stored text is an Argon2id hash string.
bool IsOperatorPasswordHash(const QString& stored);

} // namespace vamo::logon
