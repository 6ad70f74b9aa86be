/*
 * Checks how a message is wrapped in a "SET SOURCE = ..." header line and split back into Source
 * and Body. The local id source is called only when a source is missing, and errors it throws pass
 * through.
 */
#include "interface_files/source_records.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace kav {
namespace {

// Stands in for the local id source and counts how often it is asked, so the tests can check that
// it is only asked when the source is missing.
struct LocalId {
  std::string id = "10.0.0.1";
  int asked = 0;
  LocalIdSource source() {
    return [this] {
      ++asked;
      return id;
    };
  }
};

TEST(SourceRecords, Make) {
  const struct {
    const char* source;
    const char* body;
    const char* record;
    int asked;
  } cases[] = {
      {"10.0.0.7", "hello", "SET SOURCE = 10.0.0.7\r\nhello", 0},
      {" 10.0.0.7 ", "hello", "SET SOURCE =  10.0.0.7 \r\nhello", 0},
      {"0.0.0.0", "hello", "SET SOURCE = 10.0.0.1\r\nhello", 1},
      {" 0.0.0.0 ", "hello", "SET SOURCE = 10.0.0.1\r\nhello", 1},
      {"  ", "hello", "SET SOURCE = 10.0.0.1\r\nhello", 1},
      {"x", "   ", "", 0},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    LocalId local;
    EXPECT_EQ(MakeSourceRecord(c.source, c.body, local.source()), c.record) << c.source;
    EXPECT_EQ(local.asked, c.asked) << c.source;
  }
  LocalId none;
  none.id = "";
  // An empty local id still gives the header, with nothing after "= ".
  EXPECT_EQ(MakeSourceRecord("", "b", none.source()), "SET SOURCE = \r\nb");
}

// The header prefix matches in any case, and source and body are trimmed. A line without "=" is
// taken whole as the source. One blank line after the header is dropped but a second is kept. Text
// without a header gets the local id as its source.
TEST(SourceRecords, Parse) {
  const struct {
    const char* text;
    const char* source;
    const char* body;
  } cases[] = {
      {"SET SOURCE = 10.0.0.7\r\nhello", "10.0.0.7", "hello"},
      {"SET SOURCE =  10.0.0.7 \r\n  hello  ", "10.0.0.7", "hello"},
      {"set source = a\r\nb", "a", "b"},
      {"SET SOURCE x\r\nbody", "SET SOURCE x", "body"},
      {"SET SOURCE = a\r\n\r\nmessage\r\n", "a", "message"},
      {"SET SOURCE = a\r\n\r\n\r\nmessage", "a", "\r\nmessage"},
      {"SET SOURCE = a=b\r\nc=d", "a=b", "c=d"},
      {"SET SOURCE = a\r\n", "a", ""},
      {"plain message", "10.0.0.1", "plain message"},
      {"SET SOURC", "10.0.0.1", "SET SOURC"},
  };
  for (const auto& c : cases) {
    LocalId local;
    const SourceRecord record = ParseSourceRecord(c.text, local.source());
    EXPECT_EQ(record.Source, c.source) << c.text;
    EXPECT_EQ(record.Body, c.body) << c.text;
  }
}

TEST(SourceRecords, ParseOfWhatMakeGaveRoundTrips) {
  LocalId local;
  const std::string record =
      MakeSourceRecord(" 10.0.0.7 ", " body\r\nline ", local.source());
  const SourceRecord parsed = ParseSourceRecord(record, local.source());
  EXPECT_EQ(parsed.Source, "10.0.0.7");
  EXPECT_EQ(parsed.Body, "body\r\nline");
}

// The failing cases are a header with no CR LF after it, a header without "=" whose body holds
// "=", and a header ended by a bare LF; each throws kInvalidArgument.
TEST(SourceRecords, RecordsThatCannotBeSplit) {
  for (const char* text : {"SET SOURCE = a", "SET SOURCE a\r\nb=c", "SET SOURCE\nx=1"}) {
    LocalId local;
    try {
      ParseSourceRecord(text, local.source());
      ADD_FAILURE() << text;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument) << text;
    }
  }
}

// Both functions need the local id here, so the error thrown by the source must reach the caller.
TEST(SourceRecords, AFailingLocalIdPassesOn) {
  const LocalIdSource failing = []() -> std::string {
    throw Error(ErrorKind::kFileNotFound, "STATUS");
  };
  EXPECT_THROW(MakeSourceRecord("", "b", failing), Error);
  EXPECT_THROW(ParseSourceRecord("message", failing), Error);
}

}  // namespace
}  // namespace kav
