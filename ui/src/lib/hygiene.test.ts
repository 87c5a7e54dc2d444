import { describe, expect, it } from "vitest";
import type { InventoryIssue, UiSkill } from "../store/types";
import { canonicalByPath, initialKept, isSameFileAsKept, otherLocations } from "./hygiene";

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

describe("hygiene card helpers", () => {
  it("keeps the suggested copy at first, else the first location", () => {
    expect(initialKept(issue(["/a", "/b"], "/b"))).toBe("/b");
    expect(initialKept(issue(["/a", "/b"], null))).toBe("/a");
  });

  it.each([
    ["three distinct copies", ["/a", "/b", "/c"], "/b", [], ["/a", "/c"]],
    ["two identical texts", ["/a", "/a"], "/a", [], []],
    ["a linked second text of the kept file", ["/real/a", "/link/a", "/c"], "/real/a", [["/link/a", "/real/a"]], ["/c"]],
    ["the linked text kept", ["/real/a", "/link/a"], "/link/a", [["/link/a", "/real/a"]], []],
    ["one other file under two texts", ["/k", "/x", "/y"], "/k", [["/y", "/x"]], ["/x"]],
  ])("offers only other files for removal: %s", (_name, locations, kept, links, expected) => {
    const skills = locations.map((p) => skill(p, (links as string[][]).find(([l]) => l === p)?.[1] ?? p));
    expect(otherLocations(locations, kept, canonicalByPath(skills))).toEqual(expected);
  });

  it("falls back to the path text for a location no scanned skill carries", () => {
    const canonical = canonicalByPath([skill("/link/a", "/real/a")]);
    expect(otherLocations(["/real/a", "/link/a", "/gone"], "/real/a", canonical)).toEqual(["/gone"]);
    expect(isSameFileAsKept("/link/a", "/real/a", canonical)).toBe(true);
    expect(isSameFileAsKept("/real/a", "/real/a", canonical)).toBe(false);
  });
});
