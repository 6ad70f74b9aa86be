/*
 * Tests of how a databank line splits into key and value: KeyOfLine and ValueOfLine split at the
 * first "=" and trim spaces but not tabs. A line without "=" has no key, yet ValueOfLine returns
 * it trimmed. LineMatchesKey compares the trimmed key part ignoring case.
 */
#include "databank/format.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace kav {
namespace {

// One line with the key and value it must split into.
struct SplitCase {
  const char* line;
  const char* key;
  const char* value;
};

TEST(DatabankFormat, SplitsAtTheFirstEqualsAndTrimsSpacesOnly) {
  const SplitCase cases[] = {
      {"a = b = c", "a", "b = c"},
      {"  Split code  =  255  ", "Split code", "255"},
      {"=value", "", "value"},
      {"key=", "key", ""},
      {"\tkey\t=\tvalue\t", "\tkey\t", "\tvalue\t"},  // tabs stay
      {"File1=C:\\a", "File1", "C:\\a"},
      {"   =   ", "", ""},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(KeyOfLine(c.line), c.key) << c.line;
    EXPECT_EQ(ValueOfLine(c.line), c.value) << c.line;
  }
}

TEST(DatabankFormat, LineWithoutEqualsHasNoKey) {
  EXPECT_EQ(ValueOfLine("  just text  "), "just text");
  // KeyOfLine must throw kInvalidArgument; the FAIL is reached only if it returns.
  try {
    KeyOfLine("  just text  ");
    FAIL() << "KeyOfLine accepted a line without \"=\"";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
  }
}

TEST(DatabankFormat, KeyMatchIgnoresCaseAndOuterSpaces) {
  EXPECT_TRUE(LineMatchesKey("  Split code  =  255  ", "SPLIT CODE"));
  EXPECT_TRUE(LineMatchesKey("Split code=255", "  split code "));
  // Spaces inside a key count, so a doubled inner space does not match.
  EXPECT_FALSE(LineMatchesKey("Split  code=255", "Split code"));
  // With no "=" there is no key part, so even the whole line as key does not match.
  EXPECT_FALSE(LineMatchesKey("Split code 255", "Split code 255"));
  // An empty key part matches only a key of spaces.
  EXPECT_TRUE(LineMatchesKey("=x", "   "));
  EXPECT_FALSE(LineMatchesKey("=x", "x"));
  // Only the first "=" separates.
  EXPECT_FALSE(LineMatchesKey("a=b=c", "a=b"));
}

}  // namespace
}  // namespace kav
