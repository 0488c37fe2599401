/*
 * Tests takePluginReply, which copies a plug-in's reply from a raw pointer. With no size given it
 * stops at the first zero byte. A positive _Length_ line found before the first zero sets how many
 * bytes to take, bounded by the size when one is given. With a size but no usable length, it takes
 * text up to the first zero within that size.
 */
#include "shell/plugin/PluginReply.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// The length 12 is shorter than the size 24, so only the first 12 bytes come back.
const QByteArray Buffer("_Length_=12\r\nab\0cd\0ef\0gh", 25); // 24 bytes and a final zero

struct ReplyCase {
    const char* name;
    QByteArray buffer;
    std::optional<std::size_t> size;
    QByteArray expected;
};

class PluginReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(PluginReplyTable, Rules)
{
    const ReplyCase& c = GetParam();
    EXPECT_EQ(takePluginReply(c.buffer.constData(), c.size), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PluginReplyTable,
    ::testing::Values(
        ReplyCase{"plain text ends at the first zero", QByteArray("A=1\r\nB=2\0C=3", 14), std::nullopt, "A=1\r\nB=2"},
        ReplyCase{"length within the size", Buffer, 24, QByteArray("_Length_=12\r", 12)},
        ReplyCase{"length over the first zero", QByteArray("_Length_=16\r\nab\0cd", 19), 18,
                  QByteArray("_Length_=16\r\nab\0c", 16)},
        ReplyCase{"length bounded by the size", QByteArray("_Length_=99\r\nab\0cd", 19), 18,
                  QByteArray("_Length_=99\r\nab\0cd", 18)},
        ReplyCase{"length bounded by the first zero without a size", QByteArray("_Length_=99\r\nab\0cd", 19),
                  std::nullopt, "_Length_=99\r\nab"},
        ReplyCase{"zero and negative lengths are ignored", QByteArray("_Length_=0\r\nab\0cd", 18), 17,
                  "_Length_=0\r\nab"},
        ReplyCase{"negative", QByteArray("_length_=-5\r\nab\0cd", 19), 18, "_length_=-5\r\nab"},
        ReplyCase{"a length line after the first zero is not seen", QByteArray("ab\0_Length_=5", 14), 13, "ab"},
        ReplyCase{"no zero inside the size", QByteArray("abcdef", 6), 3, "abc"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(PluginReply, NullIsEmpty)
{
    // A null pointer gives an empty reply whether or not a size is passed.
    EXPECT_TRUE(takePluginReply(nullptr, std::nullopt).isEmpty());
    EXPECT_TRUE(takePluginReply(nullptr, 10).isEmpty());
}

} // namespace
