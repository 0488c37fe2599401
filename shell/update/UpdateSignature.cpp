/*
 * Turns key and signature files into raw bytes, checks detached Ed25519 signatures through
 * libsodium, and reads and judges the update manifest. The functions share no state.
 * manifestRefusal compares a parsed manifest with the installation's product, program number and
 * version, and with a hash from fileSha256.
 */
#include "shell/update/UpdateSignature.h"

#include "admin/logon/CompareDottedVersion.h"

#include <QCryptographicHash>
#include <QFile>
#include <sodium.h>

namespace vamo::update {

namespace {

QByteArray rawOrBase64(const QByteArray& content, qsizetype size)
{
    // Content of exactly the wanted length is taken raw; anything else must be trimmed base64 that
    // decodes to that length, for example 44 base64 characters for a 32-byte key.
    if (content.size() == size)
        return content;
    const auto decoded = QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size)
        return decoded.decoded;
    // Anything else, including a decode error, gives empty bytes, and verifySignature's size test
    // then refuses them.
    return {};
}

} // namespace

QByteArray publicKeyBytes(const QByteArray& fileContent)
{
    return rawOrBase64(fileContent, crypto_sign_PUBLICKEYBYTES);
}

QByteArray signatureBytes(const QByteArray& content)
{
    return rawOrBase64(content, crypto_sign_BYTES);
}

bool verifySignature(const uchar* data, qint64 size, const QByteArray& signature, const QByteArray& publicKey)
{
    // The size tests ensure libsodium reads exactly the lengths the buffers hold; a negative
    // sodium_init result means the library could not start.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // For an empty message a pointer to a real byte is passed, so libsodium never gets a null
    // message pointer.
    static const uchar empty = 0;
    return crypto_sign_verify_detached(reinterpret_cast<const uchar*>(signature.constData()), size > 0 ? data : &empty,
                                       quint64(size), reinterpret_cast<const uchar*>(publicKey.constData()))
        == 0;
}

bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file is verified as an empty message without being mapped.
    if (size == 0)
        return verifySignature(nullptr, 0, signature, publicKey);
    const uchar* data = file.map(0, size);
    if (!data)
        return false;
    const bool ok = verifySignature(data, size, signature, publicKey);
    file.unmap(const_cast<uchar*>(data));
    return ok;
}

UpdateManifest parseUpdateManifest(const QByteArray& text)
{
    UpdateManifest m;
    // Splits on '\n'; the trimming below also drops the '\r' of Windows line ends.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf('=');
        // Lines without "=" or with nothing before it are skipped; a later line with the same key
        // replaces an earlier one.
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QString value = QString::fromLatin1(line.mid(eq + 1).trimmed());
        if (key == "produkt")
            m.produkt = value;
        else if (key == "prognr")
            m.progNr = value;
        else if (key == "version")
            m.version = value;
        else if (key == "sha256") {
            const QByteArray hash = QByteArray::fromHex(value.toLatin1());
            // Both lengths are tested because fromHex skips characters that are not hex; a
            // 64-character value decoding to 32 bytes must be all hex.
            m.sha256 = hash.size() == 32 && value.size() == 64 ? hash : QByteArray();
        }
    }
    return m;
}

QString manifestRefusal(const UpdateManifest& m, const QString& produkt, const QString& progNr,
                        const QString& runningVersion, const QByteArray& programSha256)
{
    if (m.produkt.compare(produkt, Qt::CaseInsensitive) != 0 || m.progNr.compare(progNr, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Das Update-Programm gehört zu einem anderen Produkt.");
    // A missing version refuses, as does one that CompareDottedVersion ranks equal to or older
    // than the running one.
    if (m.version.isEmpty() || CompareDottedVersion(m.version, runningVersion) <= 0)
        return QStringLiteral("Das Update-Programm (Version %1) ist nicht neuer als das Programm (Version %2).")
            .arg(m.version, runningVersion);
    // An empty manifest hash never admits, even against the empty hash of an unreadable program.
    if (m.sha256.isEmpty() || m.sha256 != programSha256)
        return QStringLiteral("Das Update-Programm ist nicht das des Manifests.");
    return {};
}

QByteArray fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The whole file is read through the device; a read failure gives an empty result.
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace vamo::update
