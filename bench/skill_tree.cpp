/*
 * Builds a reproducible benchmark tree from one seeded mt19937. Skills go round-robin over the
 * built-in tool folders under home and two project skill folders, with companions, fallback
 * README.md and loose Markdown mixed in. Clutter the scans must prune is added, and the two
 * projects are saved as custom folders. skill_files counts only SKILL.md files a pruning walk
 * would reach. floor_command turns the tree's roots into a find and sha256sum pipeline, and
 * time_floor times that pipeline with manual time.
 */
#include "skill_tree.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "skills/custom_folders.h"
#include "skills/tool_roots.h"

namespace corvantis::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 24> kWords = {
    "agent",  "skill", "file",    "folder", "review", "test",   "build",  "deploy",
    "python", "shell", "format",  "lint",   "commit", "branch", "report", "parse",
    "table",  "chart", "summary", "notes",  "query",  "cache",  "index",  "render"};

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Whole words are appended until the size is reached, so the text overshoots by at most one word
// and separator, which the 16 spare bytes cover; every twelfth word ends a line.
std::string prose(std::mt19937& rng, std::size_t bytes) {
  std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
  std::string text;
  text.reserve(bytes + 16);
  std::size_t line = 0;
  while (text.size() < bytes) {
    text += kWords[word(rng)];
    text += (++line % 12 == 0) ? '\n' : ' ';
  }
  return text;
}

std::string skill_md(std::mt19937& rng, const std::string& name) {
  std::uniform_int_distribution<std::size_t> size(2048, 12288);
  std::string text = "---\nname: " + name + "\ndescription: " + prose(rng, 80) + "\nversion: 1." +
                     std::to_string(rng() % 10) + "\n---\n\n# " + name + "\n\n";
  // The header length, capped at 2048, is taken from the drawn size so the whole file lands near
  // it: a 150-byte header and a draw of 5000 give about 5000 bytes.
  text += prose(rng, size(rng) - std::min<std::size_t>(text.size(), 2048));
  return text;
}

// One skill folder with its companions; `fallback` puts the text in a
// README.md instead of SKILL.md, as older agent folders do.
bool add_skill(std::mt19937& rng, const fs::path& folder, const std::string& name, bool fallback) {
  write(folder / (fallback ? "README.md" : "SKILL.md"), skill_md(rng, name));
  // One roll decides every companion, so they nest: a roll of 5 gives the script, guide and asset,
  // and only rolls below 3 add the node_modules copy, which pruning hides.
  const unsigned roll = rng() % 100;
  if (roll < 30) write(folder / "scripts/run.sh", "#!/bin/sh\n" + prose(rng, 400));
  if (roll < 20) write(folder / "references/guide.md", prose(rng, 3000));
  if (roll < 10) write(folder / "assets/data.bin", std::string(20000, static_cast<char>(rng())));
  if (roll < 3) write(folder / "node_modules/dep/SKILL.md", skill_md(rng, name + "-dependency"));
  // Only a SKILL.md counts towards skill_files; a README.md fallback does not.
  return !fallback;
}

}  // namespace

SkillTree generate_skill_tree(const fs::path& home, std::size_t skills, unsigned seed) {
  std::mt19937 rng(seed);
  SkillTree tree{home, {}, 0};
  std::vector<fs::path> places;
  for (const auto& row : kToolRoots) {
    if (!row.folder.starts_with('/')) places.push_back(resolve_row(home, row));
  }
  const fs::path project_a = home / "work/project-a";
  const fs::path project_b = home / "work/project-b";
  places.push_back(project_a / "skills");
  places.push_back(project_b / ".agents/skills");
  tree.roots = places;
  // The roots keep the built-in folders but name each project folder itself in place of its skills
  // subfolder.
  tree.roots.resize(places.size() - 2);
  tree.roots.push_back(project_a);
  tree.roots.push_back(project_b);

  for (std::size_t i = 0; i < skills; ++i) {
    const std::size_t place = i % places.size();
    const bool custom = place >= places.size() - 2;
    const std::string name = std::string(kWords[i % kWords.size()]) + "-" + std::to_string(i);
    // Both draws happen only for built-in places, in this order; changing it changes every tree
    // for a seed.
    const bool fallback = !custom && rng() % 100 < 5;
    if (!custom && rng() % 100 < 2) {
      write(places[place] / (name + ".md"), skill_md(rng, name));  // a loose Markdown skill
      continue;
    }
    if (add_skill(rng, places[place] / name, name, fallback)) ++tree.skill_files;
  }
  // What the walks must prune: version control, build output, editor folders.
  for (const auto& project : {project_a, project_b}) {
    write(project / ".git/HEAD", "ref: refs/heads/main\n");
    for (int i = 0; i < 50; ++i) write(project / ".git/objects" / std::to_string(i) / "obj", prose(rng, 500));
    write(project / "target/debug/SKILL.md", skill_md(rng, "build-output"));
    write(project / ".vscode/settings.json", "{}");
  }
  write(places[0] / ".cache/state.json", "{}");

  BenchApp app(home);
  std::vector<CustomFolder> folders = {{project_a.string(), "Project A"}, {project_b.string(), std::nullopt}};
  if (!set_custom_folders(app, folders)) throw std::runtime_error("cannot save the custom folders");
  return tree;
}

namespace {

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // A quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

}  // namespace

std::string floor_command(const SkillTree& tree) {
  std::string command = "find";
  for (const auto& root : tree.roots) command += " " + shell_quoted(root.string());
  // With -mindepth 1 the roots are never pruned; below them, hidden folders other than the listed
  // tool folders are pruned, and so are target and node_modules.
  command += " -maxdepth 8 -mindepth 1 -type d \\( \\( -name '.*'";
  for (std::string_view kept : {".codex", ".agents", ".claude", ".cursor", ".config", ".codeium", ".openclaw"})
    command += " ! -name '" + std::string(kept) + "'";
  command += " \\) -o -name target -o -name node_modules \\) -prune";
  command += " -o -iname SKILL.md -type f -print0 | xargs -0 -r sha256sum > /dev/null";
  return command;
}

void time_floor(benchmark::State& state, const SkillTree& tree) {
  const std::string command = floor_command(tree);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the pipeline failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["skills"] = static_cast<double>(tree.skill_files);
}

}  // namespace corvantis::bench
