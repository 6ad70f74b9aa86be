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

std::string IndexedCross(const std::string& text, const Pairs& pairs, uint64_t base) {
  ByteString working(text.begin(), text.end());
  Recombiner recombiner(working, 'S', pairs, {}, base);
  for (size_t k = 0; k < pairs.size(); ++k) {
    for (int64_t at; (at = recombiner.FindFirst(k)) >= 0;) recombiner.Replace(k, at);
  }
  return std::string(working.begin(), working.end());
}

// Random segment-shaped pairs over a tiny alphabet, on random texts. A base
// of 1 makes every anagram collide, which must not change any result.
TEST(RecombinerTest, SameAsPlainSearchWithGoodAndCollidingHashes) {
  std::mt19937_64 random(5);
  auto segment = [&](size_t length) {
    std::string s(length, 'a');
    for (size_t i = 0; i + 1 < length; ++i) s[i] = "ab"[random() % 2];
    if (length > 2 && random() % 3 == 0) s[0] = 'S';
    s.back() = 'S';
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> storage;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      const size_t length = 2 + random() % 5;
      std::string a = segment(length), b = segment(length);
      if (a == b) continue;
      storage.push_back(a);
      storage.push_back(b);
    }
    Pairs pairs;
    for (size_t i = 0; i + 1 < storage.size(); i += 2)
      pairs.emplace_back(storage[i], storage[i + 1]);
    std::string text;
    for (int i = 0; i < 12; ++i)
      text +=
          random() % 2 ? segment(2 + random() % 9) : std::string(1, "abcS"[random() % 4]);
    const std::string expected = PlainCross(text, pairs);
    for (uint64_t base : {uint64_t{0}, uint64_t{1}}) {
      ASSERT_EQ(IndexedCross(text, pairs, base), expected)
          << "round " << round << " base " << base;
    }
  }
}

}  // namespace
}  // namespace kav::engine
