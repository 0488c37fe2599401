#include "framework/formats/FixedRecordFile.h"

#include "framework/core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/file.h>

namespace vamo::exchange {

namespace {

QString quoted(const QString& name) { return QStringLiteral("Datei \"%1\"").arg(name); }

// The advisory lock that stands for the share mode of an open: refused at once while another program holds a
// conflicting one.
void lockFile(QFile& file, bool exclusive)
{
    if (::flock(file.handle(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        throw EFileError(QStringLiteral("%1 wird von einem anderen Programm benutzt: %2")
                             .arg(quoted(file.fileName()), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

BT::BT() = default;
BT::~BT() = default;

void BT::fail(const QString& message)
{
    if (!errorText_.isEmpty())
        errorText_ += QStringLiteral("\n\r");
    errorText_ += QStringLiteral("Datei Öffnen Fehler: ") + message;
}

bool BT::CreateFile(const QString& name, qint32 length)
{
    try {
        if (QFileInfo::exists(name))
            throw EFileError(quoted(name) + QStringLiteral(" gibt es schon!"));
        auto file = std::make_unique<QFile>(name);
        if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly))
            throw EFileError(QStringLiteral("%1: %2").arg(quoted(name), file->errorString()));
        lockFile(*file, true);
        file_ = std::move(file);
        fileSize_ = 0;
        recordLength_ = length;
        blank_ = QByteArray(qMax(length, 0), ' ');
        buffer_ = blank_;
        errorText_.clear();
        recordCount_ = 0;
        position_ = length;
        return true;
    } catch (const EVamo& e) {
        fail(e.text());
        return false;
    }
}

bool BT::openExisting(const QString& name, bool fromHeader, qint32 length)
{
    try {
        if (!QFileInfo::exists(name))
            throw EFileError(quoted(name) + QStringLiteral(" gibt es nicht!"));
        auto file = std::make_unique<QFile>(name);
        if (!file->open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("%1: %2").arg(quoted(name), file->errorString()));
        lockFile(*file, false);
        const qint64 size = file->size();
        if (size > std::numeric_limits<qint32>::max())
            throw EFileError(QStringLiteral("%1 ist zu groß.").arg(quoted(name)));
        // A file read from its header holds at least that record: an empty one was cut off (a failed copy, a
        // full disk), not written without records.
        if (fromHeader && size == 0)
            throw EFileError(QStringLiteral("%1 ist unvollständig (0 Byte)!").arg(quoted(name)));
        if (fromHeader && length > 0 && size % length != 0)
            throw EFileError(QStringLiteral("Ungültige Dateilänge %1 Dateiname: \"%2\" !").arg(size).arg(name));
        if (length < 0 || (!fromHeader && length == 0))
            throw EFileError(QStringLiteral("Ungültige Satzlänge %1 für %2.").arg(length).arg(quoted(name)));
        if (fromHeader && length == 0)
            length = qint32(size);
        file_ = std::move(file);
        ahead_.clear();
        aheadStart_ = 0;
        fileSize_ = qint32(size);
        recordLength_ = length;
        buffer_.clear();
        errorText_.clear();
        recordCount_ = length > 0 ? qint32(size / length) : 0;
        position_ = fromHeader ? length : 0;
        if (!file_->seek(position_) || !ReadRecord()) {
            file_.reset();
            throw EFileError(quoted(name) + QStringLiteral(" konnte nicht gelesen werden!"));
        }
        return true;
    } catch (const EVamo& e) {
        fail(e.text());
        return false;
    }
}

bool BT::OpenFile(const QString& name, qint32 length) { return openExisting(name, false, length); }

bool BT::OpenRead(const QString& name, qint32 length) { return openExisting(name, true, length); }

void BT::Close()
{
    file_.reset();
    ahead_.clear();
    aheadStart_ = 0;
}

bool BT::ReadRecord()
{
    if (!file_ || recordLength_ <= 0) {
        buffer_.clear();
        return file_ != nullptr;
    }
    if (!file_->isWritable())
        return readAhead();
    // A created file's record: peeked, not read and sought back (a backward seek would drop the file's read buffer,
    // and reading the records one after the other would fetch a whole buffer from the disk for each record).
    buffer_.resize(recordLength_);
    const qint64 got = file_->peek(buffer_.data(), recordLength_);
    if (got < 0) {
        buffer_.clear();
        return false;
    }
    if (got < recordLength_)
        buffer_.clear();
    return true;
}

bool BT::WriteRecord()
{
    if (!file_ || !file_->isWritable())
        return false;
    const qint64 offset = file_->pos();
    QByteArray record = buffer_.left(recordLength_);
    if (record.size() < recordLength_)
        record.append(recordLength_ - record.size(), ' ');
    if (file_->write(record) != record.size() || !file_->flush())
        return false;
    return file_->seek(offset);
}

bool BT::readAhead()
{
    // A file opened for reading is read in large blocks, each from the first record it is asked for, and its
    // records are taken from the block: reading on from record to record costs no seek and no read of the file.
    const qint64 from = qint64(position_) - aheadStart_;
    if (from < 0 || from + recordLength_ > ahead_.size()) {
        ahead_.resize(qMax<qint64>(1, kAheadBytes / recordLength_) * recordLength_);
        aheadStart_ = position_;
        const qint64 got = file_->seek(position_) ? file_->read(ahead_.data(), ahead_.size()) : -1;
        ahead_.resize(qMax<qint64>(got, 0));
        if (got < 0) {
            buffer_.clear();
            return false;
        }
        if (got < recordLength_) {
            buffer_.clear();
            return true;
        }
    }
    buffer_ = QByteArray(ahead_.constData() + (position_ - aheadStart_), recordLength_);
    return true;
}

void BT::readAt(qint64 offset)
{
    // A file opened for reading stands at the current record without a seek.
    if (!file_ || (file_->isWritable() && !file_->seek(offset)) || !ReadRecord())
        buffer_.clear();
}

void BT::Next()
{
    if (Eof())
        return;
    position_ += recordLength_;
    readAt(position_);
}

void BT::GotoRecord(qint32 n)
{
    if (n >= 1 && n - 1 <= recordCount_)
        position_ = (n - 1) * recordLength_;
    if (qint64(position_) <= qint64(recordCount_) * recordLength_)
        readAt(position_);
    else
        buffer_.clear();
}

void BT::AppendRecord(qint32 n)
{
    const qint64 end = qint64(recordCount_) * recordLength_;
    position_ = qint32(qMin(qint64(n - 1) * recordLength_, end));
    if (file_ && file_->seek(position_) && WriteRecord())
        ++recordCount_;
    buffer_ = blank_;
}

bool BT::IsBlank(QByteArrayView record, qint32 from, qint32 count)
{
    if (record.isEmpty())
        return true;
    // 1-based positions from + 1 .. from + count - 1 are the 0-based indexes from .. from + count - 2.
    const qint64 last = qMin(qint64(from) + count - 2, qint64(record.size()) - 1);
    for (qint64 i = qMax<qint64>(from, 0); i <= last; ++i)
        if (record[i] != ' ')
            return false;
    return true;
}

} // namespace vamo::exchange
