#include "tests/workbench/engine/job_fixtures.h"

#include <algorithm>
#include <optional>

#include "platform/error.h"

namespace kav::engine::testing {

namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(std::string bytes, bool sizeable, std::optional<int64_t> reported_size)
      : bytes_(std::move(bytes)), sizeable_(sizeable), reported_size_(reported_size) {}
  // Size() throws kIoError for paths in `unsizeable`; otherwise a reported size wins over the real
  // length, so Size() and the bytes Read() can disagree.
  int64_t Size() override {
    if (!sizeable_) throw Error(ErrorKind::kIoError, "size refused");
    return reported_size_.value_or(static_cast<int64_t>(bytes_.size()));
  }
  size_t Read(char* buffer, size_t count) override {
    // The count is capped at the bytes left, so `position_` never passes the end, and a read at
    // the end returns 0, which callers take as end of file.
    const size_t n = std::min(count, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, n, buffer);
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  bool sizeable_;
  std::optional<int64_t> reported_size_;
  size_t position_ = 0;
};

class MemorySink : public ByteSink {
 public:
  // Holds a reference to the map's string, so each Write shows up in `files` at once.
  explicit MemorySink(std::string& file) : file_(file) {}
  void Write(std::string_view bytes) override {
    // The file grows only when a write runs past its end. Writing starts at 0 without truncating,
    // so writing "xy" over "abcdef" leaves "xycdef".
    if (file_.size() < position_ + bytes.size()) file_.resize(position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(),
              file_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += bytes.size();
  }
  void Close() override {}
  // This counts bytes written through this sink, not the file's size.
  int64_t Written() const override { return static_cast<int64_t>(position_); }

 private:
  std::string& file_;
  size_t position_ = 0;
};

const char* Name(ListId id) {
  switch (id) {
    case ListId::kSegList1:
      return "SegList1";
    case ListId::kSegList2:
      return "SegList2";
    case ListId::kLinkage1:
      return "Linkage1";
    case ListId::kLinkage2:
      return "Linkage2";
  }
  // This is reached only for a value outside the four enumerators.
  return "?";
}

// Each byte becomes two lowercase digits, high nibble first: 0xA5 gives "a5"; the unsigned char
// keeps bytes above 127 from shifting negative.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// std::to_string prints six decimals, so 3.0 gives "3.000000".
std::string Number(double value) {
  std::string text = std::to_string(value);
  return text;
}

}  // namespace

std::unique_ptr<ByteSource> MemoryIo::OpenSource(const std::string& path) {
  // `unopenable` is checked first, so a refused path reports access denied even when it is absent
  // from `files`.
  if (unopenable.count(path)) throw Error(ErrorKind::kAccessDenied, path + ": refused");
  auto it = files.find(path);
  if (it == files.end()) throw Error(ErrorKind::kFileNotFound, path + ": not found");
  const auto reported = reported_sizes.find(path);
  // MemorySource takes its bytes by value, so later changes to `files` do not reach a source that
  // is already open.
  return std::make_unique<MemorySource>(
      it->second, !unsizeable.count(path),
      reported == reported_sizes.end() ? std::nullopt : std::optional(reported->second));
}

std::unique_ptr<ByteSink> MemoryIo::OpenDestination(const std::string& path) {
  if (unopenable.count(path)) throw Error(ErrorKind::kAccessDenied, path + ": refused");
  // operator[] creates an empty file for a new path.
  return std::make_unique<MemorySink>(files[path]);
}

double MemoryIo::Draw() {
  ++draws;
  // `draws` counts every call. With coins {0.2, 0.7}, calls one and two return 0.2 and 0.7, and
  // call three draws from `generator`.
  if (static_cast<size_t>(draws) <= coins.size())
    return coins[static_cast<size_t>(draws) - 1];
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void RecordingObserver::ListCleared(ListId id) {
  events.push_back(std::string("clear ") + Name(id));
}
void RecordingObserver::EntryInserted(ListId id, int64_t position) {
  events.push_back(std::string("insert ") + Name(id) + " " + std::to_string(position));
}
void RecordingObserver::EntryRemoved(ListId id, int64_t position) {
  events.push_back(std::string("remove ") + Name(id) + " " + std::to_string(position));
}
void RecordingObserver::ResultCleared() { events.push_back("result cleared"); }
void RecordingObserver::ResultAppended(std::string_view bytes) {
  // With steps off, appends are dropped entirely, while fills still set `last_fill` and yields
  // still count.
  if (record_steps_) events.push_back("result append " + Hex(bytes));
}
void RecordingObserver::ResultOverwritten(int64_t position, std::string_view bytes) {
  events.push_back("result overwrite " + std::to_string(position) + " " + Hex(bytes));
}
void RecordingObserver::ResultShown(std::string_view text) {
  events.push_back("result shown " + Hex(text));
}
void RecordingObserver::BarScale(double total) {
  last_scale = total;
  events.push_back("scale " + Number(total));
}
void RecordingObserver::BarFill(double done) {
  last_fill = done;
  if (record_steps_) events.push_back("fill " + Number(done));
}
void RecordingObserver::Yield() {
  ++yields;
  if (record_steps_) events.push_back("yield");
}

std::vector<std::string> Entries(const ListView& list) {
  std::vector<std::string> entries;
  for (int64_t i = 0; i < list.size(); ++i) entries.emplace_back(list.at(i));
  return entries;
}

}  // namespace kav::engine::testing
