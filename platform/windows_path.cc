#include "platform/windows_path.h"

#include <filesystem>
#include <vector>

#include "platform/error.h"

namespace kav {

namespace {

// On Windows a drive map only moves the drives a test gives a folder of its
// own; every other path is used as it is.
#ifdef _WIN32
constexpr char kHostSeparator = '\\';
constexpr bool kUnmappedAsIs = true;
#else
constexpr char kHostSeparator = '/';
constexpr bool kUnmappedAsIs = false;
#endif

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// Host directory text without a trailing separator (but "/" stays "/").
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == kHostSeparator) dir.pop_back();
  return dir;
}

std::string CurrentDirectory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? "/" : cwd.string();
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string LastPart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) return path.substr(cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);
  return path;
}

void RefuseBadName(const std::string& path) {
  const size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (path.find_first_of("*?\"<>|", drive) != std::string::npos) {
    throw Error(ErrorKind::kInvalidArgument, path + ": bad file name");
  }
}

DriveMap DriveMap::FromEnvironment(const Lookup& getenv) {
  DriveMap map;
  if (kUnmappedAsIs) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (auto root = getenv(std::string("KAV_DRIVE_") + letter);
          root && !root->empty()) {
        map.SetRoot(letter, *root);
      }
    }
    return map;
  }
  std::string data_home;
  if (auto xdg = getenv("XDG_DATA_HOME"); xdg && !xdg->empty()) {
    data_home = *xdg;
  } else if (auto home = getenv("HOME"); home && !home->empty()) {
    data_home = *home + "/.local/share";
  } else {
    data_home = "/tmp";
  }
  std::string drive_c = data_home + "/kav/drive_c";
  map.SetRoot('C', drive_c);
  map.SetRoot('Z', "/");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (auto root = getenv(std::string("KAV_DRIVE_") + letter); root && !root->empty()) {
      map.SetRoot(letter, *root);
    }
  }
  // The default C: is ours to make; a configured root is the user's to make.
  if (map.Root('C') == drive_c) {
    std::error_code ec;
    std::filesystem::create_directories(drive_c, ec);
  }
  return map;
}

void DriveMap::SetRoot(char letter, std::optional<std::string> host_dir) {
  const int index = DriveIndex(letter);
  if (index < 0) return;
  if (host_dir) host_dir = WithoutTrailingSlash(*host_dir);
  roots_[index] = std::move(host_dir);
}

std::optional<std::string> DriveMap::Root(char letter) const {
  const int index = DriveIndex(letter);
  if (index < 0) return std::nullopt;
  return roots_[index];
}

std::string DriveMap::ToHost(const std::string& windows_path) const {
  // Called for every file the program touches: one string is built, in place.
  std::string_view rest = windows_path;
  std::string host;
  const bool has_drive = windows_path.size() >= 2 && windows_path[1] == ':' &&
                         DriveIndex(windows_path[0]) >= 0;
  if (has_drive || (!windows_path.empty() && IsPathSeparator(windows_path[0]))) {
    const auto& root = roots_[DriveIndex(has_drive ? windows_path[0] : 'Z')];
    if (!root && kUnmappedAsIs) return windows_path;
    if (!root) {
      throw Error(ErrorKind::kPathNotFound, windows_path + ": no such drive");
    }
    host.reserve(root->size() + windows_path.size());
    host = *root;
    if (has_drive) rest.remove_prefix(2);
  } else if (kUnmappedAsIs) {
    return windows_path;
  } else if (windows_path.find(':') != std::string::npos) {
    throw Error(ErrorKind::kPathNotFound, windows_path + ": not a valid path");
  }
  const bool relative = host.empty();
  // Separators collapse as Windows reads them ("a\\b" is "a\b"); "." is
  // dropped and ".." takes back one part, but never climbs above the root of
  // a drive, as on Windows: no path leaves its drive's folder on this host.
  const size_t floor = host.size();
  auto last_part = [&] {
    const size_t slash = host.rfind(kHostSeparator);
    return slash == std::string::npos || slash < floor ? floor : slash + 1;
  };
  for (size_t start = 0; start <= rest.size();) {
    size_t end = start;
    while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const size_t last = last_part();
      if (host.size() > floor && std::string_view(host).substr(last) != "..") {
        host.resize(last > floor ? last - 1 : floor);
        continue;
      }
      if (!relative) continue;  // at a drive's root
    }
    if (!host.empty() && host.back() != kHostSeparator) host += kHostSeparator;
    host += part;
  }
  const bool rooted = has_drive || (!rest.empty() && IsPathSeparator(rest[0]));
  if (host.empty()) host = rooted ? "/" : ".";
  if (has_drive && !rooted) {
    // "C:name" is relative to the drive's current directory: take its root.
    return host;
  }
  if (!rest.empty() && IsPathSeparator(rest.back()) && host.back() != kHostSeparator) {
    host += kHostSeparator;
  }
  return host;
}

std::string DriveMap::ToWindows(const std::string& host_path) const {
  if (kUnmappedAsIs) {
    // A path under a drive's folder gets that drive back.
    for (int i = 0; i < 26; ++i) {
      const auto& root = roots_[i];
      if (!root || host_path.size() < root->size() ||
          host_path.compare(0, root->size(), *root) != 0 ||
          (host_path.size() > root->size() && host_path[root->size()] != '\\')) {
        continue;
      }
      const std::string rest = host_path.substr(root->size());
      return std::string(1, static_cast<char>('A' + i)) + ":" +
             (rest.empty() ? "\\" : rest);
    }
    return host_path;
  }
  std::string path = host_path;
  if (path.empty() || path[0] != '/') {
    path = CurrentDirectory() + "/" + path;
  }
  path = std::filesystem::path(path).lexically_normal().string();
  path = WithoutTrailingSlash(path);
  int best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    if (!roots_[i]) continue;
    const std::string& root = *roots_[i];
    const bool inside =
        root == "/" || path == root ||
        (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/');
    if (!inside) continue;
    // The deepest root wins; Z: (the host's root) only when nothing else holds it.
    const size_t length = root == "/" ? 0 : root.size() + 1;
    if (best < 0 || length > best_length) {
      best = i;
      best_length = length;
    }
  }
  if (best < 0) throw Error(ErrorKind::kPathNotFound, host_path + ": on no drive");
  const std::string& root = *roots_[best];
  std::string rest =
      root == "/" ? path.substr(1) : (path == root ? "" : path.substr(root.size() + 1));
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return std::string(1, static_cast<char>('A' + best)) + ":\\" + rest;
}

}  // namespace kav
