// Display formats shared by every screen. "One decimal" is fixed-point
// rounding (toFixed), so the number before "k" or "M" can reach 1000.0.

import type { Lang } from "../i18n/translate";

/** Token estimate of a size in bytes: a quarter, rounded half up. */
export function estimateTokens(bytes: number): number {
  return Math.floor(bytes / 4 + 0.5);
}

export function formatTokens(count: number): string {
  if (count >= 1_000_000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 1_000) return `${(count / 1_000).toFixed(1)}k`;
  return String(Math.round(count));
}

export function formatBytes(bytes: number): string {
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  if (bytes >= 1024) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${Math.round(bytes)} B`;
}

const ageMinutes = (ms: number, now: number) => Math.floor((now - ms) / 60_000);

/** The time is less than a minute old, or in the future: `formatAge` says "now". */
export function isJustNow(ms: number, now: number = Date.now()): boolean {
  return ageMinutes(ms, now) < 1;
}

/** Age of a time in ms since the epoch; a time in the future counts as now. */
export function formatAge(ms: number, lang: Lang = "en", now: number = Date.now()): string {
  const pt = lang === "pt-BR";
  const m = ageMinutes(ms, now);
  if (m < 1) return pt ? "agora" : "now";
  if (m < 60) return `${m}min`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h`;
  const d = Math.floor(h / 24);
  if (d < 30) return `${d}d`;
  const mo = Math.floor(d / 30);
  if (mo < 12) return `${mo}${pt ? "mes" : "mo"}`;
  return `${Math.floor(mo / 12)}${pt ? "a" : "y"}`;
}

/** Catalog install counts: thousands get one decimal and "k"; there is no larger unit. */
export function formatInstalls(count: number): string {
  if (count >= 1_000) return `${(count / 1_000).toFixed(1)}k`;
  return String(count);
}
