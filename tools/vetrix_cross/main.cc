// vetrix-cross: runs the crossover job from the command line.
//
//   vetrix-cross FILE1 FILE2 DEST [--split CODE] [--mode everything|random]
//                [--seed N] [--lists PATH]
//   vetrix-cross --help | --version
//
// An option's value follows it as the next argument or after "=" ("--split=10").
// "--" ends the options: a path after it may begin with "-".
//
// Paths are read as the window reads them (Windows paths, or host paths).
// Exit 0 on success, 1 when a file cannot be read or written, 2 on bad usage.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/console_text.h"
#include "platform/error.h"
#include "platform/host_env.h"
#include "platform/program_main.h"
#include "platform/text.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/env_job_io.h"

namespace {

using kav::engine::CrossMode;
using kav::engine::CrossoverJob;
using kav::engine::JobInputs;
using kav::engine::ListId;

constexpr const char* kUsage =
    "usage: vetrix-cross FILE1 FILE2 DEST [--split CODE] [--mode everything|random] "
    "[--seed N] [--lists PATH]\n"
    "       vetrix-cross --help | --version\n";

constexpr const char* kHelp =
    "\nCrosses FILE1 with FILE2 into DEST, as the window's Go does.\n\n"
    "  --split CODE   the split byte (default 255), read as the window's field\n"
    "                 reads it: the number CODE begins with, or, when that is 0\n"
    "                 or there is none, the code of its first character\n"
    "                 (\"a\" is 97, \"0\" is 48)\n"
    "  --mode MODE    everything, or random (the default)\n"
    "  --seed N       seeds the random mode, so that a run can be repeated\n"
    "  --lists PATH   writes the four lists to PATH as JSON\n"
    "  --             ends the options\n"
    "\nAn option's value may also follow an \"=\" (--split=10).\n"
    "Arguments and messages are UTF-8; the job holds its paths in Windows-1250,\n"
    "as the window does, and refuses a character that code page lacks.\n"
    "Exit 0 on success, 1 when a file cannot be read or written, 2 on wrong usage.\n";

// A message on standard error. Its texts (paths, codes) are the system's,
// in its code page; the terminal reads UTF-8.
void Say(const std::string& message) {
  std::fputs(kav::Utf8FromCodePage("vetrix-cross: " + message + "\n").c_str(), stderr);
}

int UsageError(const std::string& why) {
  Say(why + "; see 'vetrix-cross --help'");
  std::fputs(kUsage, stderr);
  return 2;
}

// The split code as the window's field settles on it: a text whose number is
// not 0 stands for that number as the field shows it again; any other text for
// the code of its first character after the spaces. An empty text, or a number
// past the range of a double, is an error there too.
double SplitCodeOfText(const std::string& text) {
  const double value = kav::NumericValue(text);
  if (value != 0) return kav::NumericValue(kav::BlankNumberText(value));
  const std::string trimmed = kav::Trim(text);
  if (trimmed.empty())
    throw kav::Error(kav::ErrorKind::kInvalidArgument, "no split code");
  return static_cast<unsigned char>(trimmed[0]);
}

// The job's coins, seeded from --seed when given, else from the clock.
class SeededIo : public kav::engine::EnvJobIo {
 public:
  SeededIo(kav::Env& env, std::optional<double> seed)
      : EnvJobIo(env), env_(env), seed_(seed) {}
  void SeedFromClock() override {
    if (seed_) {
      env_.SeedRandom(*seed_);
    } else {
      EnvJobIo::SeedFromClock();
    }
  }

 private:
  kav::Env& env_;
  std::optional<double> seed_;
};

// A one-line progress bar on standard error: the pass and its percentage.
class TerminalProgress : public kav::engine::JobObserver {
 public:
  void ListCleared(ListId id) override {
    if (id == ListId::kSegList1) Start("Segmenting file 1");
    if (id == ListId::kSegList2) Start("Segmenting file 2");
    if (id == ListId::kLinkage1) Start("Linking");
  }
  void ResultCleared() override { Start("Reading file 1"); }
  void BarScale(double total) override {
    ++scales_;
    if (scales_ == 4) Start("Recombining");
    if (scales_ == 5) Start("Writing");
    total_ = total;
  }
  void BarFill(double done) override {
    if (done < next_) return;
    const int percent =
        total_ > 0 ? static_cast<int>(std::min(done / total_, 1.0) * 100) : 100;
    if (percent != shown_) {
      shown_ = percent;
      std::fprintf(stderr, "\r%-18s %3d%%", pass_, percent);
      std::fflush(stderr);
    }
    next_ = total_ > 0 ? done + total_ / 200 : done + 1;
  }
  // The bar moves in steps of 1/200 at most; no need to hear every byte.
  int64_t ReportEvery() const override { return 4096; }
  bool FollowsLists() const override { return false; }
  // Ends the bar's line: at 100% after a whole job, where it stood otherwise.
  void Finish(bool whole) {
    if (pass_[0] == '\0') return;
    if (whole) std::fprintf(stderr, "\r%-18s %3d%%", pass_, 100);
    std::fprintf(stderr, "\n");
  }

