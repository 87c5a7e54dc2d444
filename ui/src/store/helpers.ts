// Pure helpers of the store: turning back-end records into the page's, and
// the scan merge that keeps unchanged skill objects.

import type { CustomFolder, Destination, Inventory, ToolId, UiSkill } from "./types";

/** Maps a back-end root label to a UI tool id; the first test that holds wins. */
export function toolFromString(label: string): ToolId {
  const l = label.toLowerCase();
  if (l.includes("openclaw")) return "openclaw";
  if (l.includes("claude")) return "claude";
  if (l.includes("cursor")) return "cursor";
  if (l.includes("codex")) return "codex";
  if (l.includes("amp")) return "amp";
  if (l.includes("windsurf")) return "windsurf";
  if (l.includes("project") || l.includes("projeto")) return "project";
  return "global";
}

function normalizeFolderPath(p: string): string {
  return p.replace(/\\/g, "/").replace(/\/+$/, "").toLowerCase();
}

/** True when `path` is `folder` or lies below it (slashes unified, case ignored). */
export function isUnderPath(path: string, folder: string): boolean {
  const p = normalizeFolderPath(path);
  const f = normalizeFolderPath(folder);
  return p === f || p.startsWith(`${f}/`);
}

/** Appends "project" to the tools of every skill lying in a custom folder. */
export function tagProjectSkills(skills: UiSkill[], folders: CustomFolder[]): UiSkill[] {
  if (folders.length === 0) return skills;
  return skills.map((skill) => {
    if (!folders.some((f) => isUnderPath(skill.path, f.path))) return skill;
    return { ...skill, tools: [...new Set<ToolId>([...skill.tools, "project"])] };
  });
}

function signature(s: UiSkill): string {
  return `${s.id}|${s.mtimeMs}|${s.sizeBytes}`;
}

/**
 * Merges a fresh scan into the current list: a skill whose id, time and size
 * are unchanged keeps its current object (with its loaded content). Gives the
 * merged list, or null when nothing changed.
 */
// One file reached through two path texts (a link, or a custom folder inside
// a root) gives two records with one id. Matching on the id alone would put
// the same old object in both places and lose one path text, and the hygiene
// screen would then offer the kept copy's own file for removal. So a record is
// matched by its id and its path.
const pathKey = (skill: UiSkill) => `${skill.id}\u0000${skill.path}`;

export function mergeScanResult(current: UiSkill[], next: UiSkill[]): UiSkill[] | null {
  const byIdAndPath = new Map<string, UiSkill>();
  for (const skill of current) byIdAndPath.set(pathKey(skill), skill);
  let changed = current.length !== next.length;
  const merged = next.map((skill) => {
    const old = byIdAndPath.get(pathKey(skill));
    if (old && signature(old) === signature(skill)) return old;
    changed = true;
    return skill;
  });
  return changed ? merged : null;
}

function text(v: unknown): string {
  if (typeof v === "string") return v;
  return v === null || v === undefined ? "" : String(v);
}

function num(v: unknown): number {
  const n = typeof v === "number" ? v : Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
}

function record(v: unknown): Record<string, unknown> {
  return v !== null && typeof v === "object" ? (v as Record<string, unknown>) : {};
}

function list(v: unknown, what: string): unknown[] {
  if (!Array.isArray(v)) throw new Error(`${what}: expected a list`);
  return v;
}

function optionalList(v: unknown): unknown[] {
  return Array.isArray(v) ? v : [];
}

/** A `DiscoveredSkill` of `scan_skills` as the page's record. */
export function toUiSkill(raw: unknown): UiSkill {
  const r = record(raw);
  return {
    id: text(r.id),
    name: text(r.name),
    description: text(r.description),
    version: text(r.version),
    tools: optionalList(r.tools).map((label) => toolFromString(text(label))),
    path: text(r.path),
    mtimeMs: num(r.mtime_ms),
    sizeBytes: num(r.size_bytes),
    content: text(r.content),
  };
}

export function toUiSkills(raw: unknown): UiSkill[] {
  return list(raw, "scan_skills").map(toUiSkill);
}

function optionalName(v: unknown): string | null {
  return typeof v === "string" ? v : null;
}

export function toCustomFolders(raw: unknown): CustomFolder[] {
  return list(raw, "get_custom_folders").map((entry) => {
    const r = record(entry);
    return { path: text(r.path), name: optionalName(r.name) };
  });
}

export function toDestinations(raw: unknown): Destination[] {
  return list(raw, "list_destinations").map((entry) => {
    const r = record(entry);
    return {
      id: text(r.id),
      label: text(r.label),
      kind: r.kind === undefined || r.kind === null ? "folder" : text(r.kind),
      path: text(r.path),
      available: Boolean(r.available),
    };
  });
}

export function toInventory(raw: unknown): Inventory {
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) {
    throw new Error("diagnose_inventory: expected an object");
  }
  const r = record(raw);
  return {
    totalSkills: num(r.total_skills),
    totalBytes: num(r.total_bytes),
    issues: optionalList(r.issues).map((entry) => {
      const i = record(entry);
      return {
        name: text(i.name),
        kind: text(i.kind),
        locations: optionalList(i.locations).map(text),
        sizeBytes: num(i.size_bytes),
        canonical: i.canonical === undefined || i.canonical === null ? null : text(i.canonical),
      };
    }),
    orphans: optionalList(r.orphans).map((entry) => {
      const o = record(entry);
      return { path: text(o.path), root: text(o.root), sizeBytes: num(o.size_bytes) };
    }),
  };
}

/** A folder name as stored: trimmed, null when nothing is left. */
export function folderName(name: string | null | undefined): string | null {
  const trimmed = (name ?? "").trim();
  return trimmed === "" ? null : trimmed;
}
