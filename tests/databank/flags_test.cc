#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

constexpr const char* kDb = "C:\\Data\\f.db";

class DatabankFlags : public DatabankTest {
 protected:
  void SetUp() override {
    MakeFolder("C:\\Data");
    SetUpDatabank();
  }
};

TEST_F(DatabankFlags, EnsureDatabankMakesAMissingOneWithItsTwoLines) {
  db.EnsureDatabank(kDb);
  EXPECT_EQ(env.ReadFile(kDb),
            "INTERNAL FLAG = EXISTS!\r\nTDS = 22:17:05 12-11-2024\r\n");
  EXPECT_TRUE(LogMessages().empty());  // made past Set: no log line
  // A second call finds both keys and writes nothing.
  db.EnsureDatabank(kDb);
  EXPECT_EQ(env.ReadFile(kDb),
            "INTERNAL FLAG = EXISTS!\r\nTDS = 22:17:05 12-11-2024\r\n");
}

TEST_F(DatabankFlags, EnsureDatabankCompletesAnExistingOne) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      // The file's modification time, as it was before the first append.
      {"a=1\r\n", "a=1\r\nTDS=12/13/2026 10:00:00\r\nINTERNAL FLAG=EXISTS!\r\n"},
      // Inscribed over "DELETED!", padded with a space.
      {"TDS=x\r\nINTERNAL FLAG=DELETED!\r\n", "TDS=x\r\nINTERNAL FLAG=EXISTS! \r\n"},
      // Not exactly "EXISTS!": Set finds it recorded and writes nothing.
      {"TDS=x\r\nINTERNAL FLAG=exists!\r\n", "TDS=x\r\nINTERNAL FLAG=exists!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    env.WriteFile(kDb, c.before);
    // Last modified at 10:00:00 on 12/13/2026, local time.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = 10;
    tm.tm_isdst = -1;
    utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    ASSERT_EQ(::utime(env.HostPath(kDb).c_str(), &times), 0);
    db.ClearCaches();
    db.EnsureDatabank(kDb);
    EXPECT_EQ(env.ReadFile(kDb), c.after);
  }
}

TEST_F(DatabankFlags, DeleteDatabankDeletesUnlessAskedToFlag) {
  const struct {
    const char* content;
    bool kept;
  } cases[] = {
      {"Unreal delete= yes \r\n", true},
      {"Unreal delete=YES\r\n", true},
      {"Unreal delete=no\r\n", false},
      {"a=1\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    env.WriteFile(kDb, c.content);
    db.ClearCaches();
    db.DeleteDatabank(kDb);
    EXPECT_EQ(env.Exists(kDb), c.kept);
    if (c.kept) {
      EXPECT_EQ(db.Query(kDb, "INTERNAL FLAG"), "DELETED!");
    }
  }
  db.DeleteDatabank("C:\\Data\\none.db");  // nothing to do
}

TEST_F(DatabankFlags, FreeNumberedName) {
  env.WriteFile("C:\\Work\\1", "");
  env.WriteFile("C:\\Work\\2", "");
  MakeFolder("C:\\Work\\3\\inside");  // a folder is no file
  EXPECT_EQ(db.FreeNumberedName("C:\\Work"), "C:\\Work\\3");
  EXPECT_EQ(db.FreeNumberedName("C:\\Work\\"), "C:\\Work\\3");
  EXPECT_EQ(db.FreeNumberedName("C:\\Empty"), "C:\\Empty\\1");
}

}  // namespace
}  // namespace kav::testing
