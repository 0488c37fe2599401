/*
 * Exercises the menu text format. splitFields and the number readers take comma fields apart, and
 * MenuDefinition::parse collects [MENUE] entries, [RECHTE] lines and raw [SYMBOLLEISTE] lines.
 * lines() and text() write the model back out, and parsing that output again must give the same
 * lines. The file functions add windows-1252 encoding and CR LF line ends; the shared sample mixes
 * quoted and plain fields, a blank line, a separator and section headers in mixed case.
 */
#include "admin/menu/DefaultMenu.h"
#include "admin/menu/MenuFields.h"
#include "admin/menu/MenuText.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// Entry 2 has a comma inside quotes, entry 3 is a separator with empty fields, and entry 4 doubles
// its quotes and carries a parameter. The TKKostenarten rights line has blanks around it and two
// comma fields.
const QStringList kSample{
    QStringLiteral("[menue]"),
    QStringLiteral("1=0,\"&Stammdaten\",\"||||\",N,0,\"\",-1"),
    QStringLiteral("2=1,\"Kosten, Stellen\",\"TKKostenstellen||||\",J,2,\"Ctrl+K\",5"),
    QStringLiteral(""),
    QStringLiteral("3=1,-,,,,,"),
    QStringLiteral("4=2,\"Drucken \"\"alle\"\"\",\"zqReporter4.dll|%MANDPFAD|||\",N,3,\"\",-1"),
    QStringLiteral("[Rechte]"),
    QStringLiteral("TKKostenstellen=4"),
    QStringLiteral("  TKKostenarten=1,3  "),
    QStringLiteral("[SYMBOLLEISTE]"),
    QStringLiteral("0=x,&Kostenstellen,TKKostenstellen,5"),
    QStringLiteral("1=x,-,,"),
};

} // namespace

TEST(MenuFields, SplitsQuotedAndPlainFields)
{
    struct Case {
        QString text;
        QStringList fields;
    } cases[] = {
        {"a,b,", {"a", "b", ""}},
        {",", {"", ""}},
        {"", {}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"Live Update, x", {"Live Update", " x"}},
        {"\"a\"b,c", {"a", "b", "c"}},
        {"\"open", {"open"}},
    };
    // A trailing comma adds an empty field, while an empty text has none. Text after a closing
    // quote starts its own field, so "a"b,c gives three fields. An unclosed quote runs to the end,
    // and blanks after a comma stay in the field.
    for (const Case& c : cases)
        EXPECT_EQ(splitFields(c.text), c.fields) << c.text.toStdString();
}

TEST(MenuFields, ReadsNumbersTolerantly)
{
    // leadingInt skips leading blanks, reads an optional sign and its digits, and stops at the
    // first other character; with no digits the result is 0, so "-" alone gives 0.
    EXPECT_EQ(leadingInt("12abc"), 12);
    EXPECT_EQ(leadingInt("  7"), 7);
    EXPECT_EQ(leadingInt("-"), 0);
    EXPECT_EQ(leadingInt("-3,x"), -3);
    EXPECT_EQ(leadingInt(""), 0);
    // strictInt accepts only a whole number, blanks around it allowed; anything else, such as "4a"
    // or "", gives the fallback.
    EXPECT_EQ(strictInt(" 4 ", -1), 4);
    EXPECT_EQ(strictInt("4a", -1), -1);
    EXPECT_EQ(strictInt("", -1), -1);
    // levelOfValue reads the last comma field, so "1,3" gives 3 and an empty value gives 0.
    EXPECT_EQ(levelOfValue("1,3"), 3);
    EXPECT_EQ(levelOfValue(" 2 "), 2);
    EXPECT_EQ(levelOfValue(""), 0);
}

