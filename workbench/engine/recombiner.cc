#include "workbench/engine/recombiner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>

#include "workbench/engine/two_cores.h"

namespace kav::engine {

namespace {

// Polynomial hashes modulo the Mersenne prime 2^61 - 1, built from the last
// byte backwards: hash(c + s) = c * base^|s| + hash(s).
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;
// Powers of the base kept in a table: hashing a suffix then has no chain of
// multiplications from byte to byte. Longer suffixes compute theirs.
constexpr size_t kPowerTable = 4096;

// A walk back from a split byte stops at the first of the lengths 4, 8,
// 16 ... whose suffix no longer pattern has.
constexpr uint32_t kFirstLevel = 4;

// Walks over a partner fetch their levels' lines up to this length first.
constexpr size_t kFetchLevelsUpTo = 64;

// Building the index breathes after about this many bytes of work.
constexpr size_t kBytesPerBreath = size_t{1} << 19;

bool IsLevel(size_t n) { return n >= kFirstLevel && (n & (n - 1)) == 0; }

uint64_t MulMod(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  uint64_t r =
      static_cast<uint64_t>(product & kModulus) + static_cast<uint64_t>(product >> 61);
  if (r >= kModulus) r -= kModulus;
  return r;
}

// A sum of terms byte * power, each under 2^69, modulo kModulus: a sum of
// a segment's terms folds once where its value is wanted, not at each byte.
uint64_t FoldSum(Wide sum) {
  uint64_t r = static_cast<uint64_t>(sum & kModulus);
  sum >>= 61;
  r += static_cast<uint64_t>(sum & kModulus) + static_cast<uint64_t>(sum >> 61);
  while (r >= kModulus) r -= kModulus;
  return r;
}

// base^i, asked for i = 0, 1, 2 ... in turn: from the table, then by
// multiplying the last power past it, which `beyond` keeps.
uint64_t PowerAt(const std::vector<uint64_t>& table, uint64_t base, size_t i,
                 uint64_t& beyond) {
  if (i < table.size()) return table[i];
  beyond = MulMod(i == table.size() ? table.back() : beyond, base);
  return beyond;
}

}  // namespace

// Kept in blocks: growing never copies them, nor needs twice their memory.
// Positions take four bytes, and four more only in a text of 4 GiB or more.
// Two cores fill two lists that lie side by side: each list has cache lines
// of its own, so one core's adds do not take the other's line away.
class alignas(64) Recombiner::FoundList {
 public:
  explicit FoundList(size_t text_size) : wide_(text_size > UINT32_MAX) {}
  void Add(uint32_t id, int64_t start) {
    if (used_ == kBlock) {
      blocks_.emplace_back(kBlock);
      if (wide_) highs_.emplace_back(kBlock);
      used_ = 0;
    }
    const auto position = static_cast<uint64_t>(start);
    blocks_.back()[used_] = Entry{id, static_cast<uint32_t>(position)};
    if (wide_) highs_.back()[used_] = static_cast<uint32_t>(position >> 32);
    ++used_;
    ++size_;
  }
  size_t size() const { return size_; }
  // Gives back the last block's room past its candidates.
  void Trim() {
    if (blocks_.empty()) return;
    blocks_.back().Release(used_, kBlock);
    if (wide_) highs_.back().Release(used_, kBlock);
  }
  // Calls on_each(pattern, start) for every candidate in order, and
  // ahead(pattern) for the candidate a few places on, so that what on_each
  // will read can be fetched meanwhile; `breathe`, when given, after each
  // block.
  template <typename OnEach, typename Ahead>
  void ForEach(OnEach on_each, Ahead ahead, const std::function<void()>& breathe) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      Visit(b, on_each, ahead);
      if (breathe) breathe();
    }
  }
  // ForEach, freeing each block once it has been visited.
  template <typename OnEach, typename Ahead>
  void Drain(OnEach on_each, Ahead ahead, const std::function<void()>& breathe) {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      Visit(b, on_each, ahead);
      blocks_[b] = ZeroedArray<Entry>();
      if (wide_) highs_[b] = ZeroedArray<uint32_t>();
      if (breathe) breathe();
    }
    blocks_.clear();
    highs_.clear();
    used_ = kBlock;
    size_ = 0;
  }

 private:
  struct Entry {
    uint32_t id, low;
  };
  template <typename OnEach, typename Ahead>
  void Visit(size_t b, OnEach& on_each, Ahead& ahead) const {
    constexpr size_t kAhead = 8;
    const size_t count = b + 1 == blocks_.size() ? used_ : kBlock;
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) ahead(blocks_[b][i + kAhead].id);
      const Entry& e = blocks_[b][i];
      const uint64_t high = wide_ ? highs_[b][i] : 0;
      on_each(e.id, static_cast<int64_t>(high << 32 | e.low));
    }
  }

  // A huge page each: one fault fills a whole block. A smaller block would
  // still take a huge page, cleared whole, and give most of it back.
  static constexpr size_t kBlock = kHugePage / sizeof(Entry);
  const bool wide_;
  std::vector<ZeroedArray<Entry>> blocks_;
  std::vector<ZeroedArray<uint32_t>> highs_;
  size_t used_ = kBlock;
  size_t size_ = 0;
};

