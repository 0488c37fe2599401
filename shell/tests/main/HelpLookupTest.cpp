#include "shell/main/HelpLookup.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// Books: the program's in German (with the topic "kosten") and without language, a form's book with the
// topic "form" only in German, and a shipped book that the data root does not override.
struct HelpLookupTest : ::testing::Test {
    vamo::test::TempDir root;
    vamo::test::TempDir shipped;
    QStringList roots;

    void SetUp() override
    {
        root.write(QStringLiteral("Hilfe/VAMO_DEU/index.html"), "<html/>");
        root.write(QStringLiteral("Hilfe/VAMO_DEU/Kosten.htm"), "<html/>");
        root.write(QStringLiteral("Hilfe/vamo/index.htm"), "<html/>");
        root.write(QStringLiteral("Hilfe/Buchen_DEU/form.html"), "<html/>");
        root.write(QStringLiteral("Hilfe/Buchen_DEU/index.html"), "<html/>");
        shipped.write(QStringLiteral("Hilfe/Liste_ENG/index.html"), "<html/>");
        roots = {root.path() + u'/', shipped.path() + u'/'};
    }
    QString target(const char* child, const char* form, const char* sprache, const char* topic)
    {
        const auto page = helpTarget({QString::fromUtf8(child), QString::fromUtf8(form), QStringLiteral("VAMO.chm"),
                                      QString::fromUtf8(sprache), QString::fromUtf8(topic)},
                                     roots);
        if (!page)
            return QStringLiteral("-");
        QString relative = *page;
        for (const QString& r : roots)
            if (relative.startsWith(r))
                relative = relative.mid(r.size());
        return relative;
    }
};

TEST_F(HelpLookupTest, PageChosenByBookLanguageAndTopic)
{
    struct {
        const char *child, *form, *sprache, *topic, *expected;
    } cases[] = {
        {"", "", "DEU", "", "Hilfe/VAMO_DEU/index.html"},
        {"", "", "DEU", "kosten", "Hilfe/VAMO_DEU/Kosten.htm"},      // pages without regard to case
        {"", "", "DEU", "fehlt", "-"},                               // a topic the book lacks shows nothing
        {"", "", "ENG", "", "Hilfe/vamo/index.htm"},                 // no book of the language: without suffix
        {"Buchen.chm", "", "DEU", "form", "Hilfe/Buchen_DEU/form.html"}, // the child's own book holds the topic
        {"Buchen.chm", "", "DEU", "kosten", "Hilfe/VAMO_DEU/Kosten.htm"}, // else the program's
        {"", "Buchen", "DEU", "form", "Hilfe/Buchen_DEU/form.html"}, // the active window's book
        // Without a topic the program's book of the language wins over the form's.
        {"Buchen.chm", "", "DEU", "", "Hilfe/VAMO_DEU/index.html"},
        {"Liste", "", "ENG", "", "Hilfe/Liste_ENG/index.html"}, // a shipped book
        {"", "", "DEU", "../VAMO_DEU/Kosten", "-"},                  // a topic is a plain name
        {"../Hilfe/Buchen", "", "DEU", "form", "Hilfe/Buchen_DEU/form.html"}, // a stored folder is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(target(c.child, c.form, c.sprache, c.topic), QString::fromUtf8(c.expected))
            << c.child << " " << c.form << " " << c.sprache << " " << c.topic;
}

TEST_F(HelpLookupTest, ShippedBookWhenTheDataRootHasNone)
{
    const auto book = helpBook(QStringLiteral("Liste.chm"), QStringLiteral("_ENG"), roots);
    ASSERT_TRUE(book.has_value());
    EXPECT_EQ(helpPage(*book, {}), shipped.path() + QStringLiteral("/Hilfe/Liste_ENG/index.html"));
    EXPECT_FALSE(helpBook(QString(), QStringLiteral("_DEU"), roots).has_value());
}

TEST_F(HelpLookupTest, NothingWithoutAnyBook)
{
    vamo::test::TempDir empty;
    EXPECT_FALSE(helpTarget({{}, {}, QStringLiteral("VAMO.chm"), QStringLiteral("DEU"), {}}, {empty.path() + u'/'}));
}

} // namespace
