#include "shell/dispatch/SystemServices.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

TEST(SystemServices, AMissingProgramDoesNotStart)
{
    DetachedProcessStarter starter;
    EXPECT_FALSE(starter.startDetached(QStringLiteral("/nonexistent/vamo-no-such-program"), {}, {}, {}));
    // The program name is no command line: blanks and shell characters are part of the name.
    EXPECT_FALSE(starter.startDetached(QStringLiteral("true; true"), {}, {}, {}));
    EXPECT_FALSE(starter.startDetached(QStringLiteral("/nonexistent/vamo-no-such-program"), {}, {}, "user\n"));
    // Standard input is meant for a few lines of credentials, not for data.
    EXPECT_FALSE(starter.startDetached(QStringLiteral("/bin/true"), {}, {}, QByteArray(100000, 'x')));
}

} // namespace
