import type { ListFilters, ListRow, TitleInputs } from "./listRows";
import { entranceDelayMs, filterSkills, listTitle, mergeCopies, nameOrder, sortRows } from "./listRows";
import { makeSkill } from "./skillFixture";

const noFilters: ListFilters = {
  query: "",
  folderFilter: null,
  toolFilter: "all",
  collectionFilter: null,
  collections: [],
};

const names = (skills: readonly { name: string }[]) => skills.map((s) => s.name);

describe("filterSkills", () => {
  const skills = [
    makeSkill({ name: "Code_Review", description: "Reviews diffs" }),
    makeSkill({ name: "pdf-extract", description: "Extrai texto de PDFs", tools: ["claude"] }),
    makeSkill({ name: "élan", path: "/work/proj/skills/elan/SKILL.md", tools: ["global", "project"] }),
    makeSkill({ name: "notes", content: "---\nname: notes\n---\nUses tmux panes" }),
  ];

  it.each([
    ["", ["Code_Review", "pdf-extract", "élan", "notes"]],
    ["   ", ["Code_Review", "pdf-extract", "élan", "notes"]],
    ["code-review", ["Code_Review"]],
    ["code review", ["Code_Review"]],
    ["elan", ["élan"]],
    ["ÉLAN", ["élan"]],
    ["pdf texto", ["pdf-extract"]],
    ["texto pdf", ["pdf-extract"]],
    ["pdf diffs", []],
    ["tmux", ["notes"]],
    ["proj/skills", ["élan"]],
  ])("query %j keeps %j", (query, expected) => {
    expect(names(filterSkills(skills, { ...noFilters, query }))).toEqual(expected);
  });

  it("matches the folder filter as a plain, case-sensitive prefix of the path", () => {
    expect(names(filterSkills(skills, { ...noFilters, folderFilter: "/work/proj" }))).toEqual(["élan"]);
    expect(names(filterSkills(skills, { ...noFilters, folderFilter: "/WORK/proj" }))).toEqual([]);
  });

  it("keeps the skills that list the chosen tool", () => {
    expect(names(filterSkills(skills, { ...noFilters, toolFilter: "claude" }))).toEqual(["pdf-extract"]);
  });

  it("filters by a collection only while that collection exists", () => {
    const collections = [{ id: "c1", name: "Mine", skillIds: [skills[3].id, skills[0].id] }];
    expect(names(filterSkills(skills, { ...noFilters, collections, collectionFilter: "c1" }))).toEqual([
      "Code_Review",
      "notes",
    ]);
    expect(filterSkills(skills, { ...noFilters, collections, collectionFilter: "gone" })).toHaveLength(4);
  });

  it("applies every filter at once", () => {
    const filters = { ...noFilters, query: "e", toolFilter: "project" as const, folderFilter: "/work" };
    expect(names(filterSkills(skills, filters))).toEqual(["élan"]);
  });
});

describe("mergeCopies", () => {
  it("folds unopened copies with names equal but for case into the first one's row", () => {
    const first = makeSkill({ name: "PDF", path: "/a/pdf/SKILL.md", tools: ["global", "cursor"] });
    const second = makeSkill({ name: "pdf", path: "/b/pdf/SKILL.md", tools: ["claude", "global"] });
    const rows = mergeCopies([first, second]);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      id: first.id,
      name: "PDF",
      path: "/a/pdf/SKILL.md",
      tools: ["global", "cursor", "claude"],
      locations: ["/a/pdf/SKILL.md", "/b/pdf/SKILL.md"],
    });
    expect(first.tools).toEqual(["global", "cursor"]);
  });

  it("separates a copy once its text is loaded", () => {
    const first = makeSkill({ name: "PDF", path: "/a/pdf/SKILL.md", content: "# PDF" });
    const second = makeSkill({ name: "pdf", path: "/b/pdf/SKILL.md" });
    expect(mergeCopies([first, second]).map((r) => r.locations)).toEqual([["/a/pdf/SKILL.md"], ["/b/pdf/SKILL.md"]]);
  });

  it("lists each location once, keeping rows in order of first appearance", () => {
    const a = makeSkill({ name: "tmux", path: "/x/SKILL.md" });
    const b = makeSkill({ name: "deploy" });
    const sameFileAgain = makeSkill({ name: "tmux", path: "/x/SKILL.md", tools: ["project"] });
    const c = makeSkill({ name: "Tmux", path: "/y/SKILL.md" });
    const rows = mergeCopies([a, b, sameFileAgain, c]);
    expect(names(rows)).toEqual(["tmux", "deploy"]);
    expect(rows[0].locations).toEqual(["/x/SKILL.md", "/y/SKILL.md"]);
    expect(rows[0].tools).toEqual(["global", "project"]);
  });
});

