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

// Kept apart: the merge needs only the name's form, and the first rows of a
// large list should not wait for the search text of every skill.
const nameForm = perObject((skill: UiSkill): string => normalizeSearchText(skill.name));
const haystackOf = perObject((skill: UiSkill): string =>
  normalizeSearchText(`${skill.name} ${skill.description} ${skill.path} ${skill.content}`),
);

/**
 * Computes the search forms of the skills ahead of the first keystroke, a
 * slice at a time while the page is idle. Gives a function that stops it.
 */
export function prepareSearch(skills: readonly UiSkill[]): () => void {
  let next = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    const until = performance.now() + 8;
    while (next < skills.length && performance.now() < until) haystackOf(skills[next++]);
    if (next < skills.length) timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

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
      const haystack = haystackOf(skill);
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

// The copy whose fields a row shows, for ordering rows by the store's skills.
const firstCopyOf = new WeakMap<ListRow, UiSkill>();

function foldCopies(copies: readonly UiSkill[]): ListRow {
  const first = copies[0];
  const row: ListRow = { ...first, tools: [], locations: [] };
  firstCopyOf.set(row, first);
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
    const key = `${nameForm(skill)}\u0000${skill.content}`;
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

// Same order as localeCompare with its defaults, without its per-call set-up.
function compareNames(a: { name: string }, b: { name: string }): number {
  collator ??= new Intl.Collator();
  return collator.compare(a.name, b.name);
}

/** Each skill's place in the store's skills stably sorted by name. */
export type NameOrder = ReadonlyMap<UiSkill, number>;

/**
 * Sorts the store's skills by name once, so that each keystroke orders its
 * rows by number: a row takes its first copy's place, and as filtering and
 * merging keep the store's order, this is the stable sort of the rows by name.
 */
export function nameOrder(skills: readonly UiSkill[]): NameOrder {
  const sorted = [...skills].sort(compareNames);
  return new Map(sorted.map((skill, place) => [skill, place]));
}

// Sorts by a number computed once per row; the sort is stable.
function sortByKey(rows: readonly ListRow[], key: (row: ListRow) => number): ListRow[] {
  const keyed = rows.map((row) => ({ row, key: key(row) }));
  keyed.sort((a, b) => a.key - b.key);
  return keyed.map((k) => k.row);
}

/** Stable sort of the rows; ties keep the merged order. `order` speeds up the name order. */
export function sortRows(
  rows: readonly ListRow[],
  sortBy: SortBy,
  overrides: Readonly<Record<string, number>>,
  order?: NameOrder,
): ListRow[] {
  switch (sortBy) {
    case "name": {
      const placeOf = (row: ListRow) => order?.get(firstCopyOf.get(row) ?? row);
      if (order && rows.every((row) => placeOf(row) !== undefined)) return sortByKey(rows, (row) => placeOf(row)!);
      return [...rows].sort(compareNames);
    }
    case "tokens":
      return sortByKey(rows, (row) => -tokenCount(row, overrides));
    case "newest":
      return sortByKey(rows, (row) => -row.mtimeMs);
    case "oldest":
      return sortByKey(rows, (row) => row.mtimeMs);
  }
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
