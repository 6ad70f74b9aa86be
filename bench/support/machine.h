// What every benchmark prints with its figures: the machine they were made
// on (the figures move differently from one machine type to another), and
// the median of several runs.
#ifndef BENCH_SUPPORT_MACHINE_H_
#define BENCH_SUPPORT_MACHINE_H_

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kav::bench {

// "machine: <processor> (family F, model M), N cores, L2 <size> per core".
inline std::string MachineLine() {
  // A virtual machine may name its processor vaguely: the family and model
  // numbers tell the types apart.
  std::string name = "unknown processor", family, model;
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line) && !line.empty();) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 2 > line.size()) continue;
    const std::string value = line.substr(colon + 2);
    if (line.rfind("model name", 0) == 0) {
      name = value;
    } else if (line.rfind("cpu family", 0) == 0) {
      family = value;
    } else if (line.rfind("model\t", 0) == 0) {
      model = value;
    }
  }
  if (!family.empty()) name += " (family " + family + ", model " + model + ")";
  std::string l2;
  std::ifstream("/sys/devices/system/cpu/cpu0/cache/index2/size") >> l2;
  return "machine: " + name + ", " + std::to_string(std::thread::hardware_concurrency()) +
         " cores" + (l2.empty() ? "" : ", L2 " + l2 + " per core");
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kav::bench

#endif  // BENCH_SUPPORT_MACHINE_H_
