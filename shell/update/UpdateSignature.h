#pragma once
// The signature of the update program: a detached Ed25519 signature (64 bytes, raw or base64) over the whole
// program, checked with the shipped public key (32 bytes, raw or base64) through libsodium.
#include <QByteArray>
#include <QString>

namespace vamo::update {

// The 32 key bytes of a key file's content, or empty when it holds none.
QByteArray publicKeyBytes(const QByteArray& fileContent);
// The 64 signature bytes of a signature file's content, or empty when it holds none.
QByteArray signatureBytes(const QByteArray& content);

// True when the signature fits the data and the key.
bool verifySignature(const uchar* data, qint64 size, const QByteArray& signature, const QByteArray& publicKey);

// Checks the downloaded file (mapped, not read into memory); false for a file that cannot be read.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

} // namespace vamo::update
