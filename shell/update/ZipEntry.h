#pragma once
// One entry of a ZIP archive held in memory (libzip), read with a size bound.
#include <QByteArray>
#include <QString>
#include <variant>

namespace vamo::update {

struct ZipFailure {
    QString message;
};

// The bytes of the named entry; a failure when the bytes are no ZIP archive, the entry is missing, larger than
// maxSize or cannot be read.
std::variant<QByteArray, ZipFailure> readZipEntry(const QByteArray& archive, const char* name, qint64 maxSize);

} // namespace vamo::update
