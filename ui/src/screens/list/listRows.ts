// The list's derivation: filter the store's skills, fold identical copies
// into one row, sort the rows, and name the column.

import { estimateTokens } from "../../lib/format";
import { normalizeSearchText, perObject } from "../../lib/search";
import type { Collection, CustomFolder, SortBy, ToolFilter, ToolId, UiSkill } from "../../store";
import { folderLabel } from "../sidebar/folders";
import { toolInfo } from "../sidebar/tools";

/** A list row: a skill standing for every copy in `locations` (its own path first). */
export interface ListRow extends UiSkill {
  locations: string[];
}

export interface ListFilters {
  query: string;
  folderFilter: string | null;
  toolFilter: ToolFilter;
  collectionFilter: string | null;
  collections: readonly Collection[];
}

interface SearchForms {
  name: string;
  haystack: string;
}

const searchForms = perObject(
  (skill: UiSkill): SearchForms => ({
    name: normalizeSearchText(skill.name),
    haystack: normalizeSearchText(`${skill.name} ${skill.description} ${skill.path} ${skill.content}`),
  }),
);

// Collections come from storage as they were written, so entries are checked.
function findCollection(collections: readonly Collection[], id: string): Collection | undefined {
  return collections.find((c) => c !== null && typeof c === "object" && c.id === id);
}

/** Search, folder, tool and collection filters, in that order, keeping the store's order. */
export function filterSkills(skills: readonly UiSkill[], filters: ListFilters): UiSkill[] {
  const q = normalizeSearchText(filters.query);
  const words = q === "" ? [] : q.split(" ");
  const folder = filters.folderFilter;
  const tool = filters.toolFilter;
  const collection =
    filters.collectionFilter === null ? undefined : findCollection(filters.collections, filters.collectionFilter);
  const inCollection = collection ? new Set(Array.isArray(collection.skillIds) ? collection.skillIds : []) : null;

  return skills.filter((skill) => {
    if (words.length > 0) {
      const haystack = searchForms(skill).haystack;
      if (!words.every((w) => haystack.includes(w))) return false;
    }
    if (folder !== null && !skill.path.startsWith(folder)) return false;
    if (tool !== "all" && !skill.tools.includes(tool)) return false;
    if (inCollection && !inCollection.has(skill.id)) return false;
    return true;
  });
}

function addNew<T>(into: T[], seen: Set<T>, items: readonly T[]): void {
  for (const item of items) {
    if (!seen.has(item)) {
      seen.add(item);
      into.push(item);
    }
  }
}

function foldCopies(copies: readonly UiSkill[]): ListRow {
  const first = copies[0];
  const row: ListRow = { ...first, tools: [], locations: [] };
  const tools = new Set<ToolId>();
  const locations = new Set<string>();
  for (const copy of copies) {
    addNew(row.tools, tools, copy.tools);
    addNew(row.locations, locations, [copy.path, ...((copy as Partial<ListRow>).locations ?? [])]);
  }
  return row;
}

// A skill standing alone keeps one row object for as long as the store keeps
// the skill, so a row that stays in the list is not drawn again on a keystroke.
const loneRow = perObject((skill: UiSkill): ListRow => foldCopies([skill]));

/**
 * Folds copies with the same normalised name and the same loaded text into
 * the first one's row, in one pass; rows keep the order of first appearance.
 * The row's other fields stay the first copy's, so it opens, sizes and dates that copy.
 */
export function mergeCopies(skills: readonly UiSkill[]): ListRow[] {
  const groups = new Map<string, UiSkill[]>();
  for (const skill of skills) {
    const key = `${searchForms(skill).name}\u0000${skill.content}`;
    const group = groups.get(key);
    if (group) group.push(skill);
    else groups.set(key, [skill]);
  }
  return Array.from(groups.values(), (copies) => (copies.length === 1 ? loneRow(copies[0]) : foldCopies(copies)));
}

/** The user's override when one is set, else the estimate from the file size. */
export function tokenCount(skill: UiSkill, overrides: Readonly<Record<string, number>>): number {
  if (Object.hasOwn(overrides, skill.id)) {
    const value = overrides[skill.id];
    if (typeof value === "number" && Number.isFinite(value)) return value;
  }
  return estimateTokens(skill.sizeBytes);
}

let collator: Intl.Collator | undefined;

/** Stable sort of the rows; ties keep the merged order. */
export function sortRows(
  rows: readonly ListRow[],
  sortBy: SortBy,
  overrides: Readonly<Record<string, number>>,
): ListRow[] {
  const sorted = [...rows];
  switch (sortBy) {
    case "name": {
      // Same order as localeCompare with its defaults, without its per-call set-up.
      collator ??= new Intl.Collator();
      const compare = collator.compare;
      sorted.sort((a, b) => compare(a.name, b.name));
      break;
    }
    case "tokens": {
      const counts = new Map(rows.map((r) => [r, tokenCount(r, overrides)]));
      sorted.sort((a, b) => (counts.get(b) ?? 0) - (counts.get(a) ?? 0));
      break;
    }
    case "newest":
      sorted.sort((a, b) => b.mtimeMs - a.mtimeMs);
      break;
    case "oldest":
      sorted.sort((a, b) => a.mtimeMs - b.mtimeMs);
      break;
  }
  return sorted;
}

export interface TitleInputs {
  query: string;
  folderFilter: string | null;
  toolFilter: ToolFilter;
  collectionFilter: string | null;
  collections: readonly Collection[];
  customFolders: readonly CustomFolder[];
}

/** The column's title: the filter in force, then the trimmed query in curly quotes. */
export function listTitle(inputs: TitleInputs, allSkills: string): string {
  let title = allSkills;
  if (inputs.folderFilter !== null) {
    const folder = inputs.customFolders.find((f) => f.path === inputs.folderFilter);
    title = folderLabel(folder?.name, inputs.folderFilter);
  } else if (inputs.toolFilter !== "all") {
    title = toolInfo(inputs.toolFilter).label;
  } else if (inputs.collectionFilter !== null) {
    const name = findCollection(inputs.collections, inputs.collectionFilter)?.name;
    title = typeof name === "string" && name !== "" ? name : allSkills;
  }
  const q = inputs.query.trim();
  return q === "" ? title : `${title} · “${q}”`;
}

/** Entrance delay of the row at `index`: 18 ms per row, at most 260 ms. */
export function entranceDelayMs(index: number): number {
  return Math.min(index * 18, 260);
}
