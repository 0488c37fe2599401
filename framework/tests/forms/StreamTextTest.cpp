/*
 * Tests the form-text reader and writer against the shared sample form and small inline texts. The
 * cases cover reading each value kind, read-write-read round trips, the exact layout the writer
 * emits, the Windows-1252 byte encoding, error lines for malformed texts, and the reader's limits
 * on nesting and size. Trees are compared with StreamObject equality. Two local helpers find a
 * named descendant object and fetch a property value, and missing properties become test failures
 * instead of crashes.
 */
#include "framework/core/Codec.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/tests/forms/FormTexts.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vamo::forms;

namespace {

// Searches depth first and checks each child before descending into it, so the first match in
// document order wins. Returns a pointer into o, or nullptr when no descendant has that name.
const StreamObject* child(const StreamObject& o, const QString& name)
{
    for (const StreamObject& c : o.children) {
        if (c.name == name)
            return &c;
        if (const StreamObject* deeper = child(c, name))
            return deeper;
    }
    return nullptr;
}

// A missing property records a non-fatal failure naming it and yields a default StreamValue, so
// the remaining checks in the test still run.
StreamValue prop(const StreamObject& o, const char* name)
{
    const StreamProperty* p = o.find(QLatin1String(name));
    EXPECT_NE(p, nullptr) << name;
    return p ? p->value : StreamValue();
}

} // namespace

TEST(StreamText, ReadsEveryValueKind)
{
    const StreamObject root = readStreamText(QString::fromUtf8(test::kKostenstellenForm));
    EXPECT_EQ(root.name, "FKostenstellen");
    EXPECT_EQ(root.className, "TFKostenstellen");
    EXPECT_EQ(prop(root, "Caption").toString(), QString::fromUtf8("Kostenstellen ändern"));
    // Dotted names such as Font.Height are stored and looked up as one property name, not as
    // nested objects.
    EXPECT_EQ(prop(root, "Font.Height").toInt(), -11);
    EXPECT_EQ(prop(root, "Color").identName(), "clBtnFace");
    EXPECT_TRUE(prop(root, "Font.Style").setElements().isEmpty());

    const StreamObject* edit = child(root, "ED_KtNr");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(prop(*edit, "Text").toString(), "K'100");
    EXPECT_EQ(prop(*edit, "Hint").toString(),
              QString::fromUtf8("Die Nummer der Kostenstelle, unter der alle Buchungen dieser Stelle geführt werden "
                                "(#39 und 'Anführungszeichen')"));
    EXPECT_EQ(prop(*edit, "Anchors").setElements(), QStringList({"akLeft", "akTop", "akRight"}));
    EXPECT_EQ(prop(*edit, "OnChange").identName(), "ED_KtNrChange");

    const StreamObject* grid = child(root, "GR_Liste");
    ASSERT_NE(grid, nullptr);
    const StreamValue columnsValue = prop(*grid, "Columns");
    const StreamCollection& columns = columnsValue.collection();
    // Collection items keep the property order of the text, so properties[1] of the second column
    // is its second written property.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].properties[1].name, "FieldName");
    EXPECT_EQ(columns[1].properties[1].value.toString(), "BEZEICHNUNG");

    const StreamObject* memo = child(root, "ME_Notiz");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(prop(*memo, "Lines.Strings").toStringList(),
              QStringList({"Erste Zeile", "", QString::fromUtf8("Dritte Zeile mit Ärger")}));

    const StreamObject* image = child(root, "IM_Logo");
    ASSERT_NE(image, nullptr);
    const QByteArray data = prop(*image, "Picture.Data").bytes();
    // The hex digits between braces are decoded to 68 raw bytes; bytes 1 to 7 hold the class name
    // TBitmap.
    EXPECT_EQ(data.size(), 68);
    EXPECT_EQ(data.mid(1, 7), "TBitmap");

    const StreamObject* menu = child(root, "MI_Mehr");
    ASSERT_NE(menu, nullptr);
    // The menu item nested in MI_Mehr is a child object of that item, not of the form.
    ASSERT_EQ(menu->children.size(), 1u);
    EXPECT_EQ(menu->children[0].name, "MI_Drucken");
}