describe("sortRows", () => {
  const row = (name: string, fields: Partial<ListRow> = {}): ListRow => ({
    ...makeSkill({ name, ...fields }),
    locations: [],
  });

  it("sorts by name with the locale's collation", () => {
    const rows = [row("beta"), row("Alpha"), row("ágil"), row("alpha")];
    expect(names(sortRows(rows, "name", {}))).toEqual(["ágil", "alpha", "Alpha", "beta"]);
  });

  it("orders merged rows by the store's name order exactly as by collating their names", () => {
    const skills = ["beta", "Alpha", "ágil", "alpha", "beta", "Beta", "zeta"].map((name, i) =>
      makeSkill({ name, path: `/r${i}/SKILL.md`, content: i === 4 ? "opened" : "" }),
    );
    const rows = mergeCopies(filterSkills(skills, { ...noFilters, query: "a" }));
    const byPlace = sortRows(rows, "name", {}, nameOrder(skills));
    expect(byPlace).toEqual(sortRows(rows, "name", {}));
    expect(byPlace.map((r) => r.path)).toEqual(["/r2/SKILL.md", "/r1/SKILL.md", "/r0/SKILL.md", "/r4/SKILL.md", "/r6/SKILL.md"]);
  });

  it("sorts by tokens, largest first, keeping the merged order on ties and putting an override of 0 last", () => {
    const rows = [row("a", { sizeBytes: 400 }), row("b", { sizeBytes: 4000 }), row("c", { sizeBytes: 400 }), row("d", { sizeBytes: 401 })];
    expect(names(sortRows(rows, "tokens", {}))).toEqual(["b", "a", "c", "d"]);
    expect(names(sortRows(rows, "tokens", { [rows[1].id]: 0 }))).toEqual(["a", "c", "d", "b"]);
    expect(names(sortRows(rows, "tokens", { [rows[2].id]: 5000 }))).toEqual(["c", "b", "a", "d"]);
  });

  it("sorts by time both ways, ties kept in order", () => {
    const rows = [row("a", { mtimeMs: 2 }), row("b", { mtimeMs: 3 }), row("c", { mtimeMs: 2 }), row("d", { mtimeMs: 1 })];
    expect(names(sortRows(rows, "newest", {}))).toEqual(["b", "a", "c", "d"]);
    expect(names(sortRows(rows, "oldest", {}))).toEqual(["d", "a", "c", "b"]);
  });

  it("leaves its input untouched", () => {
    const rows = [row("b"), row("a")];
    sortRows(rows, "name", {});
    expect(names(rows)).toEqual(["b", "a"]);
  });
});

describe("listTitle", () => {
  const base: TitleInputs = {
    query: "",
    folderFilter: null,
    toolFilter: "all",
    collectionFilter: null,
    collections: [{ id: "c1", name: "Favourites", skillIds: [] }, { id: "c2", name: "", skillIds: [] }],
    customFolders: [
      { path: "/home/u/work/", name: null },
      { path: "/home/u/named", name: "  Mine  " },
    ],
  };

  it.each<[Partial<TitleInputs>, string]>([
    [{}, "All Skills"],
    [{ query: "  pdf  ", toolFilter: "claude" }, "Claude Code · “pdf”"],
    [{ folderFilter: "/home/u/work/" }, "work"],
    [{ folderFilter: "/home/u/named" }, "Mine"],
    [{ folderFilter: "C:\\repos\\tool\\" }, "tool"],
    [{ folderFilter: "/" }, "/"],
    [{ folderFilter: "/home/u/work/", toolFilter: "claude" }, "work"],
    [{ collectionFilter: "c1", query: "x" }, "Favourites · “x”"],
    [{ collectionFilter: "c2" }, "All Skills"],
    [{ collectionFilter: "gone" }, "All Skills"],
  ])("titles %j as %j", (inputs, expected) => {
    expect(listTitle({ ...base, ...inputs }, "All Skills")).toBe(expected);
  });
});

describe("entranceDelayMs", () => {
  it("staggers rows by 18 ms up to 260 ms", () => {
    expect([0, 1, 14, 15, 400].map(entranceDelayMs)).toEqual([0, 18, 252, 260, 260]);
  });
});