TEST(MenuText, ParsesSectionsRegardlessOfCase)
{
    // Section headers match whatever their case, and the blank line inside [menue] is skipped, so
    // four entries are read.
    const MenuDefinition def = MenuDefinition::parse(kSample);
    ASSERT_EQ(def.entries.size(), 4);
    const MenuEntry& e = def.entries[1];
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.caption, "Kosten, Stellen");
    // commandWord is the command text before the first |; param(1) is the part after it.
    EXPECT_EQ(e.commandWord(), "TKKostenstellen");
    EXPECT_EQ(e.modal, "J");
    EXPECT_EQ(e.recht, 2);
    EXPECT_EQ(e.shortcut, "Ctrl+K");
    EXPECT_EQ(e.symbol, 5);
    // The separator line leaves its symbol field empty, which reads as -1.
    EXPECT_TRUE(def.entries[2].isSeparator());
    EXPECT_EQ(def.entries[2].symbol, -1);
    EXPECT_EQ(def.entries[3].caption, "Drucken \"alle\"");
    EXPECT_EQ(def.entries[3].param(1), "%MANDPFAD");
    ASSERT_EQ(def.rights.size(), 2);
    EXPECT_EQ(def.rights[1].name(), "TKKostenarten");
    EXPECT_EQ(def.rights[1].level(), 3); // the last comma field counts
    // The lookup ignores case; a name that [RECHTE] does not hold gives an empty optional.
    EXPECT_EQ(def.configuredLevel("tkkostenstellen"), 4);
    EXPECT_FALSE(def.configuredLevel("TRechte"));
    // Toolbar lines are kept as raw text and are not parsed.
    EXPECT_EQ(def.toolbarLines, (QStringList{kSample[10], kSample[11]}));
}

TEST(MenuText, IgnoresLevelsOutsideZeroToEight)
{
    // Only three of the seven lines become entries: levels 9 and -1 are out of range, and the
    // empty level of "4=,Leer,X" counts as 0.
    const MenuDefinition def = MenuDefinition::parse(
        {"[MENUE]", "1=9,Neun,X", "2=-1,Minus,X", "3=8,Acht,X", "4=,Leer,X", "5=abc", "6", "7=   "});
    ASSERT_EQ(def.entries.size(), 3);
    EXPECT_EQ(def.entries[0].caption, "Acht");
    EXPECT_EQ(def.entries[1].level, 0); // an empty level reads as 0
    EXPECT_EQ(def.entries[2].level, 0);
}

TEST(MenuText, UnquotedNumbersReadLikeQuotedOnes)
{
    // Quotes around numeric fields make no difference; both forms parse to equal entries.
    const auto a = MenuEntry::parse("1,Text,TBediener,N,3,,7");
    const auto b = MenuEntry::parse("\"1\",\"Text\",\"TBediener\",\"N\",\"3\",\"\",\"7\"");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->level, 1);
    EXPECT_EQ(a->recht, 3);
    EXPECT_EQ(a->symbol, 7);
}

TEST(MenuText, WritesTheSectionsInTheirOrder)
{
    const MenuDefinition def = MenuDefinition::parse(kSample);
    // On writing, the section headers are upper-cased, and captions, commands and shortcuts are
    // quoted. The separator gets default fields, rights lines lose their blanks, and a blank line
    // closes [MENUE].
    const QStringList expected{
        "[MENUE]",
        "1=0,\"&Stammdaten\",\"||||\",N,0,\"\",-1",
        "2=1,\"Kosten, Stellen\",\"TKKostenstellen||||\",J,2,\"Ctrl+K\",5",
        "3=1,\"-\",\"||||\",,0,\"\",-1",
        "4=2,\"Drucken \"\"alle\"\"\",\"zqReporter4.dll|%MANDPFAD|||\",N,3,\"\",-1",
        "",
        "[RECHTE]",
        "TKKostenstellen=4",
        "TKKostenarten=1,3",
        "[SYMBOLLEISTE]",
        "0=x,&Kostenstellen,TKKostenstellen,5",
        "1=x,-,,",
    };
    EXPECT_EQ(def.lines(), expected);
    // text() puts CR LF after every line, the last one included, so the number of CR LF pairs
    // equals the number of lines.
    EXPECT_TRUE(def.text().endsWith("1=x,-,,\r\n"));
    EXPECT_EQ(def.text().count("\r\n"), expected.size());
}

