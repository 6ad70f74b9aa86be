#include "workbench/engine/recombiner.h"

#include <gtest/gtest.h>

#include <random>

namespace kav::engine {
namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// Everything-mode recombination done the plain way.
std::string PlainCross(std::string text, const Pairs& pairs) {
  for (const auto& [a, b] : pairs) {
    for (size_t at; (at = text.find(a)) != std::string::npos;)
      text.replace(at, b.size(), b);
  }
  return text;
}

// The views of `parts`, copied one after another into `buffer`.
SpanTable TableOf(const std::vector<std::string_view>& parts, std::string& buffer) {
  buffer.clear();
  for (std::string_view part : parts) buffer += part;
  SpanTable table(buffer.data());
  size_t at = 0;
  for (std::string_view part : parts) {
    table.push_back(std::string_view(buffer).substr(at, part.size()));
    at += part.size();
  }
  return table;
}

std::string IndexedCross(const std::string& text, const Pairs& pairs, uint64_t base,
                         size_t narrow_up_to = UINT32_MAX) {
  ByteString working(text.begin(), text.end());
  std::vector<std::string_view> a_parts, b_parts;
  for (const auto& [a, b] : pairs) {
    a_parts.push_back(a);
    b_parts.push_back(b);
  }
  std::string a_buffer, b_buffer;
  const SpanTable segments = TableOf(a_parts, a_buffer);
  const SpanTable partners = TableOf(b_parts, b_buffer);
  Recombiner recombiner(working, 'S', segments, partners, {}, base, size_t{1} << 20,
                        narrow_up_to);
  for (size_t k = 0; k < pairs.size(); ++k) {
    for (int64_t at; (at = recombiner.FindFirst(k)) >= 0;) recombiner.Replace(k, at);
  }
  return std::string(working.begin(), working.end());
}

// Random segment-shaped pairs over a tiny alphabet, on random texts. A base
// of 1 makes every anagram collide, which must not change any result. The
// longer shapes reach past the filter's first suffix levels and past the
// table of powers. Queues of eight-byte starts, which only texts of 4 GiB
// and more take, give the same results.
TEST(RecombinerTest, SameAsPlainSearchWithGoodAndCollidingHashes) {
  struct Shape {
    size_t max_length;  // of a segment, at least 2
    int rounds;
    int text_segments;
  };
  const Shape shapes[] = {{6, 2000, 12}, {40, 400, 30}, {5000, 40, 12}};
  std::mt19937_64 random(5);
  auto segment = [&](size_t length) {
    std::string s(length, 'a');
    for (size_t i = 0; i + 1 < length; ++i) s[i] = "ab"[random() % 2];
    if (length > 2 && random() % 3 == 0) s[0] = 'S';
    s.back() = 'S';
    return s;
  };
  for (const Shape& shape : shapes) {
    for (int round = 0; round < shape.rounds; ++round) {
      // Segments share a tail (their last few bytes) more often than chance.
      std::vector<std::string> storage;
      const int count = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < count; ++i) {
        const size_t length = 2 + random() % (shape.max_length - 1);
        std::string a = segment(length), b = segment(length);
        if (a == b) continue;
        storage.push_back(a);
        storage.push_back(b);
      }
      Pairs pairs;
      for (size_t i = 0; i + 1 < storage.size(); i += 2)
        pairs.emplace_back(storage[i], storage[i + 1]);
      std::string text;
      for (int i = 0; i < shape.text_segments; ++i) {
        switch (random() % 3) {
          case 0:  // a segment or partner, whole or its tail
            if (!storage.empty()) {
              const std::string& s = storage[random() % storage.size()];
              text += random() % 2 ? s : s.substr(random() % s.size());
              break;
            }
            [[fallthrough]];
          case 1:
            text += segment(2 + random() % (shape.max_length + 7));
            break;
          default:
            text += "abcS"[random() % 4];
        }
      }
      const std::string expected = PlainCross(text, pairs);
      for (uint64_t base : {uint64_t{0}, uint64_t{1}}) {
        ASSERT_EQ(IndexedCross(text, pairs, base), expected)
            << "max length " << shape.max_length << " round " << round << " base "
            << base;
      }
      ASSERT_EQ(IndexedCross(text, pairs, 0, 0), expected)
          << "eight-byte starts, max length " << shape.max_length << " round " << round;
    }
  }
}

// Occurrences that replacements create come before, between and after
// those the text held from the start, for the same pair and for later
// ones; each is taken first when it is the first.
TEST(RecombinerTest, CreatedOccurrencesTakeTheirTurn) {
  struct Case {
    std::string text;
    Pairs pairs;
  };
  const Case cases[] = {
      {"aSbS", {{"aS", "bS"}, {"bS", "aS"}}},      // created before the text's own
      {"bSaS", {{"aS", "bS"}, {"bS", "aS"}}},      // after it
      {"aSbSaSbS", {{"aS", "bS"}, {"bS", "aS"}}},  // in between
      {"aSaS", {{"aS", "bS"}, {"bS", "aS"}}},      // none of its own
      {"aaSbaS", {{"aaS", "abS"}, {"bS", "aS"}}},  // a suffix of the partner
      {"abSaaSbS", {{"aaS", "abS"}, {"bS", "aS"}, {"aS", "bS"}}},
      {"aSbSaS", {{"aS", "bS"}, {"bS", "aS"}, {"aS", "bS"}}},  // the same segment again
  };
  for (const Case& c : cases) {
    const std::string expected = PlainCross(c.text, c.pairs);
    for (uint64_t base : {uint64_t{0}, uint64_t{1}}) {
      EXPECT_EQ(IndexedCross(c.text, c.pairs, base), expected)
          << c.text << " base " << base;
    }
  }
}

}  // namespace
}  // namespace kav::engine
