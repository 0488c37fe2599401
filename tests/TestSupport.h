#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vamo::test {

// A temporary folder removed when the object goes out of scope.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Full path of a file inside the folder.
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes raw bytes to a file inside the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

} // namespace vamo::test
