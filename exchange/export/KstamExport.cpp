#include "exchange/export/KstamExport.h"

#include "exchange/export/KstamRecords.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/ColumnFieldType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace vamo::exchange::kstam {

namespace {

[[noreturn]] void cannotCreate(const char* key)
{
    throw EFileError(sTranslate(QStringLiteral("Datei konnte nicht angelegt werden!"), QString::fromLatin1(key)));
}

// A file beside the target that is removed unless it was put in place.
class NewFile {
public:
    explicit NewFile(const QString& target) : target_(target), path_(target + QStringLiteral(".neu")) {}
    ~NewFile()
    {
        if (!placed_)
            QFile::remove(path_);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    const QString& path() const { return path_; }
    // Renames the new file over the target (an existing target is replaced in one step).
    bool place()
    {
        placed_ = std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) == 0;
        return placed_;
    }

private:
    QString target_;
    QString path_;
    bool placed_ = false;
};

// The earlier file of a target, kept under a second name while the new files are put in place: given back when
// they could not all be placed, dropped when they were.
class EarlierFile {
public:
    explicit EarlierFile(const QString& target) : target_(target), path_(target + QStringLiteral(".alt")) {}
    ~EarlierFile()
    {
        if (!stranded_)
            QFile::remove(path_);
    }
    EarlierFile(const EarlierFile&) = delete;
    EarlierFile& operator=(const EarlierFile&) = delete;
    // A second name for the target (a hard link, else a copy); the target stays where it is. False when it cannot
    // be kept.
    bool keep()
    {
        if (QFile::exists(path_) && !QFile::remove(path_))
            return false;
        existed_ = QFileInfo::exists(target_);
        if (!existed_)
            return true;
        return ::link(QFile::encodeName(target_).constData(), QFile::encodeName(path_).constData()) == 0
               || QFile::copy(target_, path_);
    }
    // Puts the earlier file back in place of the target, or removes the target when there was none. When it
    // cannot go back, it stays under its second name.
    void restore()
    {
        if (!existed_)
            QFile::remove(target_);
        else if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
            stranded_ = true;
    }

private:
    QString target_;
    QString path_;
    bool existed_ = false;
    bool stranded_ = false;
};

struct TableRead {
    KstamKind kind;
    const char* sql;
};

const TableRead kTables[] = {
    {KstamKind::CostCentre,
     "select KSTNR, UEBERKST, SUCHNAME, BEZEICH1, BEZEICH2, VIP, KZSPERREN from KST order by KSTNR"},
    {KstamKind::CostObject,
     "select KTRNR, UEBERKTR, SUCHNAME, BEZEICH1, BEZEICH2, VIP, KZSPERREN from KTR order by KTRNR"},
    {KstamKind::CostType,
     "select KOARTNR, SUCHNAME, BEZEICH1, BEZEICH2, KONTENART, KZMORVA from KOART order by KOARTNR"},
};

QString textOf(const TsStatement& st, int column)
{
    return column < 0 || st.IsNull(column) ? QString() : st.Value(column).toString();
}

} // namespace

int ExportKstam(TsDatabase& db, const QString& fileName)
{
    NewFile master(fileName);
    NewFile vkn(QDir(QFileInfo(fileName).absolutePath()).filePath(QStringLiteral("KSTKOART.VKN")));
    if (QFile::exists(master.path()) && !QFile::remove(master.path()))
        cannotCreate("kimpexp_939");
    int written = 0;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    {
        // Created new (an existing leftover was removed above); the records go out through the file's buffer.
        QFile file(master.path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            cannotCreate("kimpexp_945");
        // Records are collected and written in blocks of 4,096.
        QByteArray block;
        block.reserve(4096 * kRecordLength);
        block += blankRecord();
        bool ok = true;
        const auto flushBlock = [&] {
            ok = ok && file.write(block) == block.size();
            block.resize(0);
        };
        for (const TableRead& table : kTables) {
            TsStatement st(db, QString::fromLatin1(table.sql));
            st.Execute(tr);
            std::vector<KstamColumn> columns;
            for (int c = 0; c < st.ColumnCount(); ++c)
                columns.push_back({st.ColumnName(c).toUpper(), vamo::table::fieldTypeOf(st.ColumnTypeOf(c)).first});
            const KstamRecordLayout layout(table.kind, columns);
            const int sperren = st.ColumnIndex(QStringLiteral("KZSPERREN"));
            const int kontenart = st.ColumnIndex(QStringLiteral("KONTENART"));
            const int kzmorva = st.ColumnIndex(QStringLiteral("KZMORVA"));
            while (st.Next()) {
                if (skipsRow(table.kind, textOf(st, sperren), textOf(st, kontenart), textOf(st, kzmorva)))
                    continue;
                block += layout.record(st.Row());
                ++written;
                if (block.size() >= 4096 * kRecordLength)
                    flushBlock();
            }
        }
        flushBlock();
        if (!ok || !file.flush())
            cannotCreate("kimpexp_945");
        file.close();
    }
    VknLines lines;
    {
        TsStatement st(db, vknStatement());
        st.Execute(tr);
        const TFieldType type = vamo::table::fieldTypeOf(st.ColumnTypeOf(1)).first;
        while (st.Next())
            lines.add(textOf(st, 0), vamo::data::fieldText(type, st.Value(1)));
    }
    tr.Commit();
    {
        QFile out(vkn.path());
        const QByteArray text = lines.text();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush())
            cannotCreate("kimpexp_945");
        out.close();
    }
    if (QFileInfo(master.path()).size() != qint64(written + 1) * kRecordLength)
        cannotCreate("kimpexp_945");
    // Both new files are complete: the master file goes in first, and comes out again when KSTKOART.VKN fails.
    EarlierFile earlierMaster(fileName);
    if (!earlierMaster.keep() || !master.place())
        cannotCreate("kimpexp_945");
    if (!vkn.place()) {
        earlierMaster.restore();
        cannotCreate("kimpexp_945");
    }
    return written;
}

} // namespace vamo::exchange::kstam
