import { makeSkill } from "../list/skillFixture";
import { COLLAPSED_KEY, WIDTH_KEY, folderLabel, readStoredCollapsed, readStoredWidth } from "./folders";
import { spotlightResults } from "./spotlightSearch";
import { toolCounts } from "./tools";
import type { ToolId } from "../../store";

describe("toolCounts", () => {
  const withTools = (tools: ToolId[], times: number) =>
    Array.from({ length: times }, (_, i) => makeSkill({ name: `${tools.join("-")}${i}`, tools }));

  it("orders by count and keeps the sidebar's order on ties", () => {
    const skills = [...withTools(["cursor"], 3), ...withTools(["codex"], 3), ...withTools(["global"], 3)];
    expect(toolCounts(skills)).toEqual([
      { id: "global", count: 3 },
      { id: "codex", count: 3 },
      { id: "cursor", count: 3 },
    ]);
  });

  it("counts every tool of every copy and leaves tools without skills out", () => {
    const skills = [...withTools(["claude", "global"], 2), ...withTools(["global"], 1)];
    expect(toolCounts(skills)).toEqual([
      { id: "global", count: 3 },
      { id: "claude", count: 2 },
    ]);
  });
});

describe("folderLabel", () => {
  it.each<[string | null, string, string]>([
    [null, "/home/u/work/", "work"],
    ["  Mine ", "/x", "Mine"],
    ["   ", "C:\\repos\\tool", "tool"],
    [null, "/", "/"],
    [null, "", ""],
  ])("labels name %j at %j as %j", (name, path, expected) => {
    expect(folderLabel(name, path)).toBe(expected);
  });
});

describe("stored sidebar layout", () => {
  beforeEach(() => localStorage.clear());

  it.each<[string | null, number]>([
    [null, 218],
    ["0", 218],
    ["wide", 218],
    ["", 218],
    ["300", 300],
    ["150", 200],
    ["900", 420],
  ])("reads the width %j as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(WIDTH_KEY, stored);
    expect(readStoredWidth()).toBe(expected);
  });

  it("is collapsed only when the flag holds 1", () => {
    expect(readStoredCollapsed()).toBe(false);
    localStorage.setItem(COLLAPSED_KEY, "true");
    expect(readStoredCollapsed()).toBe(false);
    localStorage.setItem(COLLAPSED_KEY, "1");
    expect(readStoredCollapsed()).toBe(true);
  });
});

describe("spotlightResults", () => {
  const skills = [
    makeSkill({ name: "Geração de PDF", description: "" }),
    makeSkill({ name: "tmux", description: "Sessões no terminal" }),
    makeSkill({ name: "notes", content: "Uses the Café API" }),
    makeSkill({ name: "code-review", path: "/home/u/secret/SKILL.md" }),
  ];

  it.each([
    ["geracao", ["Geração de PDF"]],
    ["GERAÇÃO", ["Geração de PDF"]],
    ["  sessoes ", ["tmux"]],
    ["cafe", ["notes"]],
    ["code review", []],
    ["secret", []],
    ["", ["Geração de PDF", "tmux", "notes", "code-review"]],
  ])("%j finds %j", (input, expected) => {
    expect(spotlightResults(skills, input).map((s) => s.name)).toEqual(expected);
  });

  it("gives the first 8 matches in the store's order", () => {
    const many = Array.from({ length: 20 }, (_, i) => makeSkill({ name: `skill ${i}` }));
    expect(spotlightResults(many, "").map((s) => s.name)).toEqual(many.slice(0, 8).map((s) => s.name));
    expect(spotlightResults(many, "1").map((s) => s.name)).toEqual(
      ["skill 1", "skill 10", "skill 11", "skill 12", "skill 13", "skill 14", "skill 15", "skill 16"],
    );
  });
});
