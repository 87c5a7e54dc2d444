import { describe, expect, it } from "vitest";
import type { Destination, UiSkill } from "../store/types";
import {
  conflictIn,
  downloadSize,
  effectiveDestination,
  installedSkill,
  matchingSkills,
  offeredDestinations,
  repositoryLabel,
  toCatalogSkills,
} from "./catalog";

const dest = (id: string, path: string, available = true): Destination => ({ id, label: id, kind: "tool", path, available });

function skill(name: string, path: string, id = path): UiSkill {
  return { id, name, description: "", version: "", tools: ["global"], path, mtimeMs: 0, sizeBytes: 0, content: "" };
}

describe("catalog helpers", () => {
  it("offers the available destinations, and a sample only outside the shell when there are none", () => {
    const list = [dest("Global", "/h/.agents/skills"), dest("Codex", "/h/.codex/skills", false)];
    expect(offeredDestinations(list, true).map((d) => d.id)).toEqual(["Global"]);
    expect(offeredDestinations([], true)).toEqual([]);
    expect(offeredDestinations([], false).map((d) => [d.id, d.path])).toEqual([["Global", "~/.agents/skills"]]);
  });

  it.each([
    ["the chosen one when offered", ["Global", "Cursor"], "Cursor", "Cursor"],
    ["the first offered otherwise", ["Cursor", "Codex"], "Global", "Cursor"],
    ["the choice unchanged when nothing is offered", [], "Global", "Global"],
  ])("takes as effective destination %s", (_n, ids, chosen, expected) => {
    expect(effectiveDestination(ids.map((id) => dest(id, `/${id}`)), chosen)).toBe(expected);
  });

  it("matches installed skills by name or id in any letter case, and finds the one in the destination", () => {
    const skills = [
      skill("PDF", "/h/.claude/skills/pdf/SKILL.md"),
      skill("other", "/h/.agents/skills/x/SKILL.md", "Anthropics/Skills/PDF"),
      skill("docx", "/h/.agents/skills/docx/SKILL.md"),
    ];
    const matches = matchingSkills(skills, { id: "anthropics/skills/pdf", name: "pdf", installs: 1, source: "" });
    expect(matches.map((s) => s.name)).toEqual(["PDF", "other"]);
    expect(conflictIn(matches, dest("Global", "/H/.agents/skills/"))?.name).toBe("other");
    expect(conflictIn(matches, dest("Cursor", "/h/.cursor/skills"))).toBeUndefined();
    expect(matchingSkills(skills, null)).toEqual([]);
  });

  it("finds the installed skill by its path, or by name under the destination", () => {
    const skills = [skill("pdf", "/h/.claude/skills/pdf/SKILL.md"), skill("pdf", "/h/.agents/skills/pdf/SKILL.md")];
    expect(installedSkill(skills, "/h/.agents/skills/pdf/SKILL.md", "x", undefined)?.path).toBe(skills[1].path);
    expect(installedSkill(skills, "/elsewhere", "PDF", dest("Global", "/h/.agents/skills"))?.path).toBe(skills[1].path);
    expect(installedSkill(skills, "/elsewhere", "PDF", undefined)?.path).toBe(skills[0].path);
    expect(installedSkill(skills, "/elsewhere", "PDF", dest("Amp", "/h/.config/amp/skills"))).toBeUndefined();
  });

  it("counts the download in text characters and labels the repository", () => {
    expect(downloadSize({ content: "ação", source_url: "", files: [{ path: "a", content: "12" }] })).toBe(6);
    expect(repositoryLabel("anthropics/skills/pdf")).toBe("anthropics/skills");
  });

  it("reads search hits defensively", () => {
    expect(toCatalogSkills(null)).toEqual([]);
    expect(toCatalogSkills([{ id: "a/b/c", name: 3 }])).toEqual([{ id: "a/b/c", name: "", installs: 0, source: "" }]);
  });
});
