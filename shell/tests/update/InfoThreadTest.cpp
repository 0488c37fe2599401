/*
 * Tests the online update check. TInfoThread fetches a URL on a thread of its own and ends with a
 * result text and a success flag. UpdateCheck starts such a thread, stores the answer in a version
 * file under the data folder and shows the answer's link and short text in two labels. A local
 * TestHttpServer answers on the check path. The fixture records message keys instead of showing
 * messages, and gives UpdateCheck a fixed clock and a URL opener that only records.
 */
#include "shell/update/TInfoThread.h"
#include "shell/update/UpdateCheck.h"

#include "TestHttpServer.h"
#include "admin/logon/NameValueFile.h"
#include "framework/core/MessageDialog.h"
#include "tests/TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace vamo::update;
using vamo::test::HttpAnswer;
using vamo::test::TestHttpServer;
using vamo::test::waitUntil;
using vamo::test::zipArchive;

namespace {

const QString checkPath = QStringLiteral("/brq/zqLiveUpdate.dll");

// Settings that point at the local server, with a fixed product, code and program number that
// appear in the request's query.
UpdateSettings settingsFor(const TestHttpServer& server, const QString& scheme = QStringLiteral("http"))
{
    UpdateSettings s;
    s.host = server.host();
    s.scheme = scheme;
    s.produkt = QStringLiteral("VA");
    s.code = QStringLiteral("XYK1");
    s.progNr = QStringLiteral("7");
    return s;
}

// Runs one check thread to its end.
struct CheckRun {
    QString text;
    bool success = false;
};

// waitUntil polls until the thread has ended, and only then are its result text and success flag
// read.
CheckRun runCheck(const QUrl& url, const QString& caFile = {})
{
    TInfoThread thread(url, {}, caFile);
    thread.start();
    EXPECT_TRUE(waitUntil([&] { return thread.isFinished(); }));
    return {thread.ResultText, thread.Success};
}

class InfoThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each message shown during a test is recorded by its key and answered with OK, so no
        // dialog waits for input.
        setMessageSeam([this](const MessageRequest& r) {
            keys.append(r.key);
            return int(mrOk);
        });
    }
    void TearDown() override { setMessageSeam({}); }

    UpdateCheck& check(const UpdateSettings& settings)
    {
        UpdateCheckSetup setup;
        setup.dataRoot = dataRoot.path();
        setup.progName = QStringLiteral("VAMO");
        setup.settings = settings;
        setup.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        // A fixed clock makes the LiveDatum line of the version file predictable.
        setup.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5)); };
        // Each call replaces the previous UpdateCheck, so one test can build checks with different
        // settings.
        check_ = std::make_unique<UpdateCheck>(std::move(setup), &link, &text);
        return *check_;
    }
    QString versionFile() const { return dataRoot.file(QStringLiteral("Design/VAMO_Version.txt")); }

    vamo::test::TempDir dataRoot;
    QLabel link;
    QLabel text;
    QList<QUrl> opened;
    QStringList keys;
    std::unique_ptr<UpdateCheck> check_;
};

TEST_F(InfoThread, NewerVersionGoesToTheVersionFileAndTheDesktop)
{
    TestHttpServer server;
    const QByteArray answer = "PROGVERSION=3.2.0.0\r\nLink=Neu: www.example.org/neu\r\nKurzText=Version 3.2 ist da\r\n"
                              "[VersionInfo.html]\r\n<html><body>Neu</body></html>\r\n";
    // The answer is a zip holding the brq entry and one other entry, and only brq's content
    // becomes the version text.
    server.route(checkPath, {200, zipArchive({{QStringLiteral("brq"), answer}, {QStringLiteral("other"), "x"}})});
    UpdateCheck& c = check(settingsFor(server));

    // True means a check was started, and running() is null again once its thread has ended.
    ASSERT_TRUE(c.LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("3.1.0.5")));
    ASSERT_TRUE(waitUntil([&] { return !c.running(); }));
    ASSERT_EQ(server.requests().size(), 1);
    // The query carries the product, code, program number and current version, in that order.
    EXPECT_EQ(server.requests()[0], checkPath + QStringLiteral("?produkt=VA&code=XYK1&prognr=7&version=3.1.0.5"));
    const QStringList lines = vamo::logon::ReadLinesFile(versionFile()).value_or(QStringList());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("LiveDatum=10.03.2026 14:30:05"));
    // The version file is the fetched text, line by line, with one LiveDatum line put in front.
    EXPECT_EQ(lines.mid(1).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), QString::fromLatin1(answer));
    // The Link and KurzText values of the answer fill the link label and the text label.
    EXPECT_EQ(link.text(), QStringLiteral("Neu: www.example.org/neu"));
    EXPECT_EQ(text.text(), QStringLiteral("Version 3.2 ist da"));

    // Checked today: no further check within the days; the program at that version shows nothing.
    EXPECT_FALSE(c.LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("3.1.0.5")));
    c.AnzeigeLiveText(QStringLiteral("3.2"));
    EXPECT_TRUE(link.text().isEmpty());
    EXPECT_TRUE(text.text().isEmpty());

    // The left button opens the stored page, the right one the link itself.
    link.setText(QStringLiteral("Neu: www.example.org/neu"));
    c.LA_LinkMouseDown(Qt::LeftButton);
    c.LA_LinkMouseDown(Qt::RightButton);
    ASSERT_EQ(opened.size(), 2);
    // The HTML after the [VersionInfo.html] line was written to its own file next to the version
    // file, and it is opened as a local file.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dataRoot.file(QStringLiteral("Design/VAMO_Version.html"))));
    EXPECT_EQ(vamo::test::readAll(opened[0].toLocalFile()), QByteArray("<html><body>Neu</body></html>\r\n"));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("http://www.example.org/neu")));
    // A link that is no web address never opens.
    link.setText(QStringLiteral("file:///etc/passwd"));
    c.LA_LinkMouseDown(Qt::RightButton);
    EXPECT_EQ(opened.size(), 2);
    // The refused link shows one message, the only message of the whole test.
    EXPECT_EQ(keys, QStringList{QStringLiteral("HAUPT_1372")});
}