TEST(StreamText, NumbersAndSpecialForms)
{
    // The text has one property per syntax: a negative integer, $FF hex (255), a float with and
    // without a suffix, an exponent, char codes mixed with a quoted part (#$41 hex and #66 give
    // "AB", then 'C'), a numeric set, an empty list, collection and binary, + concatenation, a
    // dotted identifier, the smallest qint64, an inherited header with order [2], and a nameless
    // child object.
    const StreamObject o = readStreamText(QStringLiteral(
        "inherited F: TF [2]\n A = -12\n B = $FF\n C = 1.500000000000000000\n D = 2.5s\n E = 1.5E-20\n"
        " F = #$41#66'C'\n G = [0, 3]\n H = ()\n I = <>\n J = {}\n K = 'x' + 'y'\n L = DM_Vamo.DS_Konten\n"
        " M = -9223372036854775808\n object : TLabel\n end\nend"));
    // -9223372036854775808 reads as the minimum qint64, although 9223372036854775808 on its own
    // overflows (see the malformed cases).
    EXPECT_EQ(prop(o, "M").toInt(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(o.kind, StreamObject::Inherited);
    EXPECT_EQ(o.order, 2);
    EXPECT_EQ(prop(o, "A").toInt(), -12);
    EXPECT_EQ(prop(o, "B").toInt(), 255);
    EXPECT_DOUBLE_EQ(prop(o, "C").toFloat(), 1.5);
    // The float suffix is kept in StreamFloat next to the value.
    EXPECT_EQ(std::get<StreamFloat>(prop(o, "D").data).suffix, 's');
    EXPECT_DOUBLE_EQ(prop(o, "E").toFloat(), 1.5e-20);
    EXPECT_EQ(prop(o, "F").toString(), "ABC");
    EXPECT_EQ(prop(o, "G").setElements(), QStringList({"0", "3"}));
    EXPECT_TRUE(prop(o, "H").list().empty());
    EXPECT_TRUE(prop(o, "I").collection().empty());
    EXPECT_TRUE(prop(o, "J").bytes().isEmpty());
    EXPECT_EQ(prop(o, "K").toString(), "xy");
    EXPECT_EQ(prop(o, "L").identName(), "DM_Vamo.DS_Konten");
    ASSERT_EQ(o.children.size(), 1u);
    EXPECT_TRUE(o.children[0].name.isEmpty());
    EXPECT_EQ(o.children[0].className, "TLabel");
}

TEST(StreamText, ReadWriteReadGivesTheSameTree)
{
    // The second text covers an empty string, a lone #0, CR/LF char codes between quoted parts, a
    // huge exponent, a suffixed float, a nested empty list, and a collection item with an order
    // and an empty collection. The third text uses a 300-character string, which must read back as
    // one value whatever pieces the writer emits.
    const QString texts[] = {
        QString::fromUtf8(test::kKostenstellenForm),
        QStringLiteral("object F: TForm\n  S = ''\n  T = #0\n  U = 'a'#13#10'b'\n  V = 1.1E300\n  W = -0.000001d\n"
                       "  X = (\n    1\n    'x'\n    Ident\n    ())\n  Y = <\n    item [3]\n      Z = <>\n    end>\nend\n"),
        QStringLiteral("object F: TForm\n  L = '") + QString(300, QLatin1Char('x')) + QStringLiteral("'\nend"),
    };
    for (const QString& text : texts) {
        const StreamObject first = readStreamText(text);
        const QString written = writeStreamText(first);
        const StreamObject second = readStreamText(written);
        EXPECT_EQ(first, second) << written.toStdString();
        // Writing the reread tree gives the same text again, so equal trees always produce
        // identical output.
        EXPECT_EQ(writeStreamText(second), written);
    }
}

TEST(StreamText, WriterLayoutAsTheVclWritesIt)
{
    StreamObject root;
    root.name = "F";
    root.className = "TForm";
    // 60 'a's plus "äöü'bcdefg" makes 70 characters. The expected output keeps the 'a's quoted,
    // writes ä, ö, ü and the quote as #228#246#252#39, and continues 'bcdefg' on a new line after
    // +.
    const QString long70 = QString(60, QLatin1Char('a')) + QString::fromUtf8("äöü'bcdefg");
    root.properties = {
        {"Caption", StreamValue(QString::fromUtf8("Grüße 'x'")), 0},
        {"Hint", StreamValue(long70), 0},
        {"Anchors", StreamValue::set({"akLeft", "akTop"}), 0},
        {"Items.Strings", StreamValue::stringList({"a", "b"}), 0},
        {"Data", StreamValue(StreamBinary{QByteArray(33, '\x01')}), 0},
        {"Zoom", StreamValue(StreamFloat{1.25, 0}), 0},
    };
    StreamItem item;
    item.properties = {{"Width", StreamValue(64), 0}};
    root.properties.push_back({"Columns", StreamValue(StreamCollection{item, item}), 0});
    StreamObject label;
    label.name = "LA";
    label.className = "TLabel";
    label.properties = {{"Left", StreamValue(8), 0}};
    root.children.push_back(label);

    // Each line ends in CRLF and each nesting level is indented by two spaces. A value that wraps
    // puts nothing after "=" and starts on the next, deeper line.
    const QString expected = QStringLiteral(
        "object F: TForm\r\n"
        "  Caption = 'Gr'#252#223'e '#39'x'#39\r\n"
        "  Hint = \r\n"
        "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'#228#246#252#39 +\r\n"
        "    'bcdefg'\r\n"
        "  Anchors = [akLeft, akTop]\r\n"
        "  Items.Strings = (\r\n"
        "    'a'\r\n"
        "    'b')\r\n"
        "  Data = {\r\n"
        "    0101010101010101010101010101010101010101010101010101010101010101\r\n"
        "    01}\r\n"
        "  Zoom = 1.250000000000000000\r\n"
        "  Columns = <\r\n"
        "    item\r\n"
        "      Width = 64\r\n"
        "    end\r\n"
        "    item\r\n"
        "      Width = 64\r\n"
        "    end>\r\n"
        "  object LA: TLabel\r\n"
        "    Left = 8\r\n"
        "  end\r\n"
        "end\r\n");
    EXPECT_EQ(writeStreamText(root), expected);
}

TEST(StreamText, FileBytesAreWindows1252)
{
    // 0xDF and 0x80 are the Windows-1252 bytes for ß and €. Both are decoded to Unicode on read.
    QByteArray bytes = "object F: TForm\r\n  Caption = 'Ma\xdf \x80'\r\nend\r\n";
    const StreamObject o = readStreamBytes(bytes);
    EXPECT_EQ(prop(o, "Caption").toString(), QString::fromUtf8("Maß €"));
    const QByteArray written = writeStreamBytes(o);
    // Characters outside ASCII are written as Unicode char codes: € becomes #8364, not its byte
    // 0x80.
    EXPECT_TRUE(written.contains("'Ma'#223' '#8364")) << written.constData();
    EXPECT_EQ(readStreamBytes(written), o);
}

TEST(StreamText, MalformedTextsGiveErrorsWithLines)
{
    struct Case {
        const char* text;
        int line;
    };
    // Each case gives the line the error must name. End of text counts as the line after the last
    // newline: a missing end is reported at 3 and a missing value at the next line. Other cases
    // cover a bad hex digit, an odd count of hex digits, an out-of-range char code, a dangling +,
    // integer overflow, a misspelt item, a property after a child object, a second root object,
    // trailing letters after a number, and one above the qint64 maximum.
    const Case cases[] = {
        {"", 1},
        {"objekt F: TForm\nend", 1},
        {"object F: TForm\n  A = 1\n", 3},
        {"object F: TForm\n  A = 'offen\nend", 2},
        {"object F: TForm\n  A = \nend", 3},
        {"object F: TForm\n  A = [a, \nend", 3},
        {"object F: TForm\n  A = {0G}\nend", 2},
        {"object F: TForm\n  A = {012}\nend", 2},
        {"object F: TForm\n  A = #99999999\nend", 2},
        {"object F: TForm\n  A = 'x' +\nend", 2},
        {"object F: TForm\n  A = 99999999999999999999\nend", 2},
        {"object F: TForm\n  A = <\n    iitem\n    end>\nend", 3},
        {"object F: TForm\n  object B: TLabel\n  end\n  A = 1\nend", 4},
        {"object F: TForm\nend\nobject G: TForm\nend", 3},
        {"object F: TForm\n  A = 12abc\nend", 2},
        {"object F: TForm\n  A = 9223372036854775808\nend", 2},
    };
    for (const Case& c : cases) {
        try {
            readStreamText(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text << " -> " << e.text().toStdString();
            // The message text must also carry "Zeile N" with the same number that line() returns.
            EXPECT_TRUE(e.text().contains(QStringLiteral("Zeile %1").arg(c.line)));
        }
    }
}

TEST(StreamText, NestingAndSizeAreBounded)
{
    // 100000 opening parentheses, each a nested list, must end in EStreamError.
    QString deep = QStringLiteral("object F: TForm\n  A = ");
    for (int i = 0; i < 100000; ++i)
        deep += QLatin1Char('(');
    EXPECT_THROW(readStreamText(deep), EStreamError);

    QString objects;
    // 5000 nested objects without any end must also end in EStreamError.
    for (int i = 0; i < 5000; ++i)
        objects += QStringLiteral("object O%1: TPanel\n").arg(i);
    EXPECT_THROW(readStreamText(objects), EStreamError);

    StreamReaderLimits small;
    // The 19-character text exceeds maxTextSize = 10, so it is refused even though it is well
    // formed.
    small.maxTextSize = 10;
    EXPECT_THROW(readStreamText(QStringLiteral("object F: TForm\nend"), small), EStreamError);
}
