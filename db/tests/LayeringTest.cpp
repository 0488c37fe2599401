// The libraries build on the ones below them, never on one above: the framework knows no subsystem, the plug-ins
// build on the framework alone (they hold no program state), and each subsystem uses only the subsystems before it
// in the build order. This guard reads every source and every CMakeLists.txt of the libraries, plug-ins and
// programs (test folders and benchmarks left out, which may use anything they test) and fails on an include, or a
// source compiled into a target, that reaches from one folder up into a higher one.
#include "SourceScan.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The top folders from the bottom up; a folder may use its own and every one before it.
const char* const kLayers[] = {"framework", "plugins",    "db",       "admin",     "shell", "masterdata",
                               "postings",  "allocation", "exchange", "converter", "app"};

std::optional<int> layerOf(const QString& topFolder)
{
    for (int i = 0; i < int(std::size(kLayers)); ++i)
        if (topFolder == QLatin1String(kLayers[i]))
            return i;
    return std::nullopt;
}

bool isTestCode(const QString& relative)
{
    return relative.contains(QStringLiteral("/tests/"));
}

struct Reach {
    QString pattern; // the first group names the top folder reached
    QStringList nameFilters;
};

TEST(Layering, NoLibraryOrPlugInReachesUpwards)
{
    const QString root = vamo::test::source::sourceRoot();
    const Reach reaches[] = {
        {QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*"([A-Za-z_]+)/)"),
         {QStringLiteral("*.cpp"), QStringLiteral("*.h")}},
        {QStringLiteral(R"(\$\{PROJECT_SOURCE_DIR\}/([A-Za-z_]+)/)"), {QStringLiteral("CMakeLists.txt")}},
    };
    QStringList upwards;
    int scanned = 0;
    for (int layer = 0; layer < int(std::size(kLayers)); ++layer) {
        const QString folder = QString::fromLatin1(kLayers[layer]);
        for (const Reach& reach : reaches) {
            const QRegularExpression pattern(reach.pattern, QRegularExpression::MultilineOption);
            QDirIterator it(root + u'/' + folder, reach.nameFilters, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = path.mid(root.size() + 1);
                if (isTestCode(relative))
                    continue;
                ++scanned;
                const QString text = vamo::test::source::readText(path);
                for (auto m = pattern.globalMatch(text); m.hasNext();) {
                    const QRegularExpressionMatch hit = m.next();
                    const std::optional<int> reached = layerOf(hit.captured(1));
                    if (reached && *reached > layer)
                        upwards.append(QStringLiteral("%1:%2 reaches up into %3/")
                                           .arg(relative)
                                           .arg(vamo::test::source::lineAt(text, hit.capturedStart()))
                                           .arg(hit.captured(1)));
                }
            }
        }
    }
    EXPECT_GT(scanned, 500) << "the sources were not found below " << root.toStdString();
    EXPECT_TRUE(upwards.isEmpty()) << upwards.join(u'\n').toStdString();
}

} // namespace
