// The rings of the caches and the two maintenance operations.
#include "databank/caches.h"

#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

// Only the path and the key vary. Stamp and value are fixed.
PathSlot Path(const char* path, const char* key) {
  return PathSlot{path, "stamp", key, "v"};
}

TEST(DatabankCaches, FillsLandInSlotsOneTwoZeroAndSlotThreeStaysEmpty) {
  CacheRing<PathSlot> ring;
  // The ring steps forward before each fill. From 0, fills land in slots 1, 2, 0, 1…, and Fill
  // never reaches slot 3.
  const int expected[] = {1, 2, 0, 1, 2, 0, 1};
  for (int i = 0; i < 7; ++i) {
    ring.Fill(Path("C:\\a", std::to_string(i).c_str()));
    EXPECT_EQ(ring.ring(), expected[i]);
    EXPECT_EQ(ring.slot(expected[i]).key, std::to_string(i));
    EXPECT_EQ(ring.slot(3).path, "");
  }
  // Clear empties every slot and sets the ring back to 0, so the next fill lands in slot 1 again.
  ring.Clear();
  EXPECT_EQ(ring.ring(), 0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(ring.slot(s).path, "");
  ring.Fill(Path("C:\\a", "next"));
  EXPECT_EQ(ring.slot(1).key, "next");
}

TEST(DatabankCaches, LookupTakesTheFirstAnsweringSlot) {
  CacheRing<PathSlot> ring;
  ring.Fill(PathSlot{"C:\\a", "s", "k", "second"});  // slot 1
  ring.Fill(PathSlot{"C:\\a", "s", "k", "third"});   // slot 2
  // Slot 0, filled last, holds "first", and Find is expected to answer with it.
  ring.Fill(PathSlot{"C:\\a", "s", "k", "first"});   // slot 0
  const PathSlot* hit = ring.Find([](const PathSlot& s) { return s.key == "k"; });
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->value, "first");
}

TEST(DatabankCaches, ForgetDatabankEmptiesEverySlotNamingIt) {
  DatabankCaches caches;
  caches.read.Fill(PathSlot{"C:\\Prog\\Vetrix.cfg", "s", "Window state", "1"});  // 1
  caches.read.Fill(PathSlot{"C:\\Prog\\Vetrix.cfg", "s", "Other", "2"});         // 2
  caches.write.Fill(PathSlot{"C:\\Prog\\Vetrix.cfg", "s", "Window state", "3"});
  caches.line.Fill(LineSlot{"Vetrix.cfg", "s", 3, DatabankEntry{"Window state", "1"}});
  caches.line.Fill(LineSlot{"Other.cfg", "s", 4, DatabankEntry{"Other", "2"}});
  caches.serial.Fill(SerialSlot{"Vetrix.cfg", "s", "Item", 5});
  caches.serial.Fill(SerialSlot{"Other.cfg", "s", "window state", 6});
  caches.line_count.Fill(LineCountSlot{"Vetrix.cfg", "s", 7});

  // The text is trimmed and compared without case against keys. It empties the read and write
  // slots and line slot 1 (entry key "Window state") and serial slot 2 (key "window state"), but
  // not serial slot 1, whose key is "Item".
  caches.Forget("  window STATE ");
  EXPECT_EQ(caches.read.slot(1).key, "");
  EXPECT_EQ(caches.read.slot(2).key, "Other");
  EXPECT_EQ(caches.write.slot(1).key, "");
  EXPECT_EQ(caches.line.slot(1).name, "");
  EXPECT_EQ(caches.line.slot(2).name, "Other.cfg");
  EXPECT_EQ(caches.serial.slot(1).name, "Vetrix.cfg");
  EXPECT_EQ(caches.serial.slot(2).name, "");

  // A databank name reaches the line, serial and line-count slots filled
  // under it, not the read and write slots, which hold the resolved path.
  caches.Forget("VETRIX.CFG");
  EXPECT_EQ(caches.serial.slot(1).name, "");
  EXPECT_EQ(caches.line_count.slot(1).name, "");
  EXPECT_EQ(caches.read.slot(2).key, "Other");
  // Read and write slots answer only to their resolved path, here given in lower case.
  caches.Forget("c:\\prog\\vetrix.cfg");
  EXPECT_EQ(caches.read.slot(2).key, "");

  // Rings stay where they were.
  EXPECT_EQ(caches.read.ring(), 2);
  EXPECT_EQ(caches.line.ring(), 2);
  // The read ring stayed at 2, so this fill lands in slot 0 and emptied slot 1 stays empty.
  caches.read.Fill(PathSlot{"C:\\x", "s", "k", "v"});
  EXPECT_EQ(caches.read.slot(0).path, "C:\\x");
  EXPECT_EQ(caches.read.slot(1).path, "");
}

