#pragma once
// Database fixtures for tests.
//  - TempDatabase: a fresh dialect-1 WIN1252 database (page size 4096) opened with the embedded engine. It is a
//    copy of a template that the first test of a run creates (creating a database costs far more than copying
//    it); the copy is removed afterwards.
//  - ServerDatabase: a database of its own on the Firebird server that the test command starts (VAMO_FB_SERVER
//    "127.0.0.1/<port>", VAMO_FB_USER, VAMO_FB_PASSWORD). Tests that need it skip when the variables are absent:
//        auto server = vamo::test::testServer();
//        if (!server) GTEST_SKIP() << vamo::test::noServerReason();
#include "framework/db/TsDatabase.h"
#include "tests/TestSupport.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vamo::test {

// The embedded engine's login for test databases (no password check in embedded mode).
TsConnectParams embeddedParams();

// The folder of the databases built once per test run and copied for every test (below VAMO_BUILD_DIR).
QString templateFolder();

// A file of the template folder built once per run: the first process that asks for it has `build` write it
// under the temporary name it is given, then renames it, so no process ever copies half a file; the others wait
// for it. Gives the file's path. A `build` that raises leaves no file (and the next process tries again).
QString builtOnce(const QString& fileName, const std::function<void(const QString& tmp)>& build);

// The path of a fresh copy of the template database inside `folder`, named `name`.
QString copyTemplateDatabase(const QString& folder, const QString& name = QStringLiteral("test.fdb"));

class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }
    TsDatabase& db() { return *db_; }

private:
    TempDir dir_;
    QString path_;
    std::unique_ptr<TsDatabase> db_;
};

struct TestServer {
    QString server;   // "127.0.0.1/<port>"
    QString host;
    QString port;
    QString user;
    QString password;
    TsConnectParams params() const;
};

// The server of the test command, or nothing when the environment does not name one.
std::optional<TestServer> testServer();
const char* noServerReason();

// A text (SQL, a connection string) as a test-case name: letters and digits kept, quotes and "/" spelled SQ, DQ
// and SL, every other run of characters one "_"; at most 48 characters.
std::string caseName(const char* text);

class ServerDatabase {
public:
    explicit ServerDatabase(const TestServer& server);
    ~ServerDatabase();
    // The connection string, "127.0.0.1/<port>:<path>".
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }
    TsDatabase& db() { return *db_; }

private:
    TempDir dir_;
    QString path_;
    QString name_;
    std::unique_ptr<TsDatabase> db_;
};

} // namespace vamo::test
