/*
 * Exercises the archive store and the request handling in real temporary folders. The tests cover
 * numbering and index round trips, extension and folder checks, request parsing, two threads
 * filing at once, a leftover file under an unindexed number, and owner-only permissions. Each test
 * builds its own TempDir, so the tests share no files.
 */
#include "plugins/archive/ArchiveExchange.h"
#include "plugins/archive/ArchiveStore.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <sys/stat.h>

using namespace vamo::archive;

TEST(ArchiveStore, AddsFindsAndUpdatesDocumentsPerYear)
{
    vamo::test::TempDir dir;
    const QString src = dir.path() + QStringLiteral("/Brief.PDF");
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    // A time in whole seconds compares equal after the index round trip, which keeps only seconds.
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    ArchiveStore store(dir.path() + QStringLiteral("/Archiv"), 2024);
    // The tab in the subject and the line break in the keywords pass through escape and unescape;
    // find(1) == a below checks that they come back unchanged.
    const Document a = store.add(src, QStringLiteral("KST|100"), QStringLiteral("Betreff\tmit Tab"),
                                 QStringLiteral("a\nb"), QStringLiteral("D"), QStringLiteral("MAI"), now);
    const Document b = store.add(src, QStringLiteral("KST|101"), {}, {}, QStringLiteral("D"), QStringLiteral("MAI"), now);
    EXPECT_EQ(a.lfdNr, 1);
    EXPECT_EQ(b.lfdNr, 2);
    // "Brief.PDF" gives the lower-cased "pdf"; the five bytes written give size 5.
    EXPECT_EQ(a.fileExt, QStringLiteral("pdf"));
    EXPECT_EQ(a.fileSize, 5);
    EXPECT_TRUE(QFile::exists(store.filePath(a)));
    EXPECT_EQ(store.find(1), a);
    Document changed = a;
    changed.betreff = QStringLiteral("neu");
    EXPECT_TRUE(store.update(changed));
    EXPECT_EQ(store.find(1)->betreff, QStringLiteral("neu"));
    EXPECT_FALSE(store.find(3));
    // No 2025 folder exists, so documents finds no index and returns nothing.
    EXPECT_EQ(ArchiveStore(dir.path() + QStringLiteral("/Archiv"), 2025).documents().size(), 0u);
    // Year 12 lies outside 1900..9999, so the constructor throws.
    EXPECT_THROW(ArchiveStore(dir.path(), 12), std::runtime_error);
    EXPECT_THROW(store.add(dir.path() + QStringLiteral("/fehlt.txt"), {}, {}, {}, {}, {}, now), std::runtime_error);
}

TEST(ArchiveStore, ExtensionsAndFoldersAreChecked)
{
    EXPECT_EQ(ArchiveStore::safeExtension(QStringLiteral("a.TXT")), QStringLiteral("txt"));
    EXPECT_EQ(ArchiveStore::safeExtension(QStringLiteral("a.toolongext")), QString());
    EXPECT_EQ(ArchiveStore::safeExtension(QStringLiteral("a.x/y")), QString());
    EXPECT_TRUE(isBelow(QStringLiteral("/m/Firma/Archiv/"), QStringLiteral("/m/Firma")));
    EXPECT_FALSE(isBelow(QStringLiteral("/m/Firma/../Andere/Archiv"), QStringLiteral("/m/Firma")));
    EXPECT_FALSE(isBelow(QStringLiteral("/m/Firma2/Archiv"), QStringLiteral("/m/Firma")));
    // Trailing slashes on both folders make no difference, since both paths are cleaned before
    // comparing.
    ArchiveRequest r = parseRequest(decodeLines("Pfad=/m/Firma/Archiv/\r\nMandPfad=/m/Firma/\r\nJahr=2024\r\nLfdNr=0\r\n"));
    EXPECT_EQ(refusal(r), QString());
    EXPECT_FALSE(r.nurLesen);
    // A document shown from a read-only form: shown, never changed.
    EXPECT_TRUE(parseRequest(decodeLines("Jahr=2024\r\nLfdNr=3\r\nNurLesen=1\r\n")).nurLesen);
    // /tmp/x is not below /m/Firma, so the request is refused.
    r.pfad = QStringLiteral("/tmp/x");
    EXPECT_FALSE(refusal(r).isEmpty());
}

