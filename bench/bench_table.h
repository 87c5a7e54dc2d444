// A console reporter that also keeps each benchmark's mean real time and,
// after the run, prints every figure beside the floor measured on the same
// tree size in the same run, with the machine's load average, so a figure
// reads the same on a quiet and on a busy machine.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace corvantis::bench {

class FloorTableReporter : public benchmark::ConsoleReporter {
 public:
  // `floor` is the family name of the floor benchmark ("Floor/10000").
  explicit FloorTableReporter(std::string floor);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void print_table(std::ostream& out) const;

 private:
  struct Figure {
    std::string family;
    std::string size;
    double ms = 0;
  };
  std::string floor_;
  std::string load_before_;
  std::vector<Figure> figures_;
};

// The first three fields of /proc/loadavg.
std::string load_average();

}  // namespace corvantis::bench
