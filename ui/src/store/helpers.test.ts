import { describe, expect, it } from "vitest";
import { isUnderPath, mergeScanResult, tagProjectSkills, toInventory, toUiSkill, toolFromString } from "./helpers";
import { SAMPLE_SKILLS } from "./samples";
import type { UiSkill } from "./types";

function skill(id: string, over: Partial<UiSkill> = {}): UiSkill {
  return {
    id,
    name: id,
    description: "",
    version: "",
    tools: ["global"],
    path: id,
    mtimeMs: 1,
    sizeBytes: 10,
    content: "",
    ...over,
  };
}

describe("toolFromString", () => {
  it.each([
    ["Claude Code", "claude"],
    ["Global", "global"],
    ["Project", "project"],
    ["Meu projeto", "project"],
    ["OpenClaw", "openclaw"],
    ["OpenClaw (system)", "openclaw"],
    ["openclaw claude", "openclaw"],
    ["Cursor", "cursor"],
    ["Codex", "codex"],
    ["Amp", "amp"],
    ["Example", "amp"],
    ["Windsurf", "windsurf"],
    ["Project Amp", "amp"],
    ["Something else", "global"],
    ["", "global"],
  ])("maps %s to %s", (label, id) => {
    expect(toolFromString(label)).toBe(id);
  });
});

describe("isUnderPath", () => {
  it.each([
    ["/home/u/proj/skills/a/SKILL.md", "/home/u/proj", true],
    ["/home/u/proj", "/home/u/proj/", true],
    ["/home/u/Proj/x", "/home/u/proj", true],
    ["C:\\Users\\u\\proj\\a\\SKILL.md", "c:/users/u/proj", true],
    ["/home/u/project/x", "/home/u/proj", false],
    ["/home/u", "/home/u/proj", false],
    ["/anything/at/all", "/", true],
    ["/x", "///", true],
  ])("finds %s under %s: %s", (path, folder, under) => {
    expect(isUnderPath(path, folder)).toBe(under);
  });
});

describe("tagProjectSkills", () => {
  it("appends project once to skills lying in a custom folder and leaves the others", () => {
    const inside = skill("/p/a/SKILL.md", { tools: ["claude", "claude"] });
    const tagged = skill("/p/b/SKILL.md", { tools: ["project", "global"] });
    const outside = skill("/q/c/SKILL.md");
    const out = tagProjectSkills([inside, tagged, outside], [{ path: "/p", name: null }]);
    expect(out.map((s) => s.tools)).toEqual([["claude", "project"], ["project", "global"], ["global"]]);
    expect(out[2]).toBe(outside);
  });
});

describe("mergeScanResult", () => {
  it("reports no change when ids, times and sizes match, even if other fields differ", () => {
    const current = [skill("a", { content: "loaded" }), skill("b")];
    const next = [skill("a", { name: "renamed", tools: ["project"] }), skill("b")];
    expect(mergeScanResult(current, next)).toBeNull();
  });

  it("keeps unchanged objects and takes changed ones", () => {
    const a = skill("a", { content: "loaded" });
    const b = skill("b");
    const bNew = skill("b", { mtimeMs: 2 });
    const merged = mergeScanResult([a, b], [a, bNew].map((s) => ({ ...s, content: "" })));
    expect(merged).not.toBeNull();
    expect(merged![0]).toBe(a);
    expect(merged![1].mtimeMs).toBe(2);
  });

  it("counts a shorter list as changed", () => {
    const a = skill("a");
    expect(mergeScanResult([a, skill("b")], [skill("a")])).toEqual([a]);
  });

  it("keeps both path texts of one file found through two paths", () => {
    const real = skill("/r/a/SKILL.md", { path: "/r/a/SKILL.md", content: "loaded" });
    const linked = skill("/r/a/SKILL.md", { path: "/l/a/SKILL.md" });
    expect(mergeScanResult([real, linked], [{ ...real, content: "" }, linked])).toBeNull();
    const merged = mergeScanResult([real], [{ ...real, content: "" }, { ...linked }]);
    expect(merged!.map((s) => s.path)).toEqual(["/r/a/SKILL.md", "/l/a/SKILL.md"]);
    expect(merged![0]).toBe(real);
  });

  it("matches the last current skill of an id", () => {
    const first = skill("a", { sizeBytes: 5 });
    const last = skill("a", { sizeBytes: 10, content: "last" });
    const merged = mergeScanResult([first, last], [skill("a"), skill("new")]);
    expect(merged![0]).toBe(last);
  });
});

describe("toUiSkill", () => {
  it("fills absent and null fields with empty values", () => {
    expect(toUiSkill({ id: "/x/SKILL.md", name: "x", description: null, path: "/x/SKILL.md" })).toEqual({
      id: "/x/SKILL.md",
      name: "x",
      description: "",
      version: "",
      tools: [],
      path: "/x/SKILL.md",
      mtimeMs: 0,
      sizeBytes: 0,
      content: "",
    });
  });

  it("maps every tool label in order, repeats kept", () => {
    expect(toUiSkill({ tools: ["Global", "Claude Code", "Global"] }).tools).toEqual(["global", "claude", "global"]);
  });
});

describe("toInventory", () => {
  it("renames the report's fields and defaults absent orphans and canonicals", () => {
    expect(
      toInventory({
        total_skills: 3,
        total_bytes: 30,
        issues: [{ name: "a", kind: "duplicate", locations: ["/1", "/2"], size_bytes: 10 }],
      }),
    ).toEqual({
      totalSkills: 3,
      totalBytes: 30,
      issues: [{ name: "a", kind: "duplicate", locations: ["/1", "/2"], sizeBytes: 10, canonical: null }],
      orphans: [],
    });
  });
});

describe("sample skills", () => {
  it("are the 22 demo records with their ids, times, sizes and text", () => {
    expect(SAMPLE_SKILLS).toHaveLength(22);
    expect(SAMPLE_SKILLS.filter((s) => s.version === "")).toHaveLength(6);
    const first = SAMPLE_SKILLS[0];
    expect(first).toMatchObject({
      id: "demo:web-research",
      tools: ["global", "claude"],
      path: "~/.agents/skills/web-research/SKILL.md",
      sizeBytes: 11 * 1024,
      mtimeMs: Date.parse("2026-09-08T12:00:00Z") - 8 * 86_400_000,
      demo: true,
    });
    expect(first.content).toBe(
      [
        "---",
        "name: web-research",
        `description: ${first.description}`,
        "version: 1.2.0",
        "---",
        "",
        "# web-research",
        "",
        first.description,
        "",
        "## Quando usar",
        "- (demo) Este é um corpo de exemplo para o dataset demo do Corvantis.",
        "- No app real, este texto vem direto do SKILL.md no disco via `read_skill`.",
        "",
        "## Passos",
        "1. (demo) Passo ilustrativo.",
        "2. (demo) Outro passo ilustrativo.",
        "",
      ].join("\n"),
    );
    const noVersion = SAMPLE_SKILLS.find((s) => s.name === "pdf-extract")!;
    expect(noVersion.content).not.toContain("version:");
    expect(SAMPLE_SKILLS.every((s) => s.path.startsWith("~/") && s.path.endsWith("/SKILL.md"))).toBe(true);
  });
});