TEST_F(InfoThread, NoCheckWithoutTheOperatorsWishOrAHost)
{
    TestHttpServer server;
    // No check starts when the first argument is 0 or the settings have no host, and no request
    // reaches the server.
    EXPECT_FALSE(check(settingsFor(server)).LeseLiveUpdate(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")));
    EXPECT_FALSE(check(UpdateSettings{}).LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(InfoThread, AFailedCheckShowsItsTextAndKeepsTheDate)
{
    TestHttpServer server;
    server.route(checkPath, {200, "kein Archiv"});
    UpdateCheck& c = check(settingsFor(server));
    ASSERT_TRUE(c.LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("3.1")));
    ASSERT_TRUE(waitUntil([&] { return !c.running(); }));
    // A body that is not a zip leaves an error text in the label and writes no version file, so no
    // date of a check is stored.
    EXPECT_FALSE(text.text().isEmpty());
    EXPECT_FALSE(QFile::exists(versionFile()));
    // The next first logon checks again.
    EXPECT_TRUE(c.LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("3.1")));
    ASSERT_TRUE(waitUntil([&] { return !c.running(); }));
}

struct FailureCase {
    const char* name;
    HttpAnswer answer;
    const char* textPart; // nullptr: an empty result text
};

TEST_F(InfoThread, AnswersThatAreNoVersionTextFail)
{
    // One byte over MaxAnswerSize is refused whether the length is announced, left unannounced or
    // packed inside the zip entry.
    const QByteArray big(MaxAnswerSize + 1, 'x');
    // A 404 and a blank body fail with an empty result text, and every other case must name its
    // cause in the text.
    const FailureCase cases[] = {
        {"NotAZip", {200, "PROGVERSION=9"}, "Zip"},
        {"NotFound", {404, zipArchive({{QStringLiteral("brq"), "PROGVERSION=9"}})}, nullptr},
        {"BlankBody", {200, " \r\n"}, nullptr},
        {"OversizeAnnounced", {200, big}, "größer"},
        {"OversizeUnannounced", {200, big, false}, "größer"},
        {"OversizeEntry", {200, zipArchive({{QStringLiteral("brq"), big}})}, "größer"},
        {"NoEntry", {200, zipArchive({{QStringLiteral("andere"), "x"}})}, "No such file"},
    };
    for (const auto& c : cases) {
        TestHttpServer server;
        server.route(checkPath, c.answer);
        // Each case gets a fresh server and runs the thread directly on checkUrl, without
        // UpdateCheck.
        const CheckRun run = runCheck(checkUrl(settingsFor(server), QStringLiteral("1")));
        EXPECT_FALSE(run.success) << c.name;
        if (c.textPart)
            EXPECT_TRUE(run.text.contains(QString::fromUtf8(c.textPart), Qt::CaseInsensitive))
                << c.name << ": " << run.text.toStdString();
        else
            EXPECT_TRUE(run.text.isEmpty()) << c.name << ": " << run.text.toStdString();
    }
}

TEST_F(InfoThread, HttpsTrustsOnlyTheConfiguredCertificates)
{
    // The server uses TLS, and the file of the CA that signed its certificate is passed to the
    // thread.
    TestHttpServer server(true);
    server.route(checkPath, {200, zipArchive({{QStringLiteral("brq"), "PROGVERSION=3"}})});
    const QUrl url = checkUrl(settingsFor(server, QStringLiteral("https")), QStringLiteral("1"));
    const CheckRun trusted = runCheck(url, server.caFile());
    EXPECT_TRUE(trusted.success) << trusted.text.toStdString();
    // On success the result text is the content of the brq entry.
    EXPECT_EQ(trusted.text, QStringLiteral("PROGVERSION=3"));
    // Without the CA setting the certificate is unknown: the request fails, its error is not ignored.
    const CheckRun untrusted = runCheck(url);
    EXPECT_FALSE(untrusted.success);
    EXPECT_FALSE(untrusted.text.isEmpty());
}

TEST_F(InfoThread, ClosingAbortsARunningCheckWithinASecond)
{
    TestHttpServer server;
    // This answer keeps the check running, so stop has to end it.
    server.route(checkPath, {200, {}, true, true});
    UpdateCheck& c = check(settingsFor(server));
    ASSERT_TRUE(c.LeseLiveUpdate(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); }));
    QElapsedTimer timer;
    timer.start();
    // stop with a limit of 1000 ms returns true once the thread has ended, and running() is null
    // afterwards.
    EXPECT_TRUE(c.stop(1000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(c.running(), nullptr);
}

} // namespace
