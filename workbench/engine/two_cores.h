// Work on a second core while this one keeps breathing, so that a window
// watching the job stays responsive while it waits.
#ifndef WORKBENCH_ENGINE_TWO_CORES_H_
#define WORKBENCH_ENGINE_TWO_CORES_H_

#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace kav::engine {

// Starts `work` on a second core.
template <typename Work>
auto StartOnSecondCore(Work work) {
  return std::async(std::launch::async, std::move(work));
}

// The result of `work`, started by StartOnSecondCore, once it is done;
// `breathe` (when given) runs every few milliseconds meanwhile.
template <typename T>
T AwaitBreathing(std::future<T>& work, const std::function<void()>& breathe) {
  while (work.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (breathe) breathe();
  }
  return work.get();
}

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_TWO_CORES_H_
