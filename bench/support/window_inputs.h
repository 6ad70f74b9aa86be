// What both window benches (the Qt window's and the Win32 window's) feed
// their jobs and read back, so that their figures compare.
#ifndef BENCH_SUPPORT_WINDOW_INPUTS_H_
#define BENCH_SUPPORT_WINDOW_INPUTS_H_

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kav::bench {

// Lines of words from a small vocabulary, so that many lines share a length
// and pair up.
inline std::string WordLines(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string word(2 + random() % 9, ' ');
    for (char& c : word) c = static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 128);
  while (text.size() < size) {
    const int count = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "4,16,64": sizes in MB.
inline std::vector<size_t> ParseSizes(const char* text) {
  std::vector<size_t> sizes;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    sizes.push_back(std::strtoul(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace kav::bench

#endif  // BENCH_SUPPORT_WINDOW_INPUTS_H_