Recombiner::Recombiner(ByteString& text, unsigned char split, const SpanTable& segments,
                       const SpanTable& partners, const std::function<void()>& breathe,
                       uint64_t hash_base, size_t two_core_from, size_t narrow_up_to)
    : text_(text), split_(split), segments_(segments), partners_(partners) {
  // A base drawn per job: no input can be built to collide on purpose, and a
  // collision found anyway switches to plain searching, so results never
  // depend on it.
  base_ = hash_base;
  if (base_ == 0) {
    std::random_device device;
    base_ = (static_cast<uint64_t>(device()) << 21 ^ device()) % (kModulus - 257) + 257;
  }

  for (size_t k = 0; k < segments.size(); ++k) {
    const size_t length = segments[k].size();
    max_length_ = std::max(max_length_, length);
    for (size_t d = kFirstLevel; d < length; d *= 2) ++suffix_keys_;
  }
  position_bits_ = static_cast<unsigned>(std::bit_width(text_.size()));
  wide_text_ = text_.size() > std::min<size_t>(narrow_up_to, UINT32_MAX);
  by_hash_ = HashIndex(segments.size());
  walk_filter_.Reset(segments.size() + suffix_keys_);
  powers_.resize(std::min<size_t>(max_length_, kPowerTable) + 1);
  powers_[0] = 1;
  for (size_t i = 1; i < powers_.size(); ++i) powers_[i] = MulMod(powers_[i - 1], base_);
  for (size_t i = 0; i < kShortLengths; ++i) {
    short_patterns_[i].Reset(size_t{1} << (8 * (i + 1)));
  }

  AddPatterns(two_core_from, breathe);
  if (brute_force_) return;
  FindFirstStarts(two_core_from, breathe);
  if (brute_force_) return;
  // Queued starts are compacted once they take more bytes than a sixteenth
  // of the text and the patterns, and more than sixteen per live start: at
  // twice the live ones in eight-byte starts, four times in four-byte ones.
  const size_t start_bytes = wide_text_ ? sizeof(int64_t) : sizeof(uint32_t);
  compact_base_ =
      std::max<size_t>(4096, (text_.size() + patterns_.size()) / 16 / start_bytes);
  compact_growth_ = 16 / start_bytes;
  compact_at_ = std::max(compact_base_, compact_growth_ * queued_);
}

