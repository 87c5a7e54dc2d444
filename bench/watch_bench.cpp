// Cost of what a "skills-changed" refresh and the watcher's set-up hold the
// main thread for, on a synthetic tree of 10,000 skills, against the shell
// pipeline that does the scan's file work in the same run:
//   find <roots> -maxdepth 8 <prune> -iname SKILL.md -type f -print0 | xargs -0 sha256sum
// - WatchSetup: the watcher's set-up (every folder below the roots watched);
// - Refresh: what the page asks after the event, scan_skills (a memory hit)
//   then diagnose_inventory, both as the main thread runs them;
// - Diagnose and OrphanSearch: the diagnosis alone, and its orphan search.
// The summary at the end gives each as a ratio to the pipeline, with the
// load average. Times are wall-clock (what the main thread waits); the CPU
// column counts every thread of the process, so on a busy machine it shows
// the work done when the wall-clock figure mostly shows the wait for a core.
//
//   bench_watch [--benchmark_filter=...]
//
// The tree is generated under $TMPDIR and removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "skill_tree.h"
#include "skills/custom_folders.h"
#include "skills/inventory.h"
#include "skills/scan_cache.h"
#include "skills/tool_roots.h"
#include "skills/watcher.h"

namespace corvantis::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOrphansPerRoot = 20;

fs::path& base_dir() {
  static fs::path base = [] {
    std::string pattern = (fs::temp_directory_path() / "corvantis-watch-bench-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
  }();
  return base;
}

struct Tree {
  SkillTree skills;
  std::size_t folders = 0;  // every folder below the roots, roots included
};

std::size_t count_folders(const fs::path& root) {
  std::size_t folders = 1;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ++folders;
  }
  return folders;
}

// The generated tree plus a few orphan folders (no Markdown, some files
// below) in each root, so that the orphan search has sizes to add up.
const Tree& tree_for(std::size_t skills) {
  static std::map<std::size_t, Tree> trees;
  auto it = trees.find(skills);
  if (it == trees.end()) {
    Tree tree{generate_skill_tree(base_dir() / ("home-" + std::to_string(skills)), skills)};
    for (const auto& root : tree.skills.roots) {
      for (std::size_t i = 0; i < kOrphansPerRoot; ++i) {
        const fs::path folder = root / ("leftover-" + std::to_string(i)) / "images";
        fs::create_directories(folder);
        std::ofstream(folder / "picture.png", std::ios::binary) << std::string(1000 + i, 'x');
      }
      tree.folders += count_folders(root);
    }
    it = trees.emplace(skills, std::move(tree)).first;
  }
  ::setenv("HOME", it->second.skills.home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CACHE_HOME");
  return it->second;
}

void BM_FindSha256sumFloor(benchmark::State& state) {
  time_floor(state, tree_for(static_cast<std::size_t>(state.range(0))).skills);
}

void BM_WatchSetup(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  auto app = std::make_shared<BenchApp>(tree.skills.home);
  std::size_t roots = 0;
  for (auto _ : state) {
    auto watcher = SkillWatcher::start(app);
    state.PauseTiming();
    if (!watcher) {
      state.SkipWithError("nothing was watched");
      break;
    }
    roots = watcher->watch_list().size();
    watcher.reset();
    // The kernel frees the old watches after the descriptor closes; the
    // program's one set-up never overlaps such a teardown.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.ResumeTiming();
  }
  state.counters["roots"] = static_cast<double>(roots);
  state.counters["folders"] = static_cast<double>(tree.folders);
}

void BM_Refresh(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.skills.home);
  (void)scan_skills(app);  // the memory cache now holds this tree
  std::size_t skills = 0;
  for (auto _ : state) {
    auto listed = scan_skills(app);
    auto folders = get_custom_folders(app);
    auto report = diagnose_inventory(app);
    skills = listed.size();
    benchmark::DoNotOptimize(folders.data());
    benchmark::DoNotOptimize(report.orphans.data());
  }
  state.counters["skills"] = static_cast<double>(skills);
}

void BM_Diagnose(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.skills.home);
  (void)scan_skills(app);
  std::size_t orphans = 0;
  for (auto _ : state) {
    auto report = diagnose_inventory(app);
    orphans = report.orphans.size();
    benchmark::DoNotOptimize(report.issues.data());
  }
  state.counters["orphans"] = static_cast<double>(orphans);
}

void BM_OrphanSearch(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.skills.home);
  for (auto _ : state) {
    auto orphans = scan_orphans(orphan_roots(built_in_roots(), get_custom_folders(app)));
    benchmark::DoNotOptimize(orphans.data());
  }
}

// Prints the usual table, then each figure as a ratio to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.benchmark_name();
        const double to_ms = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        figures_[name.substr(0, name.find('/'))] = {run.GetAdjustedRealTime() * to_ms, run.GetAdjustedCPUTime() * to_ms};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    double load[3] = {0, 0, 0};
    (void)::getloadavg(load, 3);
    const auto floor = figures_.find("BM_FindSha256sumFloor");
    std::printf("\nload average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (floor == figures_.end() || floor->second.wall <= 0) return;
    const double floor_ms = floor->second.wall;
    std::printf("floor (find | sha256sum): %.1f ms\n", floor_ms);
    for (const auto& [name, ms] : figures_) {
      if (name == floor->first) continue;
      std::printf("%-14s %7.1f ms = %5.2f x floor   (CPU, all threads: %7.1f ms)\n", name.c_str() + 3, ms.wall,
                  ms.wall / floor_ms, ms.cpu);
    }
  }

 private:
  struct Figure {
    double wall;
    double cpu;
  };
  std::map<std::string, Figure> figures_;
};

}  // namespace
}  // namespace corvantis::bench

using namespace corvantis::bench;

BENCHMARK(BM_FindSha256sumFloor)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchSetup)->Arg(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh)->Arg(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diagnose)->Arg(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrphanSearch)->Arg(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(base_dir(), ec);
  return 0;
}