TEST(DatabankCaches, ForgetWithEmptyTextEmptiesSlotsWithAnEmptyField) {
  DatabankCaches caches;
  caches.line.Fill(LineSlot{"Vetrix.cfg", "s", 9, DatabankEntry{}});  // not found
  caches.line.Fill(LineSlot{"Vetrix.cfg", "s", 1, DatabankEntry{"k", "v"}});
  caches.read.Fill(PathSlot{"C:\\a", "s", "k", ""});  // value is not compared
  // Empty text matches line slot 1, whose entry is empty. A read slot with an empty value is kept,
  // because values are not compared.
  caches.Forget("");
  EXPECT_EQ(caches.line.slot(1).name, "");
  EXPECT_EQ(caches.line.slot(2).name, "Vetrix.cfg");
  EXPECT_EQ(caches.read.slot(1).path, "C:\\a");
  // Slot 3 and slot 0 were empty anyway; they stay so.
  EXPECT_EQ(caches.line.slot(0).name, "");
}

class DatabankCacheUse : public DatabankTest {};

TEST_F(DatabankCacheUse, ClearCachesEmptiesAllFiveAndRestartsTheRings) {
  SetUpDatabank(false);
  env.WriteFile("C:\\Prog\\a.cfg", "k=v\r\n");
  db.Query("a.cfg", "k");
  db.Set("a.cfg", "j", "w");
  db.caches().line.Fill(LineSlot{"a.cfg", "s", 1, {"k", "v"}});
  db.caches().serial.Fill(SerialSlot{"a.cfg", "s", "S", 1});
  db.caches().line_count.Fill(LineCountSlot{"a.cfg", "s", 1});
  db.ClearCaches();
  const DatabankCaches& c = db.caches();
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(c.read.slot(s).path, "");
    EXPECT_EQ(c.write.slot(s).path, "");
    EXPECT_EQ(c.line.slot(s).name, "");
    EXPECT_EQ(c.serial.slot(s).name, "");
    EXPECT_EQ(c.line_count.slot(s).name, "");
  }
  EXPECT_EQ(c.read.ring() + c.write.ring() + c.line.ring() + c.serial.ring() +
                c.line_count.ring(),
            0);
}

// With the ring stepping 1, 2, 0, 1, k4 overwrites k1 in slot 1. A repeated k1 is read from the
// file, while k3 still comes from slot 0.
TEST_F(DatabankCacheUse, FourQueriedKeysFillSlotsOneTwoZeroOne) {
  SetUpDatabank(true);
  env.WriteFile("C:\\Prog\\a.cfg", "k1=a\r\nk2=b\r\nk3=c\r\nk4=d\r\n");
  db.ClearCaches();
  for (const char* key : {"k1", "k2", "k3", "k4"}) db.Query("a.cfg", key);
  EXPECT_EQ(db.caches().read.slot(1).key, "k4");
  EXPECT_EQ(db.caches().read.slot(2).key, "k2");
  EXPECT_EQ(db.caches().read.slot(0).key, "k3");
  EXPECT_EQ(db.caches().read.slot(3).key, "");
  // Drains the log, so the next check sees only the following query's lines.
  LogMessages();
  EXPECT_EQ(db.Query("a.cfg", "k1"), "a");
  EXPECT_EQ(LogMessages(),
            std::vector<std::string>{"Database a.cfg serial 1 Query [k1] ==>> [a]"});
  EXPECT_EQ(db.Query("a.cfg", "k3"), "c");
  EXPECT_EQ(LogMessages(),
            std::vector<std::string>{
                "Database a.cfg Query [k3] ==>> DeCached from read cache [c]"});
}

TEST_F(DatabankCacheUse, ValueWrittenWithinTheSameSecondIsNeverAnsweredStale) {
  // The stamp's time has a resolution of one second and the size does not
  // change when a value of the same length is inscribed: the program's own
  // write count keeps the stamps apart.
  SetUpDatabank(false);
  env.WriteFile("C:\\Prog\\a.cfg", "x=1\r\n");
  db.Set("a.cfg", "k", "aaa");
  EXPECT_EQ(db.Query("a.cfg", "k"), "aaa");
  db.Set("a.cfg", "k", "bbb");
  EXPECT_EQ(db.Query("a.cfg", "k"), "bbb");
  EXPECT_EQ(db.Query("a.cfg", "x"), "1");
  db.Set("a.cfg", "x", "2");
  EXPECT_EQ(db.Query("a.cfg", "x"), "2");
  db.Set("a.cfg", "k", "aaa");
  db.Query("a.cfg", "k");
  db.Set("a.cfg", "k", "bbb");
  // With the caches cleared, the next query must read the file, and the one after it answers from
  // the refilled read cache.
  db.ClearCaches();
  EXPECT_EQ(db.Query("a.cfg", "k"), "bbb");
  EXPECT_EQ(db.Query("a.cfg", "k"), "bbb");  // from the read cache now
}

}  // namespace
}  // namespace kav::testing