void Recombiner::AddPatterns(size_t two_core_from, const std::function<void()>& breathe) {
  // Each pair's segment is hashed first, on two cores when there is much of
  // it; the patterns are then added in pair order, with each look-up
  // fetched a few pairs ahead.
  ZeroedArray<uint64_t> hashes(segments_.size());
  size_t total_bytes = 0;
  for (size_t k = 0; k < segments_.size(); ++k) total_bytes += segments_[k].size();
  size_t middle_pair = segments_.size();
  if (total_bytes >= std::max<size_t>(two_core_from, 2)) {
    size_t bytes = 0;
    for (middle_pair = 0; bytes < total_bytes / 2; ++middle_pair) {
      bytes += segments_[middle_pair].size();
    }
  }
  // The second core keeps a filter of its own, merged when both are done.
  const bool two_cores = middle_pair < segments_.size();
  LevelFilter second_filter;
  if (two_cores) second_filter.Reset(segments_.size() + suffix_keys_);
  OnTwoCores(
      [&](const std::function<void()>& pause) {
        HashSegments(0, middle_pair, hashes, walk_filter_, pause);
      },
      [&] { HashSegments(middle_pair, segments_.size(), hashes, second_filter, {}); },
      two_cores, breathe);
  if (two_cores) walk_filter_.Merge(second_filter);
  second_filter = LevelFilter();

  pattern_of_pair_ = ZeroedArray<uint32_t>(segments_.size());
  patterns_.reserve(segments_.size());
  constexpr size_t kAhead = 8;
  for (uint32_t k = 0; k < segments_.size() && !brute_force_; ++k) {
    if (k + kAhead < segments_.size()) {
      const std::string_view ahead = segments_[k + kAhead];
      by_hash_.Prefetch(static_cast<uint32_t>(ahead.size()), hashes[k + kAhead]);
      // Adding a pattern reads its bytes when it is short, and when it is
      // the same as one added before, which in list order is most often
      // the one just before it.
      if (ahead.size() <= kShortLengths + 1 ||
          hashes[k + kAhead] == hashes[k + kAhead - 1]) {
        FetchEnds(ahead);
      }
    }
    pattern_of_pair_[k] = AddPattern(k, hashes[k]);
    patterns_[pattern_of_pair_[k]].last_use = k;
    if (k % 8192 == 8191 && breathe) breathe();
  }
  hashes = ZeroedArray<uint64_t>();
  if (breathe) breathe();
}

void Recombiner::FindFirstStarts(size_t two_core_from,
                                 const std::function<void()>& breathe) {
  // The first walk over the text takes two cores on a large text: each half
  // finds its candidates in text order, and the halves join in order.
  FoundList first_half(text_.size()), second_half(text_.size());
  const size_t middle = text_.size() >= std::max<size_t>(two_core_from, 2)
                            ? text_.size() / 2
                            : text_.size();
  OnTwoCores(
      [&](const std::function<void()>& pause) {
        FindInRange(0, middle, first_half, pause);
      },
      [&] { FindInRange(middle, text_.size(), second_half, {}); }, middle < text_.size(),
      breathe);
  first_half.Trim();
  second_half.Trim();
  GroupFirstStarts(first_half, second_half, breathe);
  if (breathe) breathe();
}

void Recombiner::FindInRange(size_t from, size_t to, FoundList& found,
                             const std::function<void()>& breathe) const {
  size_t since_breath = from;
  const char* data = text_.data();
  const char* end = data + to;
  // The table's look-ups wait on memory. Each walk's keys are only fetched
  // while it runs, and looked up after the next walk: the two walks' keys
  // are then on their way at once. Candidates still come in text order.
  struct Keys {
    int64_t end = -1;
    WalkKeys keys;
  };
  Keys both[2];
  size_t walking_now = 0;  // both[walking_now] walks, the other waits
  auto look_up = [&](Keys& walked) {
    for (const auto& [length, hash] : walked.keys) {
      const uint32_t id = by_hash_.Find(length, hash);
      if (id != HashIndex::kAbsent) found.Add(id, walked.end + 1 - length);
    }
    walked.keys.clear();
  };
  for (const char* p = data + from;
       (p = static_cast<const char*>(
            std::memchr(p, split_, static_cast<size_t>(end - p)))) != nullptr;
       ++p) {
    Keys& walking = both[walking_now];
    walking.end = p - data;
    Walk walk = StartWalk();
    WalkBack(data, walking.end - 1, walk, Gather(walking.keys));
    look_up(both[walking_now ^ 1]);
    walking_now ^= 1;
    if (breathe && static_cast<size_t>(p - data) >= since_breath + kBytesPerBreath) {
      breathe();
      since_breath = static_cast<size_t>(p - data);
    }
  }
  look_up(both[walking_now ^ 1]);  // the last walk's
}

