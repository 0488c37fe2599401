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

// The signed manifest of an update program: "Produkt=", "ProgNr=", "Version=" and "SHA256=" lines (the hash of the
// program in hexadecimal). The signature covers the manifest, so an older signed program cannot be passed off as
// the current one.
struct UpdateManifest {
    QString produkt;
    QString progNr;
    QString version;
    QByteArray sha256; // 32 bytes; empty when the line is missing or no hash
};
UpdateManifest parseUpdateManifest(const QByteArray& text);

// Why the manifest does not admit the program (empty: it does): another product or program number, a version
// not newer than the running one, or a hash that is not the program's.
QString manifestRefusal(const UpdateManifest& m, const QString& produkt, const QString& progNr,
                        const QString& runningVersion, const QByteArray& programSha256);

// The SHA-256 of a file, empty when it cannot be read.
QByteArray fileSha256(const QString& path);

} // namespace vamo::update
