// The names the rights administration proposes and derives, and the shortcut pick list.
#include "admin/rights/RightsNaming.h"
#include "admin/rights/ShortcutTexts.h"

#include <QKeySequence>
#include <gtest/gtest.h>

using namespace vamo::rights;

TEST(RechteNaming, NewGroupIsProposedAfterTheLastGroup)
{
    const struct {
        const char* last;
        const char* proposed;
    } cases[] = {{"", "GRUPPE1"},        {"ADMIN", "GRUPPE1"},  {"admin", "GRUPPE1"}, {"GRUPPE1", "GRUPPE2"},
                 {"GRUPPE9", "GRUPPF0"}, {"chef", "CHEG"},      {"Z9", "AA0"}};
    for (const auto& c : cases)
        EXPECT_EQ(proposedGroupName(QString::fromUtf8(c.last)), QString::fromUtf8(c.proposed)) << c.last;
}

TEST(RechteNaming, OperatorNumberIsTheFirstFiveCharactersWithoutFileNameCharacters)
{
    const struct {
        const char* answer;
        const char* number;
    } cases[] = {{"Abteilung Nord", "ABTEI"}, {"a/b:c", "ABC"}, {"mai", "MAI"},
                 {"x\"<>|y", "X"},           {"*?\\", ""},     {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(operatorNumberFromAnswer(QString::fromUtf8(c.answer)), QString::fromUtf8(c.number)) << c.answer;
}

TEST(RechteNaming, ShortcutListHoldsTheEightyThreeTextsTheMainWindowReads)
{
    const QStringList& texts = shortcutTexts();
    ASSERT_EQ(texts.size(), 83);
    EXPECT_EQ(texts[0], QString());
    EXPECT_EQ(texts[1], QStringLiteral("Ctrl+A"));
    EXPECT_EQ(texts[26], QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(texts[27], QStringLiteral("F1"));
    EXPECT_EQ(texts[39], QStringLiteral("Ctrl+F1"));
    EXPECT_EQ(texts[51], QStringLiteral("Shift+F1"));
    EXPECT_EQ(texts[75], QStringLiteral("Ins"));
    EXPECT_EQ(texts[80], QStringLiteral("Ctrl+Del"));
    EXPECT_EQ(texts.mid(1).removeDuplicates(), 0);
    for (const QString& t : texts.mid(1)) {
        // The main window turns each text back into the same key.
        const QKeySequence key = QKeySequence::fromString(t, QKeySequence::PortableText);
        EXPECT_EQ(key.toString(QKeySequence::PortableText), t);
        EXPECT_EQ(key.count(), 1) << t.toStdString();
    }
}