void Recombiner::GroupFirstStarts(FoundList& first_half, FoundList& second_half,
                                  const std::function<void()>& breathe) {
  const size_t total = first_half.size() + second_half.size();
  // Positions into it are 32-bit; beyond that, plain searching.
  if (total > UINT32_MAX) {
    brute_force_ = true;
    return;
  }
  // A counting sort by pattern keeps each pattern's starts in text order:
  // its group holds the first half's, then the second half's. Each half is
  // counted and placed by a core of its own, the first in the patterns'
  // `end`, the second in their `queue`, which no queue uses yet. The first
  // half's groups are laid out in the order their patterns first occur:
  // filling them in text order then touches the array from its front to its
  // back, while the candidates' blocks are freed as fast.
  const bool two_cores = second_half.size() > 0;
  std::vector<uint32_t, GrowingAllocator<uint32_t>> by_first_start;
  auto fetch_pattern = [this](uint32_t id) { __builtin_prefetch(&patterns_[id]); };
  OnTwoCores(
      [&](const std::function<void()>& pause) {
        first_half.ForEach(
            [&](uint32_t id, int64_t) {
              if (patterns_[id].end++ == 0) by_first_start.push_back(id);
            },
            fetch_pattern, pause);
      },
      [&] {
        second_half.ForEach([&](uint32_t id, int64_t) { ++patterns_[id].queue; },
                            fetch_pattern, {});
      },
      two_cores, breathe);
  uint32_t offset = 0;
  auto place = [&](Pattern& pattern) {
    const uint32_t first_count = pattern.end;
    pattern.next = pattern.end = offset;
    offset += first_count;
    const uint32_t second_count = pattern.queue;
    pattern.queue = offset;
    offset += second_count;
  };
  // Patterns only the second half holds go first, then the others.
  if (two_cores) {
    for (Pattern& pattern : patterns_) {
      if (pattern.end == 0 && pattern.queue != 0) place(pattern);
    }
  }
  for (const uint32_t id : by_first_start) place(patterns_[id]);
  decltype(by_first_start)().swap(by_first_start);
  first_starts_ = TextPositions(total, text_.size());
  OnTwoCores(
      [&](const std::function<void()>& pause) {
        first_half.Drain(
            [this](uint32_t id, int64_t start) {
              first_starts_.Set(patterns_[id].end++, start);
            },
            fetch_pattern, pause);
      },
      [&] {
        second_half.Drain(
            [this](uint32_t id, int64_t start) {
              first_starts_.Set(patterns_[id].queue++, start);
            },
            fetch_pattern, {});
      },
      two_cores, breathe);
  // The second half's place has stopped at each group's end, whether it
  // filled any of it or not; a pattern without candidates has all at 0.
  for (Pattern& pattern : patterns_) {
    pattern.end = pattern.queue;
    pattern.queue = 0;
  }
}

void Recombiner::OnTwoCores(const std::function<void(const std::function<void()>&)>& here,
                            const std::function<void()>& there, bool two_cores,
                            const std::function<void()>& breathe) {
  std::future<void> worker;
  if (two_cores) worker = StartOnSecondCore(there);
  here(breathe);
  if (two_cores) AwaitBreathing(worker, breathe);
}

void Recombiner::HashSegments(size_t from, size_t to, ZeroedArray<uint64_t>& hashes,
                              LevelFilter& filter,
                              const std::function<void()>& breathe) const {
  size_t since_breath = 0;
  LevelFilter::LateSets late(filter);
  // A suffix at a level: its line, and that a longer pattern has it.
  size_t line = 0;
  auto add_level = [&](uint32_t level, uint64_t hash) {
    line = filter.LineOf(level, hash);
    late.Set(LevelFilter::Longer(line, level, hash));
  };
  // Segments lie all over their file: the last byte of each, where its
  // hashing starts, is fetched a few segments ahead.
  constexpr size_t kAhead = 4;
  for (size_t k = from; k < to; ++k) {
    if (k + kAhead < to) {
      const std::string_view ahead = segments_[k + kAhead];
      if (!ahead.empty()) __builtin_prefetch(ahead.data() + ahead.size() - 1);
    }
    const std::string_view bytes = segments_[k];
    const auto length = static_cast<uint32_t>(bytes.size());
    // Hashed from the last byte backwards, as the text is: from level to
    // level while the table has the powers, then a byte at a time.
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + length;
    const auto in_table = static_cast<uint32_t>(std::min<size_t>(length, powers_.size()));
    Wide sum = 0;
    uint32_t len = 0;  // bytes hashed
    for (uint32_t level = kFirstLevel; len < in_table; level *= 2) {
      for (const uint32_t stop = std::min(level, in_table); len < stop; ++len) {
        sum += static_cast<Wide>(end[-1 - static_cast<int64_t>(len)]) * powers_[len];
      }
      if (len == level && len < length) add_level(len, FilterKey(sum));
    }
    uint64_t beyond = 0;
    for (; len < length; ++len) {
      sum += static_cast<Wide>(end[-1 - static_cast<int64_t>(len)]) *
             PowerAt(powers_, base_, len, beyond);
      if (len + 1 < length && IsLevel(len + 1)) add_level(len + 1, FilterKey(sum));
    }
    hashes[k] = FoldSum(sum);
    // The segment itself, in the line of its last level: its own length
    // when that is a level.
    if (length >= kFirstLevel) {
      if (IsLevel(length)) line = filter.LineOf(length, FilterKey(sum));
      late.Set(LevelFilter::End(line, length, FilterKey(sum)));
    }
    since_breath += length + 64;
    if (since_breath >= kBytesPerBreath && breathe) {
      breathe();
      since_breath = 0;
    }
  }
}

