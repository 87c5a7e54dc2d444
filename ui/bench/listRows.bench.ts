// The list's derivation for one keystroke with 5,000 skills in the store:
// filter, merge of identical copies and sort, as SkillList runs it.
// Run: npx vitest bench --run bench/listRows.bench.ts
import { bench, describe } from "vitest";
import { filterSkills, mergeCopies, nameOrder, sortRows, type ListFilters } from "../src/screens/list/listRows";
import { spotlightResults } from "../src/screens/sidebar/spotlightSearch";
import { toUiSkills } from "../src/store";
import { syntheticSkills } from "./synthetic-skills.mjs";

const skills = toUiSkills(syntheticSkills(5000));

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