TEST(MenuText, ParseWriteParseRoundTrip)
{
    const MenuDefinition first = MenuDefinition::parse(kSample);
    // parseText splits the written text back into lines before parsing.
    const MenuDefinition second = MenuDefinition::parseText(first.text());
    EXPECT_EQ(second.lines(), first.lines());
    // After one write the model itself is stable.
    EXPECT_EQ(MenuDefinition::parseText(second.text()), second);

    // The built-in menu holds 30 entries, and after a write and re-read each keeps its caption,
    // command word and second parameter.
    const MenuDefinition builtIn = MenuDefinition::parse(defaultMenuLines());
    EXPECT_EQ(builtIn.entries.size(), 30);
    const MenuDefinition again = MenuDefinition::parseText(builtIn.text());
    EXPECT_EQ(again.lines(), builtIn.lines());
    for (int i = 0; i < builtIn.entries.size(); ++i) {
        EXPECT_EQ(again.entries[i].caption, builtIn.entries[i].caption);
        EXPECT_EQ(again.entries[i].commandWord(), builtIn.entries[i].commandWord());
        EXPECT_EQ(again.entries[i].param(2), builtIn.entries[i].param(2));
    }
}

TEST(MenuText, CommandKeepsParametersBeyondTheFourth)
{
    // The command has six |-parts and param(4) keeps the rest, "d|e", so nothing past the fourth
    // parameter is lost; format fills modal, recht, shortcut and symbol with defaults.
    auto e = MenuEntry::parse("1,X,\"cmd|a|b|c|d|e\"");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->param(3), "c");
    EXPECT_EQ(e->param(4), "d|e");
    EXPECT_EQ(e->format(), "1,\"X\",\"cmd|a|b|c|d|e\",,0,\"\",-1");
    // setCommand pads the parameters to four, so one given parameter still yields four |
    // separators.
    e->setCommand("TKJobverwaltung", {"1"});
    EXPECT_EQ(e->command, "TKJobverwaltung|1|||");
}

TEST(MenuText, RightsLevelTexts)
{
    // Level numbers outside the named ones give empty texts; rechtPickText puts the number in
    // front, as in "4 - Keine Rechte".
    EXPECT_EQ(rechtText(AlleRechte), "Alle Rechte");
    EXPECT_EQ(rechtText(EinfuegenAendern), QString::fromUtf8("Einfügen/Ändern"));
    EXPECT_EQ(rechtPickText(KeineRechte), "4 - Keine Rechte");
    EXPECT_EQ(rechtText(5), "");
    EXPECT_EQ(rechtPickText(-1), "");
}

TEST(MenuText, SectionLinesStopAtTheNextBracketAndSkipBlanks)
{
    // The header may carry blanks and any case. The section ends at the next bracket line and
    // skips blank lines. Only the first matching header is read, so D=4 under the later [rechte]
    // is left out.
    const QStringList lines{"x=1", " [RECHTE] ", "A=1", "   ", "B=2", "[Other]", "C=3", "[rechte]", "D=4"};
    EXPECT_EQ(sectionLines(lines, "Rechte"), (QStringList{"A=1", "B=2"}));
    // A section that does not appear gives an empty list.
    EXPECT_TRUE(sectionLines(lines, "MENUE").isEmpty());
}

TEST(MenuText, FilesAreWindows1252WithCrLf)
{
    vamo::test::TempDir dir;
    // A minimal definition: one entry whose caption has a non-ASCII letter, and one rights line.
    MenuDefinition def;
    MenuEntry e;
    e.caption = QString::fromUtf8("Datenrücksicherung");
    e.setCommand("Restore", {});
    def.entries << e;
    def.rights << RightsLine::make("Restore", 3);
    const QString path = dir.file("VAMO_Menue.txt");
    writeMenuFile(path, def);
    const QByteArray bytes = vamo::test::readAll(path);
    // The ü is stored as a single byte, not as UTF-8.
    EXPECT_TRUE(bytes.contains("Datenr\xfc" "cksicherung"));
    EXPECT_TRUE(bytes.startsWith("[MENUE]\r\n1=0,"));
    // The [SYMBOLLEISTE] header is written last even when there are no toolbar lines.
    EXPECT_TRUE(bytes.endsWith("[RECHTE]\r\nRestore=3\r\n[SYMBOLLEISTE]\r\n"));
    EXPECT_EQ(readMenuFile(path), def);
    // A missing file throws EFileError instead of returning an empty definition.
    EXPECT_THROW(readMenuFile(dir.file("missing.txt")), EFileError);
}

TEST(MenuText, SplitLinesAcceptsEveryLineEnd)
{
    // CR LF, LF and a lone CR each end a line. A final line end adds no empty line, but two in a
    // row keep the empty line between them.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n"), (QStringList{"a"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
}
