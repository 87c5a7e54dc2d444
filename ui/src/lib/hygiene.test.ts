import { describe, expect, it } from "vitest";
import type { InventoryIssue, UiSkill } from "../store/types";
import { initialKept, planRemoval, type HoldReason } from "./hygiene";

// A scanned record: found under `path`, its file canonically at `id`.
function skill(path: string, id = path): UiSkill {
  return { id, name: "pdf", description: "", version: "", tools: ["global"], path, mtimeMs: 0, sizeBytes: 0, content: "" };
}

const issue = (locations: string[], canonical: string | null): InventoryIssue => ({
  name: "pdf",
  kind: "duplicate",
  locations,
  sizeBytes: 0,
  canonical,
});

const P = "/h/proj/skills/tool/SKILL.md";
const NESTED = "/h/proj/skills/tool/vendor/tool/SKILL.md";
const AGENTS = "/h/.agents/skills/eta/SKILL.md";
const CLAUDE = "/h/.claude/skills/eta/SKILL.md";

describe("hygiene card helpers", () => {
  it("keeps the suggested copy at first, else the first location", () => {
    expect(initialKept(issue(["/a", "/b"], "/b"))).toBe("/b");
    expect(initialKept(issue(["/a", "/b"], null))).toBe("/a");
  });

  // Each case: the issue's locations, the kept one, the scanned records
  // (path, or [path, id] for a file found through another text), and the
  // expected removals and held-back locations.
  it.each<[string, string[], string, (string | [string, string])[], string[], [string, HoldReason][]]>([
    ["three distinct copies", ["/a/x/SKILL.md", "/b/x/SKILL.md", "/c/x/SKILL.md"], "/b/x/SKILL.md",
      ["/a/x/SKILL.md", "/b/x/SKILL.md", "/c/x/SKILL.md"], ["/a/x/SKILL.md", "/c/x/SKILL.md"], []],
    ["the same text twice", ["/a/x/SKILL.md", "/a/x/SKILL.md"], "/a/x/SKILL.md", ["/a/x/SKILL.md"], [], []],
    ["a linked second text of the kept file", ["/real/a/SKILL.md", "/link/a/SKILL.md", "/c/a/SKILL.md"], "/real/a/SKILL.md",
      ["/real/a/SKILL.md", ["/link/a/SKILL.md", "/real/a/SKILL.md"], "/c/a/SKILL.md"], ["/c/a/SKILL.md"],
      [["/link/a/SKILL.md", "sameFile"]]],
    ["the linked text kept", ["/real/a/SKILL.md", "/link/a/SKILL.md"], "/link/a/SKILL.md",
      ["/real/a/SKILL.md", ["/link/a/SKILL.md", "/real/a/SKILL.md"]], [], [["/real/a/SKILL.md", "sameFile"]]],
    ["one other file under two texts", ["/k/SKILL.md", "/x/SKILL.md", "/y/SKILL.md"], "/k/SKILL.md",
      ["/k/SKILL.md", "/x/SKILL.md", ["/y/SKILL.md", "/x/SKILL.md"]], ["/x/SKILL.md"], []],
    ["a copy whose folder holds the kept nested copy", [P, NESTED], NESTED, [P, NESTED], [], [[P, "containsKept"]]],
    ["the nested copy when the outer one is kept", [P, NESTED], P, [P, NESTED], [NESTED], []],
    ["another file in the kept copy's own folder", ["/s/a/SKILL.md", "/s/a/other.md"], "/s/a/SKILL.md",
      ["/s/a/SKILL.md", "/s/a/other.md"], [], [["/s/a/other.md", "containsKept"]]],
    ["a sibling folder with a shared prefix", ["/s/tool/SKILL.md", "/s/tool-2/SKILL.md"], "/s/tool-2/SKILL.md",
      ["/s/tool/SKILL.md", "/s/tool-2/SKILL.md"], ["/s/tool/SKILL.md"], []],
    // The stale card: the other copy became a link to the kept one, and the
    // scan merged both roots' finds into one record under the other's text.
    ["a copy replaced by a link to the kept one", [AGENTS, CLAUDE], CLAUDE, [[AGENTS, CLAUDE]], [], [[AGENTS, "sameFile"]]],
    ["the kept copy replaced by a link to the other", [AGENTS, CLAUDE], CLAUDE, [AGENTS], [], [[AGENTS, "keptNotFound"]]],
    ["a copy the scan no longer finds", ["/k/SKILL.md", "/gone/SKILL.md"], "/k/SKILL.md", ["/k/SKILL.md"], [],
      [["/gone/SKILL.md", "notFound"]]],
  ])("%s", (_name, locations, kept, records, remove, held) => {
    const skills = records.map((r) => (typeof r === "string" ? skill(r) : skill(r[0], r[1])));
    const plan = planRemoval(locations, kept, skills);
    expect(plan.remove).toEqual(remove);
    expect([...plan.held]).toEqual(held);
  });
});
