/*
 * Checks CompareDottedVersion against a table of version pairs. Each case is compared both ways,
 * so swapping the arguments must negate the result. The table covers numeric rather than textual
 * fields, missing fields read as zero, a non-numeric field and a trailing letter, and an ignored
 * fifth field.
 */
#include "admin/logon/CompareDottedVersion.h"

#include <gtest/gtest.h>

namespace {

// Two version strings and the expected sign of comparing a with b: -1, 0 or 1.
struct VersionCase {
    const char* a;
    const char* b;
    int expected;
};

class CompareDottedVersionCases : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareDottedVersionCases, ComparesFieldByField)
{
    const auto& c = GetParam();
    EXPECT_EQ(CompareDottedVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " vs " << c.b;
    // Swapping the arguments negates the result: "3.10" against "3.9" gives 1, so "3.9" against
    // "3.10" gives -1.
    EXPECT_EQ(CompareDottedVersion(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CompareDottedVersionCases,
                         ::testing::Values(VersionCase{"3.2", "3.2.0.0", 0},       //
                                           VersionCase{"3.10", "3.9", 1},          // numeric, not textual
                                           VersionCase{"3.2.1", "3.2.1.5", -1},    //
                                           VersionCase{"3.2.2", "3.2.1", 1},       //
                                           VersionCase{"3.2.1", "3.2.1", 0},       //
                                           VersionCase{"", "0.0.0.0", 0},          // empty reads as zeros
                                           VersionCase{"3.x.1", "3.0.1", 0},       // non-numeric field is 0
                                           VersionCase{"3.2a", "3.2", 0},          // valid leading part used
                                           VersionCase{"1.2.3.4.9", "1.2.3.4", 0}, // a fifth field is ignored
                                           VersionCase{"10", "9.99.99.99", 1}));

} // namespace
