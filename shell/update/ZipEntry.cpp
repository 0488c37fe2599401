/*
 * Reads one entry of a ZIP archive held in memory through libzip and reports every failure as a
 * ZipFailure message rather than an exception. The source points into the archive's own buffer, so
 * the archive must stay alive until the function returns. The entry's announced size is checked
 * against maxSize before anything is allocated, and the read result is checked against that size
 * afterwards.
 */
#include "shell/update/ZipEntry.h"

#include <memory>
#include <zip.h>

namespace vamo::update {

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

std::variant<QByteArray, ZipFailure> readZipEntry(const QByteArray& archive, const char* name, qint64 maxSize)
{
    zip_error_t error;
    zip_error_init(&error);
    // Releases the error's resources on every return path.
    const auto cleanup = std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&error, zip_error_fini);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source)
        return ZipFailure{zipErrorText(&error)};
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening; once the open
    // succeeds the archive owns the source, and zip_discard closes it without writing.
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // After a failed open the source is still ours and must be freed here.
        zip_source_free(source);
        return ZipFailure{zipErrorText(&error)};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return ZipFailure{QString::fromLocal8Bit(zip_strerror(zip.get()))};
    // The announced size is bounded before the buffer is allocated, so an oversized entry costs no
    // memory.
    if (st.size > zip_uint64_t(maxSize))
        return ZipFailure{QStringLiteral("Der Eintrag \"%1\" ist größer als %2 Bytes.").arg(QLatin1String(name)).arg(maxSize)};
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen(zip.get(), name, 0));
    if (!file)
        return ZipFailure{QString::fromLocal8Bit(zip_strerror(zip.get()))};
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, zip_uint64_t(bytes.size() - done));
        if (n < 0)
            return ZipFailure{QString::fromLocal8Bit(zip_file_strerror(file.get()))};
        // A short read ends the loop, and the size test below reports it as damage.
        if (n == 0)
            break;
        done += n;
    }
    // A stored size that lies: more bytes than announced count as too large, fewer as damaged.
    char extra = 0;
    // One extra byte is read after the announced size to detect an entry longer than announced.
    if (done != bytes.size() || zip_fread(file.get(), &extra, 1) != 0)
        return ZipFailure{QStringLiteral("Der Eintrag \"%1\" ist beschädigt.").arg(QLatin1String(name))};
    return bytes;
}

} // namespace vamo::update
