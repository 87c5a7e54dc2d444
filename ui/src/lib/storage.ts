// Web storage is best effort: a missing key, storage that cannot be read or
// text that is not valid JSON gives the caller's default, and a failed write
// is ignored.

export function readText(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeText(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage full or unavailable: the value lives on in memory only.
  }
}

/** Parses the JSON under `key`; gives `fallback` unless `accept` approves the parsed value. */
export function readJson<T>(key: string, fallback: T, accept: (value: unknown) => value is T): T {
  const raw = readText(key);
  if (raw === null) return fallback;
  try {
    const value: unknown = JSON.parse(raw);
    return accept(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

export function writeJson(key: string, value: unknown): void {
  writeText(key, JSON.stringify(value));
}