TEST(ArchiveStore, TwoWorkstationsFilingAtOnceKeepEveryDocument)
{
    vamo::test::TempDir dir;
    const QString archive = dir.path() + QStringLiteral("/Archiv");
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    auto fileSome = [&](const QString& bed) {
        const QString src = dir.path() + u'/' + bed + QStringLiteral(".txt");
        QFile f(src);
        if (f.open(QIODevice::WriteOnly))
            f.write(bed.toUtf8());
        f.close();
        ArchiveStore store(archive, 2024); // a store of its own, as on another computer
        // Each thread adds 25 documents. Without the index lock, both could read the same index,
        // take the same number and lose entries.
        for (int i = 0; i < 25; ++i)
            store.add(src, bed, {}, {}, QStringLiteral("D"), bed, now);
    };
    std::thread a(fileSome, QStringLiteral("A")), b(fileSome, QStringLiteral("B"));
    a.join();
    b.join();
    const ArchiveStore store(archive, 2024);
    const std::vector<Document> docs = store.documents();
    // Fifty entries with fifty different numbers show that no add was lost or numbered twice.
    ASSERT_EQ(docs.size(), 50u);
    std::set<int> numbers;
    for (const Document& d : docs) {
        numbers.insert(d.lfdNr);
        QFile stored(store.filePath(d));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(stored.readAll()), d.referenz) << d.lfdNr; // each entry opens its own file
    }
    EXPECT_EQ(numbers.size(), 50u);
}

TEST(ArchiveStore, AFileLeftUnderALostNumberIsKept)
{
    vamo::test::TempDir dir;
    const QString year = dir.path() + QStringLiteral("/Archiv/2024");
    ASSERT_TRUE(QDir().mkpath(year));
    QFile left(year + QStringLiteral("/1.pdf"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("old");
    left.close();
    const QString src = dir.path() + QStringLiteral("/neu.pdf");
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("new");
    f.close();
    ArchiveStore store(dir.path() + QStringLiteral("/Archiv"), 2024);
    const Document d = store.add(src, {}, {}, {}, QStringLiteral("D"), QStringLiteral("MAI"), QDateTime::currentDateTime());
    // The empty index gives max 0, so the next number is 1. Because 1.pdf exists, the new document
    // takes 2 and the old file keeps its bytes.
    EXPECT_EQ(d.lfdNr, 2);
    QFile old(year + QStringLiteral("/1.pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

// The archive holds the client's documents: each stored file and each year's index is readable by its owner only,
// as the client file, whatever the source file's permissions and the program's umask; an index written before
// becomes so at the next change.
TEST(ArchiveStore, StoredDocumentsAndTheIndexAreTheOwnersOnly)
{
    // Under umask 022, new files would be readable by group and others, so an owner-only result
    // must come from the store setting permissions itself.
    const mode_t umaskBefore = ::umask(022);
    vamo::test::TempDir dir;
    const QString src = dir.path() + QStringLiteral("/Rechnung.pdf");
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 3 MiB plus 7 bytes takes four reads of at most 1 MiB in copyPrivately, the last of 7
        // bytes, so the chunked copy is exercised.
        f.write(QByteArray(3 * 1024 * 1024 + 7, 'x'));
    }
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(src, everyone));
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QString archive = dir.path() + QStringLiteral("/Archiv");
    ArchiveStore store(archive, 2024);
    const Document first = store.add(src, QStringLiteral("KST|100"), QStringLiteral("Rechnung"), {},
                                     QStringLiteral("D"), QStringLiteral("MAI"), now);
    const QString index = archive + QStringLiteral("/2024/index.txt");
    // Widening the index's permissions checks that the rewrite in update makes the index
    // owner-only again.
    ASSERT_TRUE(QFile::setPermissions(index, everyone)); // as an earlier version left it
    Document changed = first;
    changed.betreff = QStringLiteral("Rechnung Mai");
    ASSERT_TRUE(store.update(changed));
    const Document second = store.add(src, QStringLiteral("KST|101"), {}, {}, QStringLiteral("D"),
                                      QStringLiteral("MAI"), now);
    ::umask(umaskBefore);
    for (const QString& path : {store.filePath(first), store.filePath(second), index}) {
        SCOPED_TRACE(path.toStdString());
        // Only owner read and write may remain among the checked bits.
        EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QFile stored(store.filePath(second));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray(3 * 1024 * 1024 + 7, 'x'));
    EXPECT_EQ(second.fileSize, 3 * 1024 * 1024 + 7);
}
