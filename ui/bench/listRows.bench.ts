// The list's derivation for one keystroke with 5,000 skills in the store:
// filter, merge of identical copies and sort, as SkillList runs it.
// Run: npx vitest bench --run bench/listRows.bench.ts
import { bench, describe } from "vitest";
import { filterSkills, mergeCopies, nameOrder, sortRows, type ListFilters } from "../src/screens/list/listRows";
import { spotlightResults } from "../src/screens/sidebar/spotlightSearch";
import type { ToolId, UiSkill } from "../src/store";

const words = ["data", "pipeline", "review", "ação", "deploy", "sql", "café", "render", "tokens", "audit", "graph", "shell"];
const tools: ToolId[] = ["global", "claude", "cursor", "codex", "openclaw", "amp", "windsurf"];
const nameOf = (i: number) => `${words[i % words.length]}-${words[(i * 7 + 3) % words.length]}-${i}`;

const skills: UiSkill[] = Array.from({ length: 5000 }, (_, i) => {
  const name = i % 50 === 49 ? nameOf(i - 1) : nameOf(i);
  const path = `/home/u/.agents/skills/${name}-${i % 3}/SKILL.md`;
  return {
    id: path,
    name,
    description: `Helps with ${words[i % words.length]} work: ${words[(i * 5) % words.length]} tasks number ${i}.`,
    version: "1.0.0",
    tools: [tools[i % tools.length]],
    path,
    mtimeMs: 1_700_000_000_000 + i * 60_000,
    sizeBytes: 500 + ((i * 37) % 20_000),
    content: "",
  };
});

const filters = (query: string): ListFilters => ({
  query,
  folderFilter: null,
  toolFilter: "all",
  collectionFilter: null,
  collections: [],
});
const order = nameOrder(skills);
const keystrokes = ["d", "da", "dat", "data", "data ", "data p", "data pi", "data pip", "data pipe"];
// Search forms are prepared while idle after a scan; the figures are for typing after that.
filterSkills(skills, filters("x"));
spotlightResults(skills, "zzz");

describe("one keystroke with 5,000 skills", () => {
  bench("list rows sorted by name, the 9 keystrokes of 'data pipe'", () => {
    for (const q of keystrokes) sortRows(mergeCopies(filterSkills(skills, filters(q))), "name", {}, order);
  });
  bench("list rows for the empty query, sorted by name", () => {
    sortRows(mergeCopies(filterSkills(skills, filters(""))), "name", {}, order);
  });
  bench("list rows for the empty query, sorted by tokens", () => {
    sortRows(mergeCopies(filterSkills(skills, filters(""))), "tokens", {});
  });
  bench("spotlight results, the 9 keystrokes of 'data pipe'", () => {
    for (const q of keystrokes) spotlightResults(skills, q);
  });
  bench("name order of the store, once per scan", () => {
    nameOrder(skills);
  });
});
