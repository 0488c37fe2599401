#pragma once
// Kill tests of the closing runs (tests/KillRunner.h) and the line comparisons of the closing tests.
#include "tests/KillRunner.h"

#include <gtest/gtest.h>
#include <ostream>

namespace vamo::test {

// Lines as one text, so that a failing comparison shows them.
inline std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
inline std::string joined(const QString& line) { return line.toStdString(); }

#define EXPECT_LINES(a, b) EXPECT_EQ(::vamo::test::joined(a), ::vamo::test::joined(b))

} // namespace vamo::test
