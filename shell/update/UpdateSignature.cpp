#include "shell/update/UpdateSignature.h"

#include <QFile>
#include <sodium.h>

namespace vamo::update {

namespace {

QByteArray rawOrBase64(const QByteArray& content, qsizetype size)
{
    if (content.size() == size)
        return content;
    const auto decoded = QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size)
        return decoded.decoded;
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
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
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
    if (size == 0)
        return verifySignature(nullptr, 0, signature, publicKey);
    const uchar* data = file.map(0, size);
    if (!data)
        return false;
    const bool ok = verifySignature(data, size, signature, publicKey);
    file.unmap(const_cast<uchar*>(data));
    return ok;
}

} // namespace vamo::update
