// Which copies a hygiene card may remove. The diagnosis lists each copy by
// the path text the scan found it under, and removing a copy deletes the
// whole folder that holds its file, at the link's target. So a location is
// removed only when it is provably another file than the kept one and its
// folder does not hold the kept copy's folder (a vendored copy nested inside
// another). Files are told apart by the canonical path that scanned skill
// records carry as their id, never by the path texts: one file reached
// through two texts (a linked folder, a custom folder overlapping a root)
// shows up as two locations of one issue. A location the scan cannot vouch
// for is held back too.

import type { InventoryIssue, UiSkill } from "../store/types";

/** The location a card keeps at first: the suggested copy, else the first. */
export function initialKept(issue: InventoryIssue): string {
  return issue.canonical || issue.locations[0] || "";
}

/** Why a location is not removed with the others. */
export type HoldReason = "sameFile" | "containsKept" | "notFound" | "keptNotFound";

export interface RemovalPlan {
  /** The locations to remove, in the issue's order. */
  remove: string[];
  /** The locations held back, each with its reason. */
  held: Map<string, HoldReason>;
}

/**
 * The canonical file of each path text, as the scan found it. A text that
 * equals some record's id is that canonical file itself, even when the scan
 * merged it into a record found under another text.
 */
function fileLookup(skills: readonly UiSkill[]): (location: string) => string | undefined {
  const byPath = new Map<string, string>();
  const ids = new Set<string>();
  for (const s of skills) {
    if (!byPath.has(s.path)) byPath.set(s.path, s.id);
    ids.add(s.id);
  }
  return (location) => byPath.get(location) ?? (ids.has(location) ? location : undefined);
}

const folderOf = (file: string) => file.slice(0, file.lastIndexOf("/"));

/** True when removing the folder of `file` would take the folder of `kept` with it. */
function holdsFolderOf(file: string, kept: string): boolean {
  const folder = folderOf(file);
  const keptFolder = folderOf(kept);
  return keptFolder === folder || keptFolder.startsWith(`${folder}/`);
}

function holdReason(file: string | undefined, keptFile: string | undefined): HoldReason | undefined {
  if (keptFile === undefined) return "keptNotFound";
  if (file === undefined) return "notFound";
  if (file === keptFile) return "sameFile";
  if (holdsFolderOf(file, keptFile)) return "containsKept";
  return undefined;
}

/**
 * Splits the locations other than `kept` into those to remove and those held
 * back, judged by the scanned `skills`. A location under the kept text itself
 * is neither; so is another text of a file already to be removed, since
 * removing it through one text removes it for all.
 */
export function planRemoval(locations: readonly string[], kept: string, skills: readonly UiSkill[]): RemovalPlan {
  const fileOf = fileLookup(skills);
  const keptFile = fileOf(kept);
  const plan: RemovalPlan = { remove: [], held: new Map() };
  const files = new Set<string>();
  for (const location of locations) {
    if (location === kept) continue;
    const file = fileOf(location);
    const reason = holdReason(file, keptFile);
    if (reason) {
      plan.held.set(location, reason);
    } else if (file !== undefined && !files.has(file)) {
      files.add(file);
      plan.remove.push(location);
    }
  }
  return plan;
}