 private:
  void Start(const char* pass) {
    pass_ = pass;
    shown_ = -1;
    next_ = 0;
  }

  const char* pass_ = "";
  int scales_ = 0;
  double total_ = 0;
  double next_ = 0;
  int shown_ = -1;
};

std::string Json(const CrossoverJob& job) {
  static const char* digits = "0123456789abcdef";
  const std::pair<const char*, ListId> lists[] = {{"SegList1", ListId::kSegList1},
                                                  {"SegList2", ListId::kSegList2},
                                                  {"Linkage1", ListId::kLinkage1},
                                                  {"Linkage2", ListId::kLinkage2}};
  std::string out = "{";
  for (const auto& [name, id] : lists) {
    if (out.size() > 1) out += ", ";
    out += "\"" + std::string(name) + "\": [";
    const kav::engine::ListView& list = job.list(id);
    for (int64_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ", ";
      out += '"';
      for (unsigned char c : list.at(i)) {
        out += digits[c >> 4];
        out += digits[c & 15];
      }
      out += '"';
    }
    out += "]";
  }
  return out + "}\n";
}

void WriteText(kav::Env& env, const std::string& path, const std::string& text) {
  auto file = env.OpenForOutput(path);
  file->Write(text);
  file->Close();
}

}  // namespace

int Main(const std::vector<std::string>& host_args) {
  // Every argument as the system holds it; one it cannot hold goes no further.
  std::vector<std::string> args;
  for (size_t i = 0; i < host_args.size(); ++i) {
    try {
      args.push_back(kav::ArgumentText(host_args[i], kav::ConsoleCoding::kUtf8,
                                       "argument " + std::to_string(i + 1)));
    } catch (const kav::Error& e) {
      return UsageError(e.what());
    }
  }
  std::vector<std::string> positional;
  JobInputs inputs;
  std::optional<double> seed;
  std::optional<std::string> lists_path;
  bool options_done = false;  // after "--", every argument is a path
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("vetrix-cross %s\n", VETRIX_VERSION);
      return 0;
    }
    // "--split=10" as well as "--split 10".
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string option = arg.substr(0, equals);
    auto value = [&]() -> std::optional<std::string> {
      if (equals != std::string::npos) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (option == "--split" || option == "--mode" || option == "--seed" ||
        option == "--lists") {
      const std::optional<std::string> v = value();
      if (!v) return UsageError(option + " needs a value");
      try {
        if (option == "--split") {
          inputs.split_code = SplitCodeOfText(*v);
        } else if (option == "--seed") {
          const std::string text = kav::Trim(*v);
          if (text.empty() ||
              text.find_first_of("0123456789") != text.find_first_not_of("+-.")) {
            return UsageError("--seed needs a number, not '" + *v + "'");
          }
          seed = kav::NumericValue(text);
        } else if (option == "--lists") {
          lists_path = *v;
        } else if (*v == "everything") {
          inputs.mode = CrossMode::kEverything;
        } else if (*v == "random") {
          inputs.mode = CrossMode::kRandomly;
        } else {
          return UsageError("unknown mode '" + *v + "'");
        }
      } catch (const kav::Error& e) {
        return UsageError(option + " '" + *v + "': " + e.what());
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return UsageError("unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return UsageError("three paths are needed");
  inputs.file1 = positional[0];
  inputs.file2 = positional[1];
  inputs.destination = positional[2];

  if (!kav::engine::SplitByte(inputs.split_code)) {
    Say("the split code " + kav::NumberText(inputs.split_code) +
        " matches no byte (0 to 255); the destination is a copy of " + inputs.file1);
  }

  std::unique_ptr<kav::Env> env = kav::HostEnvForThisProgram();
  SeededIo io(*env, seed);
  CrossoverJob job(inputs);
  struct Silent : kav::engine::JobObserver {
    int64_t ReportEvery() const override { return int64_t{1} << 40; }
    bool FollowsLists() const override { return false; }
  } silent;
  TerminalProgress progress;
  const bool on_terminal = ::isatty(STDERR_FILENO) != 0;
  const kav::engine::JobOutcome outcome = job.Run(
      io, on_terminal ? static_cast<kav::engine::JobObserver&>(progress) : silent);
  if (on_terminal) progress.Finish(!outcome.source_error.has_value());

  if (outcome.source_error) {
    Say(std::string("cannot read source ") + outcome.source_error->what());
    return 1;
  }
  int status = 0;
  if (outcome.destination_error) {
    Say(std::string("cannot write destination ") + outcome.destination_error->what());
    status = 1;
  }
  if (lists_path) {
    try {
      WriteText(*env, *lists_path, Json(job));
    } catch (const kav::Error& e) {
      Say(std::string("cannot write lists ") + e.what());
      status = 1;
    }
  }
  return status;
}

KAV_PROGRAM_MAIN(Main)
