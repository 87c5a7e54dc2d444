// Scanned records of a large synthetic skill collection for the benchmarks:
// twelve words combined into names and descriptions (accents included), the
// tools of the built-in roots in turn, and every fiftieth skill a second copy
// of the one before, as another tool's folder would hold it.
export function syntheticSkills(count) {
  const words = ["data", "pipeline", "review", "ação", "deploy", "sql", "café", "render", "tokens", "audit", "graph", "shell"];
  const tools = ["Global", "Claude Code", "Cursor", "Codex", "OpenClaw", "Amp", "Windsurf"];
  const nameOf = (i) => `${words[i % words.length]}-${words[(i * 7 + 3) % words.length]}-${i}`;
  return Array.from({ length: count }, (_, i) => {
    const name = i % 50 === 49 ? nameOf(i - 1) : nameOf(i);
    const path = `/home/u/.agents/skills/${name}-${i % 3}/SKILL.md`;
    return {
      id: path,
      name,
      description: `Helps with ${words[i % words.length]} work: ${words[(i * 5) % words.length]} tasks number ${i}.`,
      version: "1.0.0",
      tools: [tools[i % tools.length], ...(i % 4 === 0 ? ["Global"] : [])],
      path,
      mtime_ms: 1_700_000_000_000 + i * 60_000,
      size_bytes: 500 + ((i * 37) % 20_000),
      content: "",
    };
  });
}
