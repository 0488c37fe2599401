/*
 * Tests the readers of the logon design list, a list of Key=value lines. The readers decide
 * whether the client list is in front, whether an operator pick list is offered, and which logon
 * picture to use. It also tests DesignWithDefaults, which fills the keys the program needs from
 * the program name. Each DesignCase gives one line, or none, with the three expected answers.
 */
#include "admin/logon/LogonDesign.h"

#include <gtest/gtest.h>

using namespace vamo::logon;

namespace {

struct DesignCase {
    const char* name;
    const char* line; // one line of the list "Design", "" none
    bool clientList;
    bool pickList;
    const char* picture;
};

class LogonDesignCases : public ::testing::TestWithParam<DesignCase> {};

TEST_P(LogonDesignCases, ReadsTheKeys)
{
    const auto& c = GetParam();
    // An empty line string gives an empty list rather than a list holding one empty line, so
    // Defaults tests the absence of every key.
    const QStringList design = c.line[0] ? QStringList{QString::fromUtf8(c.line)} : QStringList{};
    EXPECT_EQ(ClientListInFront(design), c.clientList);
    EXPECT_EQ(OperatorPickListOffered(design), c.pickList);
    // The program name given here prefixes the default picture, as the prefixed logo name expected
    // in Defaults shows.
    EXPECT_EQ(LogonPictureName(design, QStringLiteral("VAMO")), QString::fromUtf8(c.picture));
}

// Keys and values match without regard to case: 1 and Ja keep the client list in front, while 0
// and N put the logo first. A picture with a folder keeps only its file name, and ".." gives no
// picture.
INSTANTIATE_TEST_SUITE_P(
    Table, LogonDesignCases,
    ::testing::Values(DesignCase{"Defaults", "", true, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"ListShown", "Mandantenanzeige=1", true, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"ListShownJa", "MANDANTENANZEIGE=Ja", true, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"LogoShown", "Mandantenanzeige=0", false, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"LogoShownNein", "Mandantenanzeige=N", false, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"NoOperators", "ShowBediener=nEIN", true, false, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"OperatorsJa", "ShowBediener=Ja", true, true, "VAMO_AnmeldeLogo.bmp"},
                      DesignCase{"OwnPicture", "AnmeldeLogo=firma.bmp", true, true, "firma.bmp"},
                      DesignCase{"PictureFolderDropped", "AnmeldeLogo=C:\\Bilder\\firma.bmp", true, true, "firma.bmp"},
                      DesignCase{"UnsafePicture", "AnmeldeLogo=..", true, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys the program fills in: missing or empty ones take their defaults, set ones and others stay.
TEST(LogonDesign, MissingKeysTakeTheirDefaults)
{
    // ImageList= with an empty value counts as missing and is filled in place. Set keys keep their
    // values and positions, and the missing keys are appended in the order expected below.
    const QStringList design = DesignWithDefaults(
        {QStringLiteral("Mandantenanzeige=0"), QStringLiteral("ImageList="), QStringLiteral("ShowBediener=Nein")},
        QStringLiteral("VAMO"));
    EXPECT_EQ(design, (QStringList{QStringLiteral("Mandantenanzeige=0"), QStringLiteral("ImageList=VAMO_ImageList.bmp"),
                                   QStringLiteral("ShowBediener=Nein"), QStringLiteral("AnmeldeLogo=VAMO_AnmeldeLogo.bmp"),
                                   QStringLiteral("DESKTOPLOGO=VAMO_Desktoplogo.bmp")}));
    // Even with no lines at all, the filled defaults put the client list in front.
    EXPECT_TRUE(ClientListInFront(DesignWithDefaults({}, QStringLiteral("VAMO"))));
}

} // namespace
