// Cost of scan_skills on synthetic trees of 1,000 and 10,000 skills: a full
// scan, an answer from memory, an answer from skill-index.json in a fresh
// process, and, for scale, the shell pipeline that does the memory hit's
// file work: find <roots> -name SKILL.md -print0 | xargs -0 sha256sum.
//
//   bench_scan [--benchmark_filter=...]
//
// Trees are generated under $TMPDIR and removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "skill_tree.h"
#include "skills/scan_cache.h"

namespace corvantis::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildFlag = "--index-hit-child";

fs::path& base_dir() {
  static fs::path base = [] {
    std::string pattern = (fs::temp_directory_path() / "corvantis-bench-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
  }();
  return base;
}

const SkillTree& tree_for(std::size_t skills) {
  static std::map<std::size_t, SkillTree> trees;
  auto it = trees.find(skills);
  if (it == trees.end()) {
    it = trees.emplace(skills, generate_skill_tree(base_dir() / ("home-" + std::to_string(skills)), skills))
             .first;
  }
  ::setenv("HOME", it->second.home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CACHE_HOME");
  return it->second;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void set_counters(benchmark::State& state, const std::vector<DiscoveredSkill>& skills) {
  state.counters["skills"] = static_cast<double>(skills.size());
}

void BM_FullScan(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.home);
  std::vector<DiscoveredSkill> skills;
  time_t stamp = 1700000000;
  for (auto _ : state) {
    // A new time on one root changes the fingerprint: no cache can answer.
    state.PauseTiming();
    struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    ::utimensat(AT_FDCWD, tree.roots.front().c_str(), times, 0);
    state.ResumeTiming();
    skills = scan_skills(app);
    benchmark::DoNotOptimize(skills.data());
  }
  set_counters(state, skills);
}

void BM_MemoryHit(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.home);
  auto skills = scan_skills(app);
  for (auto _ : state) {
    skills = scan_skills(app);
    benchmark::DoNotOptimize(skills.data());
  }
  set_counters(state, skills);
}

// Each iteration starts this program again; the child times its one
// scan_skills call, which finds an empty memory cache and reads the index.
void BM_IndexHitFreshProcess(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.home);
  (void)scan_skills(app);  // the index now holds this fingerprint
  const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' " + kChildFlag;
  double skills = 0;
  for (auto _ : state) {
    FILE* child = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (!child || std::fscanf(child, "%lf %lf", &seconds, &skills) != 2 || ::pclose(child) != 0 ||
        seconds < 0) {
      state.SkipWithError("the child did not answer from the index");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["skills"] = skills;
}

void BM_FindSha256sumPipeline(benchmark::State& state) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  std::string command = "find";
  for (const auto& root : tree.roots) command += " '" + root.string() + "'";
  command += " -name SKILL.md -print0 | xargs -0 sha256sum > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the pipeline failed");
      break;
    }
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["skills"] = static_cast<double>(tree.skill_files);
}

int index_hit_child() {
  const char* home = std::getenv("HOME");
  if (!home) return 1;
  BenchApp app{fs::path(home)};
  const auto index = persistent_index_path(app);
  std::error_code ec;
  const auto written = fs::last_write_time(*index, ec);
  const auto start = std::chrono::steady_clock::now();
  auto skills = scan_skills(app);
  const double seconds = seconds_since(start);
  if (ec || fs::last_write_time(*index, ec) != written) return 2;  // a full scan, not an index hit
  std::printf("%.9f %zu\n", seconds, skills.size());
  return 0;
}

}  // namespace
}  // namespace corvantis::bench

using namespace corvantis::bench;

BENCHMARK(BM_FindSha256sumPipeline)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryHit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexHitFreshProcess)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == kChildFlag) return index_hit_child();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(base_dir(), ec);
  return 0;
}
