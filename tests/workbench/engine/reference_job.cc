/*
 * Runs the crossover job byte by byte and reports each step to the observer. It splits both
 * sources into case-folded sorted lists, then pairs same-length entries into the two linkage
 * lists. Next it rereads the first file as the result, replaces linked entries in it, and finally
 * writes the result out. An Error while opening or sizing the sources ends the job early; a failed
 * destination is recorded while the write loop still runs.
 */
#include "tests/workbench/engine/reference_job.h"

#include <algorithm>
#include <cmath>

namespace kav::engine::testing {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    // Only ASCII A-Z fold; every other byte is left unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A sorted list control: the new entry goes after every entry not greater.
int64_t InsertSorted(std::vector<std::string>& list, const std::string& entry) {
  const std::string key = Lower(entry);
  size_t position = 0;
  while (position < list.size() && !(key < Lower(list[position]))) ++position;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), entry);
  return static_cast<int64_t>(position);
}

bool IsSplitByte(unsigned char byte, double split_code) {
  // A split code that is not a whole number from 0 to 255 never matches, so nothing splits.
  return static_cast<double>(byte) == split_code;
}

}  // namespace

JobOutcome RunReferenceJob(const JobInputs& inputs, JobIo& io, JobObserver& observer,
                           ReferenceLists& lists) {
  JobOutcome outcome;
  std::unique_ptr<ByteSource> file1, file2;
  int64_t size1 = 0, size2 = 0;
  try {
    io.SeedFromClock();
    file1 = io.OpenSource(inputs.file1);
    file2 = io.OpenSource(inputs.file2);
    size1 = file1->Size();
    size2 = file2->Size();
  } catch (const Error& e) {
    outcome.source_error = e;
    return outcome;
  }
  observer.BarScale(static_cast<double>(size1 + size2));

  auto segment = [&](ByteSource& file, std::vector<std::string>& list, ListId id,
                     int64_t fill_base) {
    list.clear();
    observer.ListCleared(id);
    std::string current;
    int64_t read = 0;
    char byte;
    while (file.Read(&byte, 1) == 1) {
      ++read;
      current += byte;
      // A split byte ends an entry only once it holds two bytes. With split 'S', "SaS" gives one
      // entry, "SaS". Bytes after the last split never become an entry.
      if (IsSplitByte(static_cast<unsigned char>(byte), inputs.split_code) &&
          current.size() >= 2) {
        observer.EntryInserted(id, InsertSorted(list, current));
        current.clear();
      }
      observer.BarFill(static_cast<double>(fill_base + read));
      observer.Yield();
    }
  };
  segment(*file1, lists.seg_list1, ListId::kSegList1, 0);
  segment(*file2, lists.seg_list2, ListId::kSegList2, size1);
  file2.reset();
  file1.reset();

  lists.linkage1.clear();
  lists.linkage2.clear();
  observer.ListCleared(ListId::kLinkage1);
  observer.ListCleared(ListId::kLinkage2);
  const int64_t count = static_cast<int64_t>(lists.seg_list1.size());
  // Fills run from 0 to count-1, so the scale is count-1.
  observer.BarScale(static_cast<double>(count - 1));
  for (int64_t i = 0; i < count; ++i) {
    const std::string& a = lists.seg_list1[static_cast<size_t>(i)];
    // The first same-length entry in list order is removed whether or not it differs. Each entry
    // pairs at most once, and an identical one makes no linkage.
    for (size_t j = 0; j < lists.seg_list2.size(); ++j) {
      if (lists.seg_list2[j].size() != a.size()) continue;
      if (lists.seg_list2[j] != a) {
        lists.linkage1.push_back(a);
        observer.EntryInserted(ListId::kLinkage1,
                               static_cast<int64_t>(lists.linkage1.size()) - 1);
        lists.linkage2.push_back(lists.seg_list2[j]);
        observer.EntryInserted(ListId::kLinkage2,
                               static_cast<int64_t>(lists.linkage2.size()) - 1);
      }
      lists.seg_list2.erase(lists.seg_list2.begin() + static_cast<std::ptrdiff_t>(j));
      observer.EntryRemoved(ListId::kSegList2, static_cast<int64_t>(j));
      break;
    }
    observer.BarFill(static_cast<double>(i));
    observer.Yield();
  }

  lists.result.clear();
  observer.ResultCleared();
  // This reopen sits outside the try, so an Error here reaches the caller.
  file1 = io.OpenSource(inputs.file1);
  observer.BarScale(static_cast<double>(file1->Size()));
  char byte;
  while (file1->Read(&byte, 1) == 1) {
    lists.result += byte;
    observer.ResultAppended(std::string_view(&byte, 1));
    observer.BarFill(static_cast<double>(lists.result.size()));
    observer.Yield();
  }
  file1.reset();

  std::string text = lists.result;
  observer.BarScale(static_cast<double>(lists.linkage1.size()) - 1);
  for (size_t k = 0; k < lists.linkage1.size(); ++k) {
    for (;;) {
      // Each search starts again from byte 0, so an occurrence that a replacement creates is found
      // too.
      const size_t at = text.find(lists.linkage1[k]);
      if (at == std::string::npos) break;
      // Outside everything mode, each occurrence needs a draw below 0.5. With coins {0.3, 0.6},
      // the first is replaced and the search for this pair stops.
      if (inputs.mode != CrossMode::kEverything && !(io.Draw() < 0.5)) break;
      text.replace(at, lists.linkage2[k].size(), lists.linkage2[k]);
      observer.ResultOverwritten(static_cast<int64_t>(at), lists.linkage2[k]);
    }
    observer.BarFill(static_cast<double>(k));
    observer.Yield();
  }
  lists.result = text;
  observer.ResultShown(lists.result);
  observer.Yield();

  std::unique_ptr<ByteSink> destination;
  try {
    // A failed destination is recorded, and the loop below still scales, fills and yields without
    // writing.
    destination = io.OpenDestination(inputs.destination);
  } catch (const Error& e) {
    outcome.destination_error = e;
  }
  observer.BarScale(static_cast<double>(lists.result.size()));
  for (size_t i = 0; i < lists.result.size(); ++i) {
    if (destination) destination->Write(std::string_view(&lists.result[i], 1));
    observer.BarFill(static_cast<double>(i + 1));
    observer.Yield();
  }
  // Close() is called only on a destination that opened.
  if (destination) destination->Close();
  return outcome;
}

}  // namespace kav::engine::testing
