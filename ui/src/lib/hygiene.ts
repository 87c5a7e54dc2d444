// Which copies a hygiene card may remove. The diagnosis lists each copy by
// the path text the scan found it under; one file reached through two texts
// (a folder linked into another root, a custom folder overlapping a built-in
// root) shows up as two locations of one issue. Removing the second text
// would delete the kept skill itself, so copies are told apart by the
// canonical path that the scanned skill records carry as their id.

import type { InventoryIssue, UiSkill } from "../store/types";

/** The location a card keeps at first: the suggested copy, else the first. */
export function initialKept(issue: InventoryIssue): string {
  return issue.canonical || issue.locations[0] || "";
}

/** Maps each scanned path text to the canonical path of its file. */
export function canonicalByPath(skills: readonly UiSkill[]): Map<string, string> {
  const map = new Map<string, string>();
  for (const s of skills) if (!map.has(s.path)) map.set(s.path, s.id);
  return map;
}

function fileOf(location: string, canonical: ReadonlyMap<string, string>): string {
  return canonical.get(location) ?? location;
}

/** True when `location` is another text for the very file kept. */
export function isSameFileAsKept(location: string, kept: string, canonical: ReadonlyMap<string, string>): boolean {
  return location !== kept && fileOf(location, canonical) === fileOf(kept, canonical);
}

/**
 * The copies to remove, in the issue's order: every location that is
 * another file than the kept one, each file once (removing it through one
 * text removes it for all of its texts).
 */
export function otherLocations(
  locations: readonly string[],
  kept: string,
  canonical: ReadonlyMap<string, string>,
): string[] {
  const seen = new Set([fileOf(kept, canonical)]);
  const others: string[] = [];
  for (const location of locations) {
    const file = fileOf(location, canonical);
    if (seen.has(file)) continue;
    seen.add(file);
    others.push(location);
  }
  return others;
}
