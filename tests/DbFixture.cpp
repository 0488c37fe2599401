/*
 * Builds test databases: an embedded template created once per run and copied for each test, and
 * databases on an external Firebird server. builtOnce serializes building across processes with a
 * lock file beside the result, and the result appears only through a rename. templatePath caches
 * the template's path within a process. TempDatabase and ServerDatabase each own a temporary
 * folder and the database opened in it.
 */
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace vamo::test {

namespace {

// Bump when the template's creation changes.
constexpr const char* templateName = "vamo-test-template-1.fdb";

} // namespace

QString templateFolder()
{
    const QString build = qEnvironmentVariable("VAMO_BUILD_DIR");
    // Without VAMO_BUILD_DIR the folder is per user id in the temp directory, for example
    // <tmp>/vamo-test-1000 for uid 1000, so users neither share nor lock each other's templates.
    const QString base = build.isEmpty() ? QDir::tempPath() + QStringLiteral("/vamo-test-%1").arg(getuid())
                                         : build + QStringLiteral("/test-templates");
    QDir().mkpath(base);
    return base;
}

namespace {

QString templatePath()
{
    // The function-local static builds or looks up the template only once per process.
    static const QString path = builtOnce(QLatin1String(templateName), [](const QString& tmp) {
        TsDatabase db;
        db.Create(tmp, embeddedParams(), 4096);
        db.Close();
    });
    return path;
}

} // namespace

QString builtOnce(const QString& fileName, const std::function<void(const QString& tmp)>& build)
{
    const QString file = templateFolder() + u'/' + fileName;
    QLockFile lock(file + QStringLiteral(".lock"));
    // A lock older than 300000 ms (five minutes) counts as stale and can be taken over, so a
    // process that died while building does not block later ones; lock() waits until then.
    lock.setStaleLockTime(300000);
    lock.lock();
    // Tested under the lock, so a process that waited finds the file its predecessor renamed into
    // place.
    if (QFile::exists(file))
        return file;
    // The temporary name carries the pid, and any leftover of an earlier crash under that name is
    // removed first.
    const QString tmp = file + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(tmp);
    try {
        build(tmp);
    } catch (...) {
        // A failed build leaves no partial file; the lock is released when QLockFile is destroyed.
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, file))
        throw EFileError(QStringLiteral("cannot store %1").arg(file));
    return file;
}

TsConnectParams embeddedParams()
{
    TsConnectParams p;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

QString copyTemplateDatabase(const QString& folder, const QString& name)
{
    const QString target = folder + u'/' + name;
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(templatePath(), target))
        throw EFileError(QStringLiteral("cannot copy the template database to %1").arg(target));
    // Sets exactly owner and group read/write, dropping every other permission the template had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

// dir_ is declared before path_, so the folder exists when the copy is made.
TempDatabase::TempDatabase() : path_(copyTemplateDatabase(dir_.path())), db_(std::make_unique<TsDatabase>())
{
    db_->Open(path_, embeddedParams());
}

TempDatabase::~TempDatabase()
{
    // The database is closed explicitly while its folder still exists.
    db_.reset();
}

TsConnectParams TestServer::params() const
{
    TsConnectParams p;
    p.user = user;
    p.password = password;
    return p;
}

std::optional<TestServer> testServer()
{
    TestServer s;
    s.server = qEnvironmentVariable("VAMO_FB_SERVER");
    s.user = qEnvironmentVariable("VAMO_FB_USER");
    s.password = qEnvironmentVariable("VAMO_FB_PASSWORD");
    if (s.server.isEmpty() || s.user.isEmpty() || s.password.isEmpty())
        return std::nullopt;
    const qsizetype slash = s.server.indexOf(u'/');
    s.host = slash < 0 ? s.server : s.server.left(slash);
    s.port = slash < 0 ? QString() : s.server.mid(slash + 1);
    return s;
}

const char* noServerReason()
{
    return "no Firebird server (VAMO_FB_SERVER, VAMO_FB_USER, VAMO_FB_PASSWORD are set by scripts/test.sh)";
}

std::string caseName(const char* text)
{
    std::string out;
    // Other characters at the start are dropped; "select 'a'/b" gives "select_SQaSQSLb", with the
    // space written as a single "_".
    for (const char* p = text; *p && out.size() < 48; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += char(c);
        else if (c == '\'' || c == '"' || c == '/')
            out += c == '\'' ? "SQ" : c == '"' ? "DQ" : "SL";
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    // When nothing is kept the name is "empty", so a case name is never blank.
    return out.empty() ? std::string("empty") : out;
}

ServerDatabase::ServerDatabase(const TestServer& server)
    : path_(dir_.file(QStringLiteral("server.fdb"))), name_(server.server + u':' + path_),
      db_(std::make_unique<TsDatabase>())
{
    // The database is created through the server with the test credentials, under the name
    // "<server>:<path>".
    db_->Create(name_, server.params(), 4096);
}

ServerDatabase::~ServerDatabase()
{
    db_.reset();
}

} // namespace vamo::test
