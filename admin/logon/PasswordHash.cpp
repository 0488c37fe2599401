/*
 * Hashes operator passwords in libsodium's Argon2id string form and checks them against stored
 * values. The library is initialised once before either operation. Each stored string carries its
 * own salt and cost, so checking needs only that string and the password.
 */
#include "admin/logon/PasswordHash.h"

#include "framework/core/Errors.h"

#include <sodium.h>

namespace vamo::logon {

namespace {

void ensureSodium()
{
    // Runs once per process. A failed initialisation is remembered, so every later call throws
    // instead of trying again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EVamo(QStringLiteral("The password library cannot be initialised"));
}

} // namespace

QString HashOperatorPassword(const QString& password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw EVamo(QStringLiteral("Not enough memory to hash the password"));
    // The library writes a NUL-terminated ASCII string into out, so reading it as Latin-1 stops at
    // the terminator.
    return QString::fromLatin1(out);
}

bool IsOperatorPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool VerifyOperatorPassword(const QString& password, const QString& stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    // The verify call expects a NUL-terminated string shorter than crypto_pwhash_STRBYTES, so an
    // overlong stored value is refused before the call.
    if (!IsOperatorPasswordHash(stored) || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace vamo::logon
