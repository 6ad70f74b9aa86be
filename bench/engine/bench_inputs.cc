/*
 * Builds the engine benchmarks' inputs, each cut or repeated to exactly the size asked. Generated
 * text draws seeded, skewed lines from a fixed 20,000-word vocabulary; generated binary is seeded
 * random bytes; real-world inputs are this machine's files, sorted by path and concatenated. File
 * 1 and file 2 differ by seed (100 or 200 plus `which`), or, for real-world binary, by skipping
 * the first `size` bytes of libraries. Datasets filters the four inputs by name, and TakeRunOption
 * parses the options both benchmarks share.
 */
#include "bench/engine/bench_inputs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace kav::bench {

namespace {

namespace fs = std::filesystem;

// Lines of words drawn with a Zipf-like skew, as prose and logs have them.
std::string GeneratedText(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> words;
  // The fixed seed gives both files the same words; only `random`, seeded per file, changes which
  // words appear.
  std::mt19937_64 vocabulary(42);
  for (int i = 0; i < 20000; ++i) {
    std::string word(2 + vocabulary() % 10, ' ');
    for (char& c : word) c = static_cast<char>('a' + vocabulary() % 26);
    // One word in eight starts with a capital: subtracting 32 turns 'a'..'z' into 'A'..'Z'.
    if (vocabulary() % 8 == 0) word[0] = static_cast<char>(word[0] - 32);
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    const int count = 1 + static_cast<int>(random() % 14);
    for (int i = 0; i < count; ++i) {
      // Rank r drawn with probability about 1/r.
      const double u = std::uniform_real_distribution<double>(0, 1)(random);
      // u = 0 gives pow 1 and rank 0, and u near 1 gives rank near 19,999; the min below keeps the
      // rank inside the vocabulary.
      const size_t rank = static_cast<size_t>(std::pow(20000.0, u)) - 1;
      if (i > 0) text += ' ';
      text += words[std::min(rank, words.size() - 1)];
    }
    text += '\n';
  }
  // The last line usually overruns `size`, so the cut text may not end in a newline.
  text.resize(size);
  return text;
}

std::string GeneratedBinary(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Files of this machine, concatenated in a fixed order until `size`.
std::string RealWorld(const std::vector<std::string>& roots,
                      const std::vector<std::string>& exts, size_t size, size_t skip) {
  std::vector<fs::path> files;
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Symlinks are left out, so only regular files count.
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      const std::string name = it->path().filename().string();
      for (const auto& ext : exts) {
        // The match is anywhere in the name: ".so" also takes "libx.so.6", and "README" takes
        // "README.md".
        if (name.find(ext) != std::string::npos) {
          files.push_back(it->path());
          break;
        }
      }
    }
  }
  // Sorting fixes the order, so one machine gives the same bytes on every run.
  std::sort(files.begin(), files.end());
  std::string out;
  size_t skipped = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    // Skipping goes by whole files, so file 2 starts at a file boundary at or past `skip` bytes.
    if (skipped < skip) {
      skipped += content.size();
      continue;
    }
    out += content;
    if (out.size() >= size) break;
  }
  // Too little on this machine: repeat what there is.
  if (out.empty()) out = "empty\n";
  while (out.size() < size) out += out.substr(0, size - out.size());
  out.resize(size);
  return out;
}

std::string TextOf(size_t size, int which) { return GeneratedText(size, 100 + which); }
std::string BinaryOf(size_t size, int which) {
  return GeneratedBinary(size, 200 + which);
}
std::string RealTextOf(size_t size, int which) {
  return which == 1 ? RealWorld({"/usr/include"}, {".h"}, size, 0)
                    : RealWorld({"/usr/share/perl", "/usr/share/perl5", "/usr/share/doc"},
                                {".pm", ".txt", "README", ".pl"}, size, 0);
}
std::string RealBinaryOf(size_t size, int which) {
  return RealWorld({"/usr/lib/x86_64-linux-gnu"}, {".so"}, size, which == 1 ? 0 : size);
}

}  // namespace

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream list(text);
  // "a,,b" gives an empty middle item; empty text gives none.
  for (std::string item; std::getline(list, item, ',');) items.push_back(item);
  return items;
}

bool TakeRunOption(const std::string& option, const std::string& value,
                   RunOptions& options) {
  if (option == "--sizes") {
    options.sizes_mb.clear();
    for (const auto& item : SplitList(value))
      options.sizes_mb.push_back(std::stoul(item));
  } else if (option == "--inputs") {
    options.wanted = SplitList(value);
  } else if (option == "--rounds") {
    options.rounds = std::max(1, std::stoi(value));
  } else {
    return false;
  }
  return true;
}

std::vector<Dataset> Datasets(const std::vector<std::string>& wanted) {
  const std::vector<Dataset> all = {
      {"generated text", '\n', TextOf},
      {"generated binary", 255, BinaryOf},
      {"real-world text", '\n', RealTextOf},
      {"real-world binary", 255, RealBinaryOf},
  };
  std::vector<Dataset> kept;
  for (const Dataset& dataset : all) {
    // Words match as substrings: "text" keeps both text inputs.
    if (wanted.empty() ||
        std::any_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
          return dataset.name.find(word) != std::string::npos;
        })) {
      kept.push_back(dataset);
    }
  }
  return kept;
}

}  // namespace kav::bench
