#pragma once
// Golden text files: call logs and tables compared line by line with
// tests/golden/<name>.txt.
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Compares `text` with tests/golden/<name>.txt. On a mismatch the actual
// text goes to <build>/golden-out/<name>.txt and the first differing line
// is named. With ZORV_UPDATE_GOLDEN=1 a missing or differing golden is
// (re)written instead.
::testing::AssertionResult MatchesGoldenText(const std::string& name, const std::string& text);

} // namespace testsupport