uint32_t Recombiner::AddPattern(uint32_t k, uint64_t hash) {
  const std::string_view bytes = segments_[k];
  const auto length = static_cast<uint32_t>(bytes.size());
  const auto id = static_cast<uint32_t>(patterns_.size());
  const uint32_t found = by_hash_.Insert(length, hash, id);
  if (found != id) {
    // The same segment again, or a different one with the same hash.
    if (BytesOf(patterns_[found]) != bytes) brute_force_ = true;
    return found;
  }
  patterns_.push_back(Pattern{k, k});
  if (length <= kShortLengths + 1) {
    uint32_t key = 0;
    for (uint32_t i = 0; i + 1 < length; ++i) {
      key = key << 8 | static_cast<unsigned char>(bytes[i]);
    }
    short_patterns_[length - 2].Set(key);
  }
  return id;
}

void Recombiner::Push(uint32_t id, int64_t start) {
  Pattern& pattern = patterns_[id];
  if (pattern.last_use < current_pair_) return;
  OnQueues([&](auto& set) {
    if (pattern.queue == 0) {
      set.queues.emplace_back();
      queue_owners_.push_back(id);
      pattern.queue = static_cast<uint32_t>(set.queues.size());
    }
    set.queues[pattern.queue - 1].Add(start);
  });
  ++queued_;
}

template <typename OnKey>
void Recombiner::WalkBack(const char* data, int64_t from, Walk& walk,
                          OnKey on_key) const {
  // The walk's state in locals, which the loop keeps in registers.
  Wide sum = walk.sum;
  uint32_t length = walk.length;
  uint32_t short_key = walk.key;
  size_t line = walk.line;
  bool open = walk.open;
  // Below the longest pattern and the end of the table of powers, a byte's
  // power comes from the table and the walk may go on.
  const auto in_table = static_cast<int64_t>(std::min(max_length_, powers_.size()));
  for (int64_t i = from; i >= 0; --i) {
    if (length >= kFirstLevel) {
      // Most bytes lie between two levels: their powers come from the table,
      // their keys' bits lie in the last level's line, and only a split byte
      // ends the walk there. They take a loop of their own.
      const int64_t before_level = (int64_t{1} << std::bit_width(length)) - 1 - length;
      const int64_t stop =
          i - std::clamp<int64_t>(std::min(before_level, in_table - length), 0, i + 1);
      for (; i > stop; --i) {
        const uint64_t power = powers_[length];
        ++length;
        const auto c = static_cast<unsigned char>(data[i]);
        sum += static_cast<Wide>(c) * power;
        if (walk_filter_.Has(LevelFilter::End(line, length, FilterKey(sum)))) {
          on_key(length, FoldSum(sum));
        }
        if (c == split_) {
          open = false;
          break;
        }
      }
      if (!open || i < 0) break;
    }
    // A level, a short length, or a byte past the table.
    uint64_t power;
    if (length < in_table) {
      power = powers_[length];
    } else if (length >= max_length_) {
      open = false;
      break;
    } else {
      power = PowerAt(powers_, base_, length, walk.beyond);
    }
    ++length;
    const auto c = static_cast<unsigned char>(data[i]);
    sum += static_cast<Wide>(c) * power;
    bool longer = true;
    if (length <= kShortLengths + 1) {
      short_key |= uint32_t{c} << (8 * (length - 2));
      if (short_patterns_[length - 2].Has(short_key)) on_key(length, FoldSum(sum));
    } else {
      const uint64_t key = FilterKey(sum);
      const bool level = IsLevel(length);
      if (level) line = walk_filter_.LineOf(length, key);
      if (walk_filter_.Has(LevelFilter::End(line, length, key))) {
        on_key(length, FoldSum(sum));
      }
      longer = !level || walk_filter_.Has(LevelFilter::Longer(line, length, key));
    }
    // A second split byte ends every segment-shaped span.
    if (c == split_ || !longer) {
      open = false;
      break;
    }
  }
  walk.sum = sum;
  walk.length = length;
  walk.key = short_key;
  walk.line = line;
  walk.open = open;
}

