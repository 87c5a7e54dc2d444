/*
 * Keeps each benchmark run as milliseconds per iteration, keyed by the family and tree size in its
 * name, alongside the usual console output. ReportContext reads the load average before the runs;
 * print_table, called once they end, reads it again and prints each figure beside the floor
 * family's figure at the same size.
 */
#include "bench_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace corvantis::bench {

// An unreadable /proc/loadavg leaves the fields empty, giving two spaces.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Colours only on a terminal, so a saved run reads as plain text.
FloorTableReporter::FloorTableReporter(std::string floor)
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), floor_(std::move(floor)) {}

bool FloorTableReporter::ReportContext(const Context& context) {
  load_before_ = load_average();
  return ConsoleReporter::ReportContext(context);
}

void FloorTableReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const auto& run : runs) {
    // Aggregate rows, failed runs and runs without iterations give no figure.
    if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
    const std::string name = run.benchmark_name();
    const size_t slash = name.find('/');
    // Milliseconds per iteration, whatever unit the benchmark prints in.
    const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                      benchmark::GetTimeUnitMultiplier(run.time_unit);
    // For "Floor/10000/manual_time", family is "Floor" and size "10000"; with no slash the size is
    // empty.
    std::string family = name.substr(0, slash);
    std::string size = slash == std::string::npos ? "" : name.substr(slash + 1);
    if (const size_t more = size.find('/'); more != std::string::npos) size.resize(more);
    figures_.push_back({std::move(family), std::move(size), ms});
  }
}

void FloorTableReporter::print_table(std::ostream& out) const {
  std::map<std::string, double> floors;
  for (const auto& f : figures_) {
    if (f.family == floor_) floors[f.size] = f.ms;
  }
  out << "\nload average: " << load_before_ << " (start), " << load_average() << " (end)\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-28s %8s %12s %12s\n", "figure", "skills", "ms", "x floor");
  out << line;
  for (const auto& f : figures_) {
    auto floor = floors.find(f.size);
    std::string ratio = "-";
    // 45.0 ms over a 15.0 ms floor shows "3.00x"; no floor at that size, or a zero one, shows "-".
    if (floor != floors.end() && floor->second > 0) {
      std::ostringstream r;
      r.precision(2);
      r << std::fixed << f.ms / floor->second << "x";
      ratio = r.str();
    }
    std::snprintf(line, sizeof line, "%-28s %8s %12.1f %12s\n", f.family.c_str(), f.size.c_str(), f.ms,
                  ratio.c_str());
    out << line;
  }
}

}  // namespace corvantis::bench
