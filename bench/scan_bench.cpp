// Cost of scan_skills on a synthetic tree (10,000 skills by default): a full
// scan, an answer from memory, an answer from skill-index.json in a fresh
// process, each alone and, where the program has a command layer, with the
// reply text that the page receives. The floor is the shell pipeline that
// does the file work every scan must do (walk the roots, read and hash every
// SKILL.md), measured in the same run:
//   find <roots> -maxdepth 8 <prune> -iname SKILL.md -type f -print0 | xargs -0 sha256sum
// After the runs a table gives every figure beside the floor of its tree.
//
//   bench_scan [--skills=N[,M...]] [--benchmark_filter=...]
//   bench_scan --make-tree=HOME [--skills=N]   (a tree for the page's figures)
//
// Trees are generated under $TMPDIR and removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_table.h"
#include "skill_tree.h"
#include "skills/scan_cache.h"

#ifdef CORVANTIS_BENCH_COMMANDS
#include "lib/commands.h"
#include "shell/ipc.h"
#endif

namespace corvantis::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildFlag = "--index-hit-child";
constexpr std::string_view kMakeTreeFlag = "--make-tree=";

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

void set_counters(benchmark::State& state, std::size_t skills) {
  state.counters["skills"] = static_cast<double>(skills);
}

// A new time on one root changes the fingerprint: no cache can answer.
void touch_root(const SkillTree& tree) {
  static time_t stamp = 1700000000;
  ++stamp;
  struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ::utimensat(AT_FDCWD, tree.roots.front().c_str(), times, 0);
}

// What the call costs: the list alone, or the reply text the page receives.
enum class Measured { List, Reply };

void scan_once(const BenchApp& app, Measured measured) {
#ifdef CORVANTIS_BENCH_COMMANDS
  if (measured == Measured::Reply) {
    static const auto* command = corvantis_lib::find_command("scan_skills");
    static const corvantis_lib::Payload payload = nlohmann::json::object();
    const auto shared = std::shared_ptr<const AppHandle>(&app, [](const AppHandle*) {});
    auto outcome = command->run(corvantis_lib::CommandArgs("scan_skills", payload), shared);
    if (!outcome) throw std::runtime_error(outcome.error());
    const std::string text = corvantis::shell::answer_text(std::move(outcome));
    benchmark::DoNotOptimize(text.data());
    return;
  }
#endif
  (void)measured;
  auto skills = scan_skills(app);
  benchmark::DoNotOptimize(skills.data());
}

void BM_FullScan(benchmark::State& state, Measured measured) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.home);
  for (auto _ : state) {
    state.PauseTiming();
    touch_root(tree);
    state.ResumeTiming();
    scan_once(app, measured);
  }
  set_counters(state, scan_skills(app).size());
}

void BM_MemoryHit(benchmark::State& state, Measured measured) {
  const auto& tree = tree_for(static_cast<std::size_t>(state.range(0)));
  BenchApp app(tree.home);
  (void)scan_skills(app);
  for (auto _ : state) scan_once(app, measured);
  set_counters(state, scan_skills(app).size());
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

void BM_Floor(benchmark::State& state) {
  time_floor(state, tree_for(static_cast<std::size_t>(state.range(0))));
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

std::vector<long> skill_counts(int& argc, char** argv) {
  std::vector<long> counts;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (!arg.starts_with("--skills=")) {
      argv[kept++] = argv[i];
      continue;
    }
    arg.remove_prefix(9);
    while (!arg.empty()) {
      const size_t comma = arg.find(',');
      counts.push_back(std::stol(std::string(arg.substr(0, comma))));
      arg = comma == std::string_view::npos ? std::string_view() : arg.substr(comma + 1);
    }
  }
  argc = kept;
  if (counts.empty()) counts.push_back(10000);
  return counts;
}

void register_benchmarks(const std::vector<long>& counts) {
  auto each = [&](benchmark::internal::Benchmark* b) {
    for (long n : counts) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
    return b;
  };
  each(benchmark::RegisterBenchmark("Floor", BM_Floor))->UseManualTime();
  each(benchmark::RegisterBenchmark("FullScan", BM_FullScan, Measured::List));
  each(benchmark::RegisterBenchmark("MemoryHit", BM_MemoryHit, Measured::List));
  each(benchmark::RegisterBenchmark("IndexHitFreshProcess", BM_IndexHitFreshProcess))->UseManualTime();
#ifdef CORVANTIS_BENCH_COMMANDS
  each(benchmark::RegisterBenchmark("FullScanReply", BM_FullScan, Measured::Reply));
  each(benchmark::RegisterBenchmark("MemoryHitReply", BM_MemoryHit, Measured::Reply));
#endif
}

// For the real-window measurement: the same tree under `home`, kept, and the
// floor's command for it on standard output.
int make_tree(const fs::path& home, std::size_t skills) {
  const SkillTree tree = generate_skill_tree(home, skills);
  std::printf("%s\n", floor_command(tree).c_str());
  return 0;
}

}  // namespace
}  // namespace corvantis::bench

using namespace corvantis::bench;

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == kChildFlag) return index_hit_child();
  const auto counts = skill_counts(argc, argv);
  if (argc == 2 && std::string_view(argv[1]).starts_with(kMakeTreeFlag)) {
    return make_tree(std::string_view(argv[1]).substr(kMakeTreeFlag.size()), static_cast<std::size_t>(counts[0]));
  }
  register_benchmarks(counts);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FloorTableReporter reporter("Floor");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_table(std::cout);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(base_dir(), ec);
  return 0;
}