void Recombiner::FetchLevelLines(const char* data, int64_t from, const Walk& walk) const {
  Wide sum = walk.sum;
  uint32_t length = walk.length;
  const size_t up_to = std::min({max_length_, powers_.size(), kFetchLevelsUpTo});
  for (int64_t i = from; i >= 0 && length < up_to; --i) {
    const auto c = static_cast<unsigned char>(data[i]);
    sum += static_cast<Wide>(c) * powers_[length];
    ++length;
    if (IsLevel(length)) {
      walk_filter_.FetchLine(walk_filter_.LineOf(length, FilterKey(sum)));
    }
    if (c == split_) break;
  }
}

template <typename OnFound>
void Recombiner::WalkEndingAt(int64_t end, OnFound on_found) const {
  if (static_cast<unsigned char>(text_[end]) != split_) return;
  Walk walk = StartWalk();
  WalkBack(text_.data(), end - 1, walk,
           LookUp([&](uint32_t id, uint32_t length) { on_found(id, end + 1 - length); }));
}

void Recombiner::IndexEndingAt(int64_t end) {
  WalkEndingAt(end, [this](uint32_t id, int64_t start) { Push(id, start); });
}

bool Recombiner::Holds(const Pattern& pattern, int64_t position) const {
  const std::string_view bytes = BytesOf(pattern);
  return position >= 0 && static_cast<size_t>(position) + bytes.size() <= text_.size() &&
         std::memcmp(text_.data() + position, bytes.data(), bytes.size()) == 0;
}

void Recombiner::FetchAhead(size_t k) const {
  // Pairs are asked for in order and each one's look-ups wait on memory:
  // fetch what pair k + 4 will read, in three steps that each read only
  // what the step before fetched.
  constexpr size_t kFar = 16, kNear = 8, kNext = 4;
  const size_t n = pattern_of_pair_.size();
  if (k + kFar < n) __builtin_prefetch(&patterns_[pattern_of_pair_[k + kFar]]);
  if (k + kNear < n) {
    const Pattern& pattern = patterns_[pattern_of_pair_[k + kNear]];
    if (pattern.next != pattern.end) first_starts_.Prefetch(pattern.next);
    FetchEnds(BytesOf(pattern));
    FetchEnds(partners_[k + kNear]);
  }
  if (k + kNext < n) {
    const Pattern& pattern = patterns_[pattern_of_pair_[k + kNext]];
    if (pattern.next != pattern.end) {
      FetchText(first_starts_[pattern.next], BytesOf(pattern).size());
    }
  }
}

template <typename Queue>
Recombiner::Candidate Recombiner::FirstCandidate(const Pattern& pattern,
                                                 const Queue* queue) const {
  const bool first_left = pattern.next != pattern.end;
  if (queue != nullptr && !queue->empty() &&
      (!first_left || queue->Front() < first_starts_[pattern.next])) {
    return Candidate{queue->Front(), true};
  }
  return Candidate{first_left ? first_starts_[pattern.next] : -1, false};
}

int64_t Recombiner::FindFirst(size_t k) {
  if (brute_force_) {
    current_pair_ = k;
    const size_t found = text_.find(segments_[k]);
    return found == ByteString::npos ? -1 : static_cast<int64_t>(found);
  }
  if (k != current_pair_ || k == 0) FetchAhead(k);
  current_pair_ = k;
  Pattern& pattern = patterns_[pattern_of_pair_[k]];
  return OnQueues([&](auto& set) -> int64_t {
    // Entries go stale when the text changes under them; drop them on the way.
    auto* queue = pattern.queue != 0 ? &set.queues[pattern.queue - 1] : nullptr;
    if (queue != nullptr && !queue->is_open()) queue->Open(set.spare, position_bits_);
    for (;;) {
      const auto [start, from_queue] = FirstCandidate(pattern, queue);
      if (start < 0) return -1;
      // The text at the candidates that may come next is fetched meanwhile.
      const auto fetch = [this, size = BytesOf(pattern).size()](int64_t next) {
        FetchText(next, size);
      };
      if (pattern.next + 1 < pattern.end) fetch(first_starts_[pattern.next + 1]);
      if (queue != nullptr) queue->AheadOfFront(fetch);
      if (Holds(pattern, start)) {
        found_ = Found{k, start, from_queue};
        return start;
      }
      DropCandidate(pattern, from_queue);
    }
  });
}

