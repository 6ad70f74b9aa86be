/*
 * Unit tests for the line protocol helpers and the command table, run without the tool or a drive.
 * They check how a batch line splits into fields, how written free text is decoded, and how
 * answers and error lines are encoded so that the two never look alike. They also cover the answer
 * builders, truth and whole-number parsing, and finding each command by name and argument count.
 */
#include "tools/kav/protocol.h"

#include <gtest/gtest.h>

#include "tools/kav/commands.h"

namespace kav::tool {
namespace {

using Fields = std::vector<std::string>;

// The line is split into at most `count` fields, and the last field keeps any further tabs. A
// shorter line gives fewer fields, and an empty line gives one empty field.
TEST(KavProtocol, TheLastFieldTakesTheRestOfTheLine) {
  const struct {
    const char* line;
    size_t count;
    Fields fields;
  } cases[] = {
      {"Set\tdb\tk\tv", 4, {"Set", "db", "k", "v"}},
      {"Set\tdb\tk\ta\tb\t", 4, {"Set", "db", "k", "a\tb\t"}},
      {"Set\tdb\tk\t", 4, {"Set", "db", "k", ""}},
      {"Set\tdb", 4, {"Set", "db"}},
      {"ClearCaches", 1, {"ClearCaches"}},
      {"ClearCaches\tx", 1, {"ClearCaches\tx"}},
      {"", 3, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(c.line, c.count), c.fields) << c.line;
  }
}

// Only \r and \n are decoded; a lone backslash and \t stay as written.
TEST(KavProtocol, FreeTextAndAnswers) {
  const struct {
    const char* written;
    const char* text;
  } cases[] = {
      {"a\\r\\nb", "a\r\nb"}, {"\\n\\n", "\n\n"},    {"\\", "\\"},
      {"x\\t", "x\\t"},       {"C:\\new", "C:\new"}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeFreeText(c.written), c.text) << c.written;
  }
  EXPECT_EQ(EncodeAnswer("a\r\nb\tc"), "a\\r\\nb\tc");
  EXPECT_EQ(ErrorLine("io-error", "disk\nfull"), "error: io-error: disk\\nfull");
  // In an error line, only the backslash that would read as \n is doubled; the one before x stays.
  EXPECT_EQ(ErrorLine("io-error", "C:\\new\\x"), "error: io-error: C:\\\\new\\x");
}

// An answer line never begins as an error line does, and reads back as the
// answer it shows, whatever bytes the answer holds.
TEST(KavProtocol, AnswersAreNeverMisread) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\Data\\1", "C:\\Data\\1"},  // a backslash before other letters stays
      {"C:\\Prog\\n.db", "C:\\Prog\\\\n.db"},
      {"C:\\rest", "C:\\\\rest"},
      {"two\\\\", "two\\\\\\"},  // the first one is doubled, the last stays
      {"a\\\nb", "a\\\\\\nb"},   // a backslash, then LF
      {"a\r\nb", "a\\r\\nb"},
      {"x\\", "x\\"},
      {"error: io-error: stored", "\\error: io-error: stored"},
      {"error:x", "error:x"},
      {" error: x", " error: x"},
      {"\\x", "\\\\x"},
      {"\\", "\\\\"},
      {"\\error: x", "\\\\error: x"},
      {"\n", "\\\\n"},  // LF first: its \n gets the front backslash
      {"\\n", "\\\\\\n"},
      {"", ""},
  };
  // Each case must round-trip: encoding gives the line, and decoding the line gives back the text.
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeAnswer(c.text), c.line) << c.text;
    EXPECT_EQ(DecodeAnswer(c.line), c.text) << c.line;
  }
}

TEST(KavProtocol, AnswerForms) {
  EXPECT_EQ(Number(-42), Answer{"-42"});
  EXPECT_EQ(Truth(true), Answer{"True"});
  EXPECT_EQ(Truth(false), Answer{"False"});
  EXPECT_EQ(Texts("src", "body"), Answer{"src\tbody"});
  EXPECT_EQ(Text(""), Answer{""});
  // Truth words are matched without regard to case, and a digit is no truth value.
  EXPECT_TRUE(ParseTruth("true"));
  EXPECT_FALSE(ParseTruth("FALSE"));
  EXPECT_THROW(ParseTruth("1"), UsageError);
}

TEST(KavProtocol, EachCommandIsFoundByItsNameAndArgumentCount) {
  for (const Command& command : Commands()) {
    // The lookup must return the table's own entry, checked by address, for each command's name
    // and argument count.
    EXPECT_EQ(FindCommand(command.name, command.arguments.size()), &command)
        << command.name;
    EXPECT_EQ(command.name.find('\t'), std::string::npos);
  }
}

TEST(KavProtocol, WholeNumbers) {
  EXPECT_EQ(ParseWholeNumber("6"), 6);
  EXPECT_EQ(ParseWholeNumber("-2147483648"), INT32_MIN);
  // Rejects empty text, fractions, a leading space, letters, and a value one past the 32-bit
  // maximum.
  for (const char* bad : {"", "6.5", " 6", "x", "2147483648"}) {
    EXPECT_THROW(ParseWholeNumber(bad), UsageError) << bad;
  }
}

}  // namespace
}  // namespace kav::tool
