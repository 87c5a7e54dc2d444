// Labels and stored layout of the sidebar.

import { readText, writeText } from "../../lib/storage";

/** A custom folder's label: its name trimmed, else the path's last non-empty segment, else the path. */
export function folderLabel(name: string | null | undefined, path: string): string {
  const trimmed = (name ?? "").trim();
  if (trimmed !== "") return trimmed;
  const segments = path.split(/[/\\]/).filter((s) => s !== "");
  return segments.length > 0 ? segments[segments.length - 1] : path;
}

export const WIDTH_KEY = "sb.sidebarWidth";
export const COLLAPSED_KEY = "sb.sidebarCollapsed";
export const DEFAULT_WIDTH = 218;
export const MIN_WIDTH = 200;
export const MAX_WIDTH = 420;
export const COLLAPSED_WIDTH = 72;

export function clampWidth(width: number): number {
  return Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, width));
}

/** The stored width held inside its bounds; missing, 0 or not a number gives the default. */
export function readStoredWidth(): number {
  const stored = Number(readText(WIDTH_KEY) ?? "");
  return clampWidth(Number.isFinite(stored) && stored !== 0 ? stored : DEFAULT_WIDTH);
}

export function storeWidth(width: number): void {
  writeText(WIDTH_KEY, String(width));
}

export function readStoredCollapsed(): boolean {
  return readText(COLLAPSED_KEY) === "1";
}

export function storeCollapsed(collapsed: boolean): void {
  writeText(COLLAPSED_KEY, collapsed ? "1" : "0");
}