void Recombiner::DropCandidate(Pattern& pattern, bool from_queue) {
  if (from_queue) {
    OnQueues([&](auto& set) { set.queues[pattern.queue - 1].Pop(); });
    --queued_;
  } else {
    ++pattern.next;
  }
}

void Recombiner::KeepNeeded(size_t k, const WalkKeys& keys, PatternEnds& found) const {
  found.clear();
  for (const auto& [length, hash] : keys) {
    const uint32_t id = by_hash_.Find(length, hash);
    if (id == HashIndex::kAbsent) continue;
    __builtin_prefetch(&patterns_[id]);
    found.emplace_back(id, length);
  }
  std::erase_if(found,
                [&](const auto& end) { return patterns_[end.first].last_use < k; });
}

void Recombiner::Replace(size_t k, int64_t position) {
  const std::string_view partner = partners_[k];
  const bool split_before = static_cast<unsigned char>(text_[position]) == split_;
  std::memcpy(text_.data() + position, partner.data(), partner.size());
  if (brute_force_) return;
  // The candidate FindFirst gave no longer holds: the partner differs from
  // the segment. Dropped now, before anything else is pushed, it is still
  // where FindFirst left it and need not be checked again.
  if (found_.pair == k && found_.start == position) {
    DropCandidate(patterns_[pattern_of_pair_[k]], found_.from_queue);
    found_.pair = SIZE_MAX;
  }
  // What ends at the partner's last byte: the partner's own suffixes, the
  // same at each replacement, then what the bytes before it lengthen.
  PartnerWalk& memo = partner_walk_;
  if (memo.pair != k) {
    memo.pair = k;
    memo.found.clear();
    memo.split_step_known = false;
    memo.split_step.clear();
    memo.walk = StartWalk();
    memo.walk.open =
        !partner.empty() && static_cast<unsigned char>(partner.back()) == split_;
    if (memo.walk.open) {
      const int64_t from = static_cast<int64_t>(partner.size()) - 2;
      FetchLevelLines(partner.data(), from, memo.walk);
      memo.keys.clear();
      WalkBack(partner.data(), from, memo.walk, Gather(memo.keys));
      KeepNeeded(k, memo.keys, memo.found);
    }
  }
  const int64_t end = position + static_cast<int64_t>(partner.size()) - 1;
  for (const auto& [id, length] : memo.found) Push(id, end + 1 - length);
  if (memo.walk.open && position > 0 &&
      static_cast<unsigned char>(text_[position - 1]) == split_) {
    if (!memo.split_step_known) {
      memo.split_step_known = true;
      Walk walk = memo.walk;
      const char split = static_cast<char>(split_);
      memo.keys.clear();
      WalkBack(&split, 0, walk, Gather(memo.keys));
      KeepNeeded(k, memo.keys, memo.split_step);
    }
    for (const auto& [id, length] : memo.split_step) Push(id, end + 1 - length);
  } else if (memo.walk.open) {
    Walk walk = memo.walk;
    WalkBack(text_.data(), position - 1, walk,
             LookUp([&](uint32_t id, uint32_t length) { Push(id, end + 1 - length); }));
  }
  if (!split_before && static_cast<unsigned char>(text_[position]) == split_) {
    IndexEndingAt(position);
  }
  if (queued_ > compact_at_) Compact();
}

void Recombiner::Compact() {
  queued_ = 0;
  OnQueues([&](auto& set) {
    for (size_t q = 0; q < set.queues.size(); ++q) {
      const Pattern& pattern = patterns_[queue_owners_[q]];
      auto& queue = set.queues[q];
      if (pattern.last_use < current_pair_) {
        queue = {};
        continue;
      }
      const size_t size = BytesOf(pattern).size();
      queue.Sweep([&](int64_t start) { return Holds(pattern, start); },
                  [&](int64_t start) { FetchText(start, size); }, set.spare,
                  position_bits_);
      queued_ += queue.size();
    }
  });
  compact_at_ = std::max(compact_base_, compact_growth_ * queued_);
}

}  // namespace kav::engine
