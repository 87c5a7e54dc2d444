// Text folding for the two searches of the page. Both ignore accents and
// letter case; the list's search also treats "-", "_", "/" and "\" as word
// breaks, so "Code_Review", "code-review" and "code review" meet.

const COMBINING_MARKS = /[\u0300-\u036f]/g;
const SEPARATOR_RUNS = /[-_/\\]+/g;
const SPACE_RUNS = /\s+/g;

/** NFD without combining marks, lower-cased: "Café" gives "cafe". */
export function foldAccents(text: string): string {
  return text.normalize("NFD").replace(COMBINING_MARKS, "").toLowerCase();
}

/** The list's search form of a text: folded, separators and white space collapsed to single spaces, trimmed. */
export function normalizeSearchText(text: string): string {
  return text
    .normalize("NFD")
    .replace(COMBINING_MARKS, "")
    .toLocaleLowerCase()
    .replace(SEPARATOR_RUNS, " ")
    .replace(SPACE_RUNS, " ")
    .trim();
}

/**
 * Keeps one derived value per object. The store keeps a skill's object while
 * its file is unchanged, so search forms computed from it live as long as it.
 */
export function perObject<K extends object, V>(derive: (key: K) => V): (key: K) => V {
  const cache = new WeakMap<K, V>();
  return (key) => {
    let value = cache.get(key);
    if (value === undefined) {
      value = derive(key);
      cache.set(key, value);
    }
    return value;
  };
}
