/*
 * writeMeta stores a text the way the metadata files are kept on disk. ReorgRun wraps one TReorg
 * set up for a database and a metadata folder. Its constructor uses the folder for both metadata
 * and import, logs in as SYSDBA and loads the file list, so Check and RunTodo can be called at
 * once. Each protocol message is kept with its level for assertions and failure output.
 */
#pragma once
// A reorganisation over a temporary embedded database with metadata files written into a folder of the test.
#include "admin/reorg/Reorg.h"
#include "framework/core/Codec.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <utility>
#include <vector>

namespace vamo::test {

// Writes one metadata file (windows-1252, CR LF).
inline void writeMeta(const QString& folder, const QString& name, const QString& text)
{
    QDir().mkpath(folder);
    QString crlf = text;
    // Line ends are first folded to "\n", so text that already has CR LF does not get a second CR.
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QFile f(QDir(folder).filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(vamo::codec::toWin1252(crlf));
}

struct ReorgRun {
    std::unique_ptr<vamo::reorg::TReorg> reorg;
    std::vector<std::pair<QString, int>> protocol;

    ReorgRun(const QString& database, const QString& metaFolder)
        : reorg(std::make_unique<vamo::reorg::TReorg>())
    {
        reorg->DatabaseName = database;
        reorg->MetaPfad = metaFolder;
        reorg->ImportPfad = metaFolder;
        reorg->DBUser = QStringLiteral("SYSDBA");
        reorg->DBPassword = QStringLiteral("x");
        // The callback holds this, so messages land in this object's own protocol.
        reorg->OnProtocol = [this](const QString& t, int level) { protocol.emplace_back(t, level); };
        reorg->LoadMetaFileList();
    }
    // The protocol lines of one level.
    QStringList lines(int level) const
    {
        QStringList out;
        for (const auto& [t, l] : protocol)
            if (l == level)
                out << t;
        return out;
    }
    QString all() const
    {
        QStringList out;
        for (const auto& [t, l] : protocol)
            out << QString::number(l) + QLatin1Char('|') + t;
        return out.join(QLatin1Char('\n'));
    }
    // True when a level-1 line is exactly the check's no-changes message.
    bool noChanges() const { return lines(1).contains(QStringLiteral("Es liegen keine Änderungen vor !!!")); }
};

} // namespace vamo::test
