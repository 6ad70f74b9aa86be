// The engine against the step-by-step job on thousands of generated inputs:
// every event (list positions, pairs, overwrites, bar, yields), the lists,
// the result and the destination's bytes must be the same.
#include <gtest/gtest.h>

#include <random>

#include "tests/workbench/engine/job_fixtures.h"
#include "tests/workbench/engine/reference_job.h"

namespace kav::engine::testing {
namespace {

struct Case {
  std::string file1, file2, destination;
  double split_code;
  CrossMode mode;
  uint64_t coin_seed;
};

// The engine runs three times: as it runs on small inputs; with the work
// that large inputs share out over two cores shared out; and for a watcher
// that follows no list, which sees every other event and the same lists at
// the end.
void ExpectSameAsReference(const Case& c, const std::string& label) {
  JobInputs inputs{"f1", "f2", "dest", c.split_code, c.mode};
  auto io_of = [&c] {
    MemoryIo io;
    io.files["f1"] = c.file1;
    io.files["f2"] = c.file2;
    io.files["dest"] = c.destination;
    io.generator.seed(c.coin_seed);
    return io;
  };
  MemoryIo reference_io = io_of();
  RecordingObserver reference_events;
  ReferenceLists expected;
  RunReferenceJob(inputs, reference_io, reference_events, expected);

  struct Run {
    size_t two_core_from;
    bool follows_lists;
    const char* name;
  };
  const Run runs[] = {{JobTuning().two_core_from, true, ""},
                      {0, true, " on two cores"},
                      {JobTuning().two_core_from, false, " following no list"}};
  for (const Run& run : runs) {
    const std::string where = label + run.name;
    MemoryIo engine_io = io_of();
    RecordingObserver engine_events(true, 1, run.follows_lists);
    CrossoverJob job(inputs, JobTuning{run.two_core_from});
    const JobOutcome outcome = job.Run(engine_io, engine_events);
    ASSERT_TRUE(outcome.ok()) << where;
    EXPECT_EQ(Entries(job.list(ListId::kSegList1)), expected.seg_list1) << where;
    EXPECT_EQ(Entries(job.list(ListId::kSegList2)), expected.seg_list2) << where;
    EXPECT_EQ(Entries(job.list(ListId::kLinkage1)), expected.linkage1) << where;
    EXPECT_EQ(Entries(job.list(ListId::kLinkage2)), expected.linkage2) << where;
    EXPECT_EQ(job.result(), expected.result) << where;
    EXPECT_EQ(engine_io.files["dest"], reference_io.files["dest"]) << where;
    EXPECT_EQ(outcome.destination_written, static_cast<int64_t>(expected.result.size()))
        << where;
    EXPECT_EQ(engine_io.draws, reference_io.draws) << where;
    std::vector<std::string> expected_events;
    for (const std::string& event : reference_events.events) {
      const bool entry_event =
          event.rfind("insert ", 0) == 0 || event.rfind("remove ", 0) == 0;
      if (run.follows_lists || !entry_event) expected_events.push_back(event);
    }
    ASSERT_EQ(engine_events.events.size(), expected_events.size()) << where;
    for (size_t i = 0; i < engine_events.events.size(); ++i) {
      ASSERT_EQ(engine_events.events[i], expected_events[i]) << where << " event " << i;
    }
  }
}

// Texts over a tiny alphabet, so segments repeat, overlap and chain.
std::string RandomText(std::mt19937_64& random, const std::string& alphabet,
                       size_t max_length) {
  std::uniform_int_distribution<size_t> length(0, max_length);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text(length(random), ' ');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

// A copy of `text` with a few bytes changed: many equal-length partners.
std::string Mutate(std::mt19937_64& random, std::string text,
                   const std::string& alphabet) {
  if (text.empty()) return text;
  std::uniform_int_distribution<size_t> at(0, text.size() - 1);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  const int changes = std::uniform_int_distribution<int>(0, 4)(random);
  for (int i = 0; i < changes; ++i) text[at(random)] = alphabet[pick(random)];
  return text;
}

TEST(EquivalenceTest, GeneratedInputs) {
  const std::vector<std::string> alphabets = {
      "abS", "aAbS", "aAbBSS", "aS", "abcdS", "abS\xff", std::string("a\0S", 3),
      "S",    // split byte only
      "aAb",  // no split byte at all
  };
  std::mt19937_64 random(20261212);
  for (int round = 0; round < 4000; ++round) {
    const std::string& alphabet = alphabets[round % alphabets.size()];
    const size_t max_length = round % 3 == 0 ? 12 : (round % 3 == 1 ? 40 : 120);
    Case c;
    c.file1 = RandomText(random, alphabet, max_length);
    c.file2 = round % 2 == 0    ? Mutate(random, c.file1, alphabet)
              : round % 11 == 1 ? c.file1  // identical files
                                : RandomText(random, alphabet, max_length);
    c.destination = RandomText(random, "xyz", 2 * max_length);
    c.split_code = static_cast<unsigned char>('S');
    if (round % 17 == 0) c.split_code = static_cast<unsigned char>('a');
    if (round % 23 == 0) c.split_code = 0;
    if (round % 29 == 0) c.split_code = 255;
    if (round % 31 == 0) c.split_code = 97.5;  // these three match no byte
    if (round % 37 == 0) c.split_code = 300;
    if (round % 41 == 0) c.split_code = -1;
    c.mode = round % 2 == 0 ? CrossMode::kEverything : CrossMode::kRandomly;
    c.coin_seed = random();
    ExpectSameAsReference(c, "round " + std::to_string(round));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(EquivalenceTest, ChainsOfReplacements) {
  // Partners that create the next pair's segment, shapes that swap a split
  // byte in or out at the start, and segments that are suffixes of others.
  const Case cases[] = {
      {"aSbSabSbbS", "bSaSbaSabS", "", 'S', CrossMode::kEverything, 1},
      {"SaSaaSSaSS", "aaSSaSaaaS", "", 'S', CrossMode::kEverything, 2},
      {"abSbSSbS", "SbSabSaS", "", 'S', CrossMode::kEverything, 3},
      {"SbS", "abS", "", 'S', CrossMode::kEverything, 4},
      {"abSbS", "SbSaS", "", 'S', CrossMode::kEverything, 5},
      {"aaaSaaSaS", "baaSbaSbS", "", 'S', CrossMode::kEverything, 6},
      {"aaaSaaSaS", "baaSbaSbS", "", 'S', CrossMode::kRandomly, 7},
      {"ASaSAS", "bSBSaS", "", 'S', CrossMode::kEverything, 8},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ExpectSameAsReference(cases[i], "case " + std::to_string(i));
  }
}

// Many short segments over four letters: chains of replacements far
// outnumber the bytes, so stale index entries pile up and get swept.
TEST(EquivalenceTest, ManyReplacementsOnShortSegments) {
  std::mt19937_64 random(7);
  auto file = [&](int segments) {
    std::string text;
    for (int i = 0; i < segments; ++i) {
      const int length = 1 + static_cast<int>(random() % 6);
      for (int j = 0; j < length; ++j) text += "aAbB"[random() % 4];
      text += 'S';
    }
    return text;
  };
  for (int round = 0; round < 6; ++round) {
    Case c{file(800),
           file(800),
           "",
           'S',
           round % 2 ? CrossMode::kRandomly : CrossMode::kEverything,
           random()};
    ExpectSameAsReference(c, "round " + std::to_string(round));
  }
}

// A watcher that asks for fewer reports sees the same job: every list event
// and overwrite, the whole result in chunks, fills only at every n-th step
// and at the end of each pass.
TEST(EquivalenceTest, SparseReportsSeeTheSameJob) {
  std::mt19937_64 random(99);
  for (int round = 0; round < 300; ++round) {
    const std::string file1 = RandomText(random, "abS", 80);
    const std::string file2 = Mutate(random, file1, "abS");
    const JobInputs inputs{"f1", "f2", "dest", 'S', CrossMode::kEverything};
    RecordingObserver every_step(true, 1), sparse(true, 7);
    MemoryIo io1, io2;
    io1.files = io2.files = {{"f1", file1}, {"f2", file2}};
    CrossoverJob(inputs).Run(io1, every_step);
    CrossoverJob(inputs).Run(io2, sparse);
    EXPECT_EQ(io1.files["dest"], io2.files["dest"]);

    auto filtered = [](const std::vector<std::string>& events, bool keep_steps) {
      std::vector<std::string> kept;
      std::string appended;
      for (const auto& e : events) {
        if (e.rfind("result append ", 0) == 0) {
          appended += e.substr(14);
        } else if (keep_steps || (e.rfind("fill", 0) != 0 && e != "yield")) {
          kept.push_back(e);
        }
      }
      kept.push_back("appended " + appended);
      return kept;
    };
    EXPECT_EQ(filtered(every_step.events, false), filtered(sparse.events, false))
        << round;
    // Every fill the sparse watcher saw, the full one saw too, in order.
    std::vector<std::string> full_fills, sparse_fills;
    for (const auto& e : every_step.events) {
      if (e.rfind("fill", 0) == 0) full_fills.push_back(e);
    }
    for (const auto& e : sparse.events) {
      if (e.rfind("fill", 0) == 0) sparse_fills.push_back(e);
    }
    size_t matched = 0;
    for (const auto& fill : full_fills) {
      if (matched < sparse_fills.size() && fill == sparse_fills[matched]) ++matched;
    }
    EXPECT_EQ(matched, sparse_fills.size()) << round;
    EXPECT_EQ(every_step.last_fill, sparse.last_fill);
    // At most one report per 7 steps, plus one closing each of the six passes
    // and the yield after the crossed text is shown.
    EXPECT_LE(sparse.yields, (every_step.yields - 1) / 7 + 7) << round;
  }
}

}  // namespace
}  // namespace kav::engine::testing
