#pragma once
// BT: files of fixed-length records (the interface files of the import, the master file of the interface-file
// export, the old generation's data files the converter reads). A record is a byte string of the record length;
// text in these files is in the OEM code page (codec::AnsiToOem / OemToAnsi convert), records are not converted
// here.
//
// The main program creates files (CreateFile, AppendRecord, WriteRecord) and reads them from record 1
// (OpenFile); the converter reads them from record 2 (OpenRead: record 1 is the header record, which
// GotoRecord(1) reads) after checking that the file holds whole records. Both share Close, Eof, Next, IsBlank
// and ReadRecord.
//
// Other programs may read a file while it is open here but not write it: every open takes an advisory lock on
// the file (shared for reading, exclusive for a created file), and an open fails while another program holds a
// conflicting one.
#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace vamo::exchange {

class BT {
public:
    BT();
    ~BT();
    BT(const BT&) = delete;
    BT& operator=(const BT&) = delete;

    // Creates a new file (one that exists already is refused) of records of `length` bytes.
    bool CreateFile(const QString& name, qint32 length);
    // Opens for reading from record 1; a trailing partial record is ignored.
    bool OpenFile(const QString& name, qint32 length);
    // Opens for reading from record 2 when the file holds whole records, at least its header record (an empty
    // file is refused as incomplete); length 0 makes the file one record.
    bool OpenRead(const QString& name, qint32 length);
    void Close();

    bool Eof() const { return position_ >= qint64(recordCount_) * recordLength_; }
    // The next record (at the end nothing happens).
    void Next();
    // Record n (from 1) when n - 1 <= record count; beyond the last record the buffer is empty.
    void GotoRecord(qint32 n);
    // Reads the record at the stream's offset and stays there (a file opened for reading: the current record, from
    // the block of records read ahead); a short read empties the buffer. False only on an error of the file.
    bool ReadRecord();
    // Writes the buffer (one record) at the stream's offset and stays there.
    bool WriteRecord();
    // Writes the buffer as record n, but at most at the end of the file; the buffer is blank afterwards.
    void AppendRecord(qint32 n);
    // True for an empty buffer or when the bytes at the 1-based positions from + 1 .. from + count - 1 are blanks
    // (so IsBlank(0, length) leaves the last byte of a record untested).
    bool IsBlank(qint32 from, qint32 count) const { return IsBlank(buffer_, from, count); }
    // The same of a record's bytes.
    static bool IsBlank(QByteArrayView record, qint32 from, qint32 count);

    QByteArray& Buffer() { return buffer_; }
    const QByteArray& Buffer() const { return buffer_; }
    qint32 FileSize() const { return fileSize_; }
    qint32 RecordLength() const { return recordLength_; }
    qint32 RecordCount() const { return recordCount_; }
    qint32 Position() const { return position_; }
    // The messages of failed opens and creates, separated by LF CR.
    const QString& ErrorText() const { return errorText_; }

private:
    void fail(const QString& message);
    bool openExisting(const QString& name, bool fromHeader, qint32 length);
    void readAt(qint64 offset);
    bool readAhead();

    static constexpr qint64 kAheadBytes = 256 * 1024;

    std::unique_ptr<QFile> file_;
    qint32 fileSize_ = 0;
    qint32 recordLength_ = 0;
    qint32 recordCount_ = 0;
    qint32 position_ = 0;
    QByteArray buffer_;
    QByteArray blank_;
    QByteArray ahead_;      // records of a file opened for reading, read ahead from aheadStart_
    qint64 aheadStart_ = 0;
    QString errorText_;
};

} // namespace vamo::exchange
