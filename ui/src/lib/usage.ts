// How often each skill was opened, kept in local storage across restarts.
// Counting is best effort: when storage cannot be read, parsed or written,
// the opening reports as the first and nothing is stored.

export const USAGE_KEY = "corvantis.usage.v1";

export interface UsageEntry {
  opens: number;
  /** Milliseconds since the Unix epoch. */
  lastOpened: number;
}

/** Counts one opening of a skill and gives its updated record. */
export function recordSkillOpen(id: string, now: number = Date.now()): UsageEntry {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(USAGE_KEY) ?? "{}");
    const usage: Record<string, unknown> =
      parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
    const previous = Object.hasOwn(usage, id) ? usage[id] : undefined;
    const opens = previous !== null && typeof previous === "object" ? (previous as Partial<UsageEntry>).opens : undefined;
    const entry: UsageEntry = {
      opens: (typeof opens === "number" && Number.isFinite(opens) ? opens : 0) + 1,
      lastOpened: now,
    };
    usage[id] = entry;
    window.localStorage.setItem(USAGE_KEY, JSON.stringify(usage));
    return entry;
  } catch {
    return { opens: 1, lastOpened: now };
  }
}
