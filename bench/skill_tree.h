// Synthetic skill trees for the benchmarks: N skills spread over the
// built-in roots below a home folder and two custom project folders, with
// SKILL.md files of 2-12 KB, companion files, fallback Markdown, loose files
// and folders that the walks prune.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "skills/app_handle.h"

namespace benchmark {
class State;
}

namespace corvantis::bench {

// Application folders under the generated home, as the shell would give them.
class BenchApp : public AppHandle {
 public:
  explicit BenchApp(std::filesystem::path home) : home_(std::move(home)) {}
  void emit(std::string_view, const nlohmann::json&) const override {}
  Result<std::filesystem::path> config_dir() const override { return home_ / ".config" / kAppIdentifier; }
  Result<std::filesystem::path> cache_dir() const override { return home_ / ".cache" / kAppIdentifier; }

 private:
  std::filesystem::path home_;
};

struct SkillTree {
  std::filesystem::path home;
  std::vector<std::filesystem::path> roots;  // every root that holds skills
  std::size_t skill_files = 0;               // files named SKILL.md outside pruned folders
};

// Builds the tree under `home` (which must not exist yet) and saves the two
// custom folders in its configuration folder. Deterministic for a given seed.
SkillTree generate_skill_tree(const std::filesystem::path& home, std::size_t skills, unsigned seed = 42);

// The floor every figure is set against: the scan's file work in find's words
// (depth 8, the ignored folder names pruned below each root, regular files
// named SKILL.md in any case), each found file hashed by sha256sum.
std::string floor_command(const SkillTree& tree);

// Times that floor on `tree` as a benchmark with manual time.
void time_floor(benchmark::State& state, const SkillTree& tree);

}  // namespace corvantis::bench
