// The discovery screen's reading of the catalog commands' answers and the
// values it derives from them and the store. The catalog service named here
// is the one the back end searches.

import { isUnderPath } from "../store/helpers";
import type { Destination, UiSkill } from "../store/types";

export const CATALOG_NAME = "skills.sh";
export const CATALOG_WEB = "https://skills.sh";

export interface CatalogSkill {
  /** owner/repository/skill-name */
  id: string;
  name: string;
  installs: number;
  source: string;
}

export interface SkillAsset {
  path: string;
  content: string;
}

export interface SkillMd {
  content: string;
  source_url: string;
  files: SkillAsset[];
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

function record(v: unknown): Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

/** The hits of `search_skills`; anything but a list answers none. */
export function toCatalogSkills(raw: unknown): CatalogSkill[] {
  if (!Array.isArray(raw)) return [];
  return raw.map((v) => {
    const r = record(v);
    return {
      id: text(r.id),
      name: text(r.name),
      installs: typeof r.installs === "number" ? r.installs : 0,
      source: text(r.source),
    };
  });
}

/**
 * The answer of `fetch_skill_md`. The files are kept as sent, because the
 * install hands them back unchanged.
 */
export function toSkillMd(raw: unknown): SkillMd {
  const r = record(raw);
  return {
    content: text(r.content),
    source_url: text(r.source_url),
    files: Array.isArray(r.files) ? (r.files as SkillAsset[]) : [],
  };
}

/** The catalog's own page of a skill. */
export function catalogPageUrl(id: string): string {
  return `${CATALOG_WEB}/${id}`;
}

/** owner/repository of a catalog id. */
export function repositoryLabel(id: string): string {
  return id.split("/").slice(0, 2).join("/");
}

/** Characters to download (UTF-16 code units): the SKILL.md and every companion file. */
export function downloadSize(md: SkillMd): number {
  return md.files.reduce((sum, f) => sum + text(f.content).length, md.content.length);
}

const SAMPLE_DESTINATION: Destination = {
  id: "Global",
  label: "Global",
  kind: "global",
  path: "~/.agents/skills",
  available: true,
};

/** The install destinations offered: the available ones; outside the shell a sample when there are none. */
export function offeredDestinations(destinations: readonly Destination[], inShell: boolean): Destination[] {
  if (destinations.length === 0) return inShell ? [] : [SAMPLE_DESTINATION];
  return destinations.filter((d) => d.available);
}

/** The chosen destination when offered, else the first offered, else the choice unchanged. */
export function effectiveDestination(offered: readonly Destination[], chosen: string): string {
  if (offered.some((d) => d.id === chosen)) return chosen;
  return offered[0]?.id ?? chosen;
}

const lower = (s: string) => s.toLocaleLowerCase();

/** Skills on disk that stand for a catalog result: the same name or the same id, letter case aside. */
export function matchingSkills(skills: readonly UiSkill[], result: CatalogSkill | null): UiSkill[] {
  if (!result) return [];
  const name = lower(result.name);
  const id = lower(result.id);
  return skills.filter((s) => lower(s.name) === name || lower(s.id) === id);
}

/** The first match that already lies in the destination's folder. */
export function conflictIn(matches: readonly UiSkill[], destination: Destination | undefined): UiSkill | undefined {
  if (!destination) return undefined;
  return matches.find((s) => isUnderPath(s.path, destination.path));
}

/**
 * The local skill an install produced: the one at the installed path, or one
 * of the same name under the destination (anywhere when none is in effect).
 */
export function installedSkill(
  skills: readonly UiSkill[],
  installedPath: string,
  name: string,
  destination: Destination | undefined,
): UiSkill | undefined {
  const wanted = lower(name);
  return skills.find(
    (s) =>
      s.path === installedPath ||
      (lower(s.name) === wanted && (!destination || isUnderPath(s.path, destination.path))),
  );
}
