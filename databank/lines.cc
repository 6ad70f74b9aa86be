// The databank as numbered lines (QueryByLineNumber, CountLines) and looked
// up in reverse (FindEntry).
#include "databank/databank.h"
#include "databank/internal/steps.h"
#include "databank/internal/swap_files.h"
#include "platform/text.h"

namespace kav {

// Returns the entry at the 1-based line `line`, or an empty entry when that line holds no "=" or
// the file has fewer lines; answers, misses included, are cached per name, stamp and line.
DatabankEntry Databank::QueryByLineNumber(const std::string& name, int32_t line) {
  const std::string path = ResolveDatabankPath(name);
  // Waited on before the existence test: a rewrite moves the databank aside to its swap, so the
  // file can be missing for a moment.
  SwapFiles(env_, *this).AwaitHeldDatabank(name, path);
  if (path.empty() || path.back() == '\\' || !env_.FileExists(path) ||
      env_.FileSize(path) == 0) {
    return DatabankEntry{};
  }
  // The stamp ties cache slots to this state of the file; a slot filled before the file changed no
  // longer matches.
  const std::string stamp = FileStamp(path);
  if (const LineSlot* hit = caches_.line.Find([&](const LineSlot& slot) {
        return slot.name == name && slot.stamp == stamp && slot.line_number == line;
      })) {
    LogWhileOn(*this, "Database " + name + " Query by linenumber [" +
                          std::to_string(line) + "] ==>> DeCached [" + hit->entry.Key +
                          " = " + hit->entry.Value + "]");
    return hit->entry;
  }

  auto in = env_.OpenForInput(path);
  const int number = in->number();
  DatabankEntry answer;
  bool found = false;
  int32_t lines = 0;
  while (!in->AtEnd()) {
    const std::string text = in->ReadLine();
    ++lines;
    // A line at position `line` without "=" does not stop the loop, so it reads on to the end and
    // the entry stays empty.
    if (lines == line && text.find('=') != std::string::npos) {
      answer = DatabankEntry{KeyOfLine(text), ValueOfLine(text)};
      found = true;
      break;
    }
  }
  // Without a hit the loop read every line, so `lines` is the file's count, handed to the
  // line-count cache.
  if (!found) {
    in->Close();
    caches_.line_count.Fill(LineCountSlot{name, FileStamp(path), lines});
  }
  caches_.line.Fill(LineSlot{name, FileStamp(path), line, answer});
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(number) +
                        " QueryByLineNumber [" + std::to_string(line) + "] ==>> [" +
                        answer.Key + "=" + answer.Value + "]");
  in->Close();
  return answer;
}

// Counts the lines read, leaving out one empty last line, and caches the count per name and stamp.
int32_t Databank::CountLines(const std::string& name) {
  const std::string path = ResolveDatabankPath(name);
  SwapFiles(env_, *this).AwaitHeldDatabank(name, path);
  if (env_.FileSize(path) == 0) return 0;
  const std::string stamp = FileStamp(path);
  if (const LineCountSlot* hit = caches_.line_count.Find([&](const LineCountSlot& slot) {
        return slot.name == name && slot.stamp == stamp;
      })) {
    return hit->lines;
  }
  auto in = env_.OpenForInput(path);
  const int number = in->number();
  int32_t lines = 0;
  bool last_empty = false;
  while (!in->AtEnd()) {
    last_empty = in->ReadLine().empty();
    ++lines;
  }
  in->Close();
  // Four lines read with the last one empty give 3.
  if (last_empty) --lines;
  caches_.line_count.Fill(LineCountSlot{name, FileStamp(path), lines});
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(number) +
                        "(number of lines) ==>> [" + std::to_string(lines) + "]");
  return lines;
}

std::string Databank::FindEntry(const std::string& name, const std::string& text) {
  const std::string wanted = Trim(text);
  const std::string path = ResolveDatabankPath(name);
  int number = 0;
  std::string answer;
  // At most kMaxWriteAttempts reads of the whole file; the loop ends on a found key, at the last
  // attempt, or when no swap held the databank.
  for (int attempt = 1;; ++attempt) {
    answer = LastKeyWhere(
        env_, path, number, [&wanted](std::string_view, std::string_view value) {
          // An empty text is found in every value that holds a character.
          return wanted.empty() ? !value.empty() : ContainsNoCase(value, wanted);
        });
    // Not found in a databank that a rewrite holds in its swap: look again.
    if (!answer.empty() || attempt == kMaxWriteAttempts ||
        !SwapFiles(env_, *this).WaitOnHeld(name, path)) {
      break;
    }
  }
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(number) +
                        " FindEntry [" + text + "] ==>> [" + answer + "]");
  return answer;
}

}  // namespace kav
