/*
 * Checks the record file opens of both kinds against files of awkward sizes, moving between
 * records, appending, the blank test, collected error texts and file locks, plus the OEM code page
 * conversion. Each test builds its files in a temporary directory with two helpers and compares
 * bt's record count, position, buffer and error text with the expected values after each call.
 */
#include "framework/core/Codec.h"
#include "framework/formats/FixedRecordFile.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/file.h>

using vamo::exchange::BT;

namespace {

// The QFile closes when it leaves scope, so the bytes are on disk before the file is opened by the
// test.
QString writeFile(const vamo::test::TempDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// One record of length bytes per fill character: records({'a','b'}, 4) gives "aaaabbbb".
QByteArray records(std::initializer_list<char> fills, int length)
{
    QByteArray out;
    for (char c : fills)
        out += QByteArray(length, c);
    return out;
}

} // namespace

// The opens of both builds over the edge cases of record counts and lengths.
TEST(FixedRecordFile, OpensOfBothBuilds)
{
    vamo::test::TempDir dir;
    // One open: the content, which open to call and the expected state; count, eof and buffer are
    // checked only when ok is true.
    struct Case {
        const char* name;
        QByteArray content;
        bool converter; // OpenRead instead of OpenFile
        qint32 length;
        bool ok;
        qint32 count;
        bool eof;
        QByteArray buffer;
    };
    // partial.dat holds 2 * 512 + 6 = 1030 bytes: OpenFile is expected to count two whole records,
    // OpenRead to refuse the file with 1030 in its message. After OpenRead the buffer is expected
    // at record 2 (three.dat shows '2'), and a length of 0 takes the whole file as one record.
    const Case cases[] = {
        {"empty.dat", {}, false, 10, true, 0, true, {}},
        {"partial.dat", records({'a', 'b'}, 512) + QByteArray(6, 'c'), false, 512, true, 2, false, QByteArray(512, 'a')},
        {"partial_conv.dat", records({'a', 'b'}, 512) + QByteArray(6, 'c'), true, 512, false, 0, true, {}},
        {"three.dat", records({'h', '2', '3'}, 256), true, 256, true, 3, false, QByteArray(256, '2')},
        {"whole.dat", QByteArray("ABCDEFG"), true, 0, true, 1, true, {}},
        {"header_only.dat", records({'h'}, 16), true, 16, true, 1, true, {}},
        // An old file without even its header record was cut off: refused, not read as a file without records.
        {"empty_conv.dat", {}, true, 110, false, 0, true, {}},
        {"empty_whole.dat", {}, true, 0, false, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.name, c.content);
        BT bt;
        EXPECT_EQ(c.converter ? bt.OpenRead(path, c.length) : bt.OpenFile(path, c.length), c.ok);
        // Both refused empty files expect the zero-byte message; the other refusals expect the
        // length message.
        if (!c.ok && c.content.isEmpty()) {
            EXPECT_EQ(bt.ErrorText(), QStringLiteral("Datei Öffnen Fehler: Datei \"%1\" ist unvollständig (0 Byte)!").arg(path));
            continue;
        }
        if (!c.ok) {
            EXPECT_TRUE(bt.ErrorText().startsWith(QStringLiteral("Datei Öffnen Fehler: Ungültige Dateilänge 1030 "
                                                                 "Dateiname: \"")))
                << bt.ErrorText().toStdString();
            EXPECT_TRUE(bt.ErrorText().endsWith(QStringLiteral("\" !")));
            continue;
        }
        EXPECT_EQ(bt.RecordCount(), c.count);
        EXPECT_EQ(bt.Eof(), c.eof);
        EXPECT_EQ(bt.Buffer(), c.buffer);
        EXPECT_TRUE(bt.ErrorText().isEmpty());
        bt.Close();
    }
}

TEST(FixedRecordFile, ConverterReadsFromRecordTwoAndHeaderByGoto)
{
    vamo::test::TempDir dir;
    const QString path = writeFile(dir, "k.dat", records({'h', '2', '3'}, 256));
    BT bt;
    ASSERT_TRUE(bt.OpenRead(path, 256));
    QByteArray seen;
    for (; !bt.Eof(); bt.Next())
        seen += bt.Buffer().at(0);
    EXPECT_EQ(seen, "23");
    bt.GotoRecord(1);
    EXPECT_EQ(bt.Buffer(), QByteArray(256, 'h'));
    // The expected Position is the record's byte offset, (1 - 1) * 256 = 0 here.
    EXPECT_EQ(bt.Position(), 0);
    bt.GotoRecord(bt.RecordCount() + 1); // beyond the last record: a short read
    EXPECT_TRUE(bt.Buffer().isEmpty());
    EXPECT_TRUE(bt.IsBlank(0, 256));
    bt.GotoRecord(9); // out of range: the position stays
    // 768 is (4 - 1) * 256, the offset left by the short read of record 4 above, which the jump to
    // 9 is expected not to change.
    EXPECT_EQ(bt.Position(), 3 * 256);

    BT whole;
    const QString single = writeFile(dir, "w.dat", "ABCDEFG");
    ASSERT_TRUE(whole.OpenRead(single, 0));
    // With a length of 0 the file's size, 7 bytes, is expected as the record length.
    EXPECT_EQ(whole.RecordLength(), 7);
    whole.GotoRecord(1);
    EXPECT_EQ(whole.Buffer(), "ABCDEFG");
}

// A file larger than the block read ahead: every record read on from record to record, after jumps back and
// forward and with a trailing partial record, is the file's record.
TEST(FixedRecordFile, RecordsReadOnAcrossBlocksAreTheFilesRecords)
{
    vamo::test::TempDir dir;
    // 1300 * 700 = 910000 bytes; the four bytes of "tail" form a partial record the expected count
    // leaves out.
    const int length = 1300, count = 700; // about 900 KB: several blocks, not a whole number of records in one
    QByteArray content;
    for (int n = 0; n < count; ++n)
        content += QByteArray::number(n).leftJustified(length, char('a' + n % 26));
    const QString path = writeFile(dir, "big.dat", content + "tail");
    BT bt;
    ASSERT_TRUE(bt.OpenFile(path, length));
    EXPECT_EQ(bt.RecordCount(), count);
    int n = 0;
    for (; !bt.Eof(); bt.Next(), ++n) {
        ASSERT_TRUE(bt.ReadRecord());
        ASSERT_EQ(bt.Buffer(), content.mid(n * length, length)) << n;
    }
    EXPECT_EQ(n, count);
    // Jumps back and forward, to neighbours (350, 351) and to the last record, each followed by
    // one Next.
    for (const int record : {600, 3, 350, 351, 700, 1}) {
        bt.GotoRecord(record);
        EXPECT_EQ(bt.Buffer(), content.mid((record - 1) * length, length)) << record;
        bt.Next();
        EXPECT_EQ(bt.Buffer(), content.mid(record * length, length)) << record; // after the last: empty
    }
}

TEST(FixedRecordFile, AppendWritesAtTheEndAndBlanksTheBuffer)
{
    vamo::test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/out.dat");
    {
        BT bt;
        ASSERT_TRUE(bt.CreateFile(path, 8));
        EXPECT_EQ(bt.Buffer(), QByteArray(8, ' '));
        for (int n = 1; n <= 2; ++n) {
            bt.Buffer().replace(0, 4, QByteArray::number(n * 1111));
            bt.AppendRecord(n);
            EXPECT_EQ(bt.Buffer(), QByteArray(8, ' '));
        }
        bt.Buffer().replace(0, 1, "X");
        // Record number 5 is expected to append at the end all the same: count 3 and position (3 -
        // 1) * 8 = 16.
        bt.AppendRecord(5); // record 3, the end of the file
        EXPECT_EQ(bt.RecordCount(), 3);
        EXPECT_EQ(bt.Position(), 16);
        EXPECT_EQ(bt.Buffer(), QByteArray(8, ' '));
        bt.Close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three records of 8 bytes, each taken from the buffer with its blank padding.
    EXPECT_EQ(f.readAll(), QByteArray("1111    2222    X       "));

    BT again;
    EXPECT_FALSE(again.CreateFile(path, 8));
    EXPECT_EQ(again.ErrorText(), QStringLiteral("Datei Öffnen Fehler: Datei \"%1\" gibt es schon!").arg(path));
}

TEST(FixedRecordFile, IsBlankLeavesTheLastByteUntested)
{
    BT bt;
    // The span's last byte is expected untested: byte 109 ('Z') is ignored, byte 108 is not, and a
    // one-byte span tests nothing.
    EXPECT_TRUE(bt.IsBlank(0, 110)); // empty buffer
    bt.Buffer() = QByteArray(109, ' ') + 'Z';
    EXPECT_TRUE(bt.IsBlank(0, 110));
    bt.Buffer()[108] = 'Y';
    EXPECT_FALSE(bt.IsBlank(0, 110));
    EXPECT_TRUE(bt.IsBlank(5, 1)); // an empty span
    QByteArray rec(512, ' ');
    rec[511] = '1';
    bt.Buffer() = rec;
    EXPECT_TRUE(bt.IsBlank(0, 512));
}

TEST(FixedRecordFile, FailedOpensCollectTheirMessages)
{
    vamo::test::TempDir dir;
    const QString missing = dir.path() + QStringLiteral("/missing.dat");
    BT bt;
    EXPECT_FALSE(bt.OpenFile(missing, 10));
    EXPECT_FALSE(bt.OpenRead(missing, 10));
    const QString one = QStringLiteral("Datei Öffnen Fehler: Datei \"%1\" gibt es nicht!").arg(missing);
    // Failures are expected to collect, the second message appended to the first after "\n\r".
    EXPECT_EQ(bt.ErrorText(), one + QStringLiteral("\n\r") + one);

    // Something that exists but cannot be opened as a file reports the system's reason.
    BT other;
    // A directory exists but is no file.
    EXPECT_FALSE(other.OpenFile(dir.path(), 3));
    EXPECT_FALSE(other.ErrorText().contains(QStringLiteral("gibt es nicht")));
    EXPECT_TRUE(other.ErrorText().startsWith(QStringLiteral("Datei Öffnen Fehler: Datei \"%1\": ").arg(dir.path())))
        << other.ErrorText().toStdString();
}

TEST(FixedRecordFile, OpensRespectTheLockOfAnotherWriter)
{
    vamo::test::TempDir dir;
    const QString path = writeFile(dir, "busy.dat", QByteArray(20, 'x'));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    // LOCK_NB makes flock fail at once instead of waiting, so a lock held elsewhere shows as a
    // nonzero return.
    ASSERT_EQ(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
    BT bt;
    EXPECT_FALSE(bt.OpenFile(path, 10));
    ::flock(writer.handle(), LOCK_UN);
    EXPECT_TRUE(bt.OpenFile(path, 10));
    // Readers share the file; a second reader gets in, a writer's exclusive lock does not.
    BT second;
    EXPECT_TRUE(second.OpenRead(path, 10));
    // Both readers are still open when the exclusive lock is tried.
    EXPECT_NE(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
}

TEST(FixedRecordFile, GermanLettersThroughTheOemPage)
{
    const QByteArray ansi = vamo::codec::toWin1252(QStringLiteral("Größe Übermaß äöü ÄÖÜ ß"));
    const QByteArray oem = vamo::codec::AnsiToOem(ansi);
    // The conversion is expected byte for byte, so lengths agree and both directions give these
    // letters back.
    EXPECT_EQ(oem.size(), ansi.size());
    EXPECT_EQ(vamo::codec::fromIbm850(oem), QStringLiteral("Größe Übermaß äöü ÄÖÜ ß"));
    EXPECT_EQ(vamo::codec::OemToAnsi(oem), ansi);
    // A character the OEM page lacks: the euro sign.
    EXPECT_EQ(vamo::codec::AnsiToOem(QByteArray("\x80x")), QByteArray("?x"));
}
